#pragma once

#include "catalogue/ValutaSlots.h"

// The currency slots of a run. Before them, the catalogue takes the rows that the kept copy of
// the service's list adds: the board, the menus, the ticker and the settings are all sized by it.
// A list fetched during the run serves the lookups at once, and adds its rows at the next start.
ValutaSlots slotsOfListedCatalogue();
