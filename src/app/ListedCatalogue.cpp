/*
 * Applies the kept list to the catalogue, then builds the slots.
 */
#include "app/ListedCatalogue.h"

#include "catalogue/ServiceListFile.h"

ValutaSlots slotsOfListedCatalogue()
{
    ServiceListFile::applyAtStart(ServiceListFile::defaultFileName());
    return ValutaSlots();
}
