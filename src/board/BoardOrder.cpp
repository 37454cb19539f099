/*
 * Derives the board's order from the Visible and Order fields of the currency slots. Nothing is
 * cached, so a swap shows in the next call.
 */
#include "board/BoardOrder.h"

#include "catalogue/ValutaSlots.h"

#include <utility>

namespace BoardOrder {

QList<CatalogueIndex> visibleInOrder(const ValutaSlots& valuta)
{
    QList<CatalogueIndex> indices;
    // Positions are walked from 1, and the rouble is passed over wherever it stands.
    for (int position = 1; position < valuta.count(); ++position) {
        const CatalogueIndex index = valuta.ValutaByOrder(position);
        if (index != RoubleIndex && valuta[index].Visible)
            indices.append(index);
    }
    return indices;
}

CatalogueIndex neighbourAbove(const ValutaSlots& valuta, CatalogueIndex index)
{
    // The rouble stands for "none found yet". With visible Orders 2, 5 and 7 and a start at 7, the
    // search takes 2, then replaces it with the closer 5.
    CatalogueIndex found = RoubleIndex;
    for (const CatalogueIndex other : valuta.indices()) {
        if (valuta[other].Visible && valuta[other].Order < valuta[index].Order &&
            (found == RoubleIndex || valuta[other].Order > valuta[found].Order))
            found = other;
    }
    return found;
}

CatalogueIndex neighbourBelow(const ValutaSlots& valuta, CatalogueIndex index)
{
    // The mirror search: from Order 2 among 2, 5 and 7 it ends at 5, and from 7 it returns the
    // rouble.
    CatalogueIndex found = RoubleIndex;
    for (const CatalogueIndex other : valuta.indices()) {
        if (valuta[other].Visible && valuta[other].Order > valuta[index].Order &&
            (found == RoubleIndex || valuta[other].Order < valuta[found].Order))
            found = other;
    }
    return found;
}

void swapOrder(ValutaSlots& valuta, CatalogueIndex first, CatalogueIndex second)
{
    std::swap(valuta[first].Order, valuta[second].Order);
}

} // namespace BoardOrder
