#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QList>

class ValutaSlots;

// The order of the watched currencies on the board.
namespace BoardOrder {

// Watched currencies, top to bottom.
QList<CatalogueIndex> visibleInOrder(const ValutaSlots& valuta);
// The watched currency directly above `index` (greatest Order below its own), or the rouble.
CatalogueIndex neighbourAbove(const ValutaSlots& valuta, CatalogueIndex index);
// The watched currency directly below `index` (smallest Order above its own), or the rouble.
CatalogueIndex neighbourBelow(const ValutaSlots& valuta, CatalogueIndex index);
// Swaps the Order of two currencies.
void swapOrder(ValutaSlots& valuta, CatalogueIndex first, CatalogueIndex second);

} // namespace BoardOrder
