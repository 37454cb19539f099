/*
 * Works out the order of the watched currencies from the Visible and Order values of their slots.
 * Index 0 stands for no currency, so a caller checks a neighbour for 0 before passing it to
 * swapOrder().
 */
#include "board/BoardOrder.h"

#include "catalogue/ValutaSlots.h"

#include <utility>

namespace BoardOrder {

QList<int> visibleInOrder(const ValutaSlots& valuta)
{
    QList<int> indices;
    for (int position = 1; position < valuta.count(); ++position) {
        const int index = valuta.ValutaByOrder(position);
        if (index != 0 && valuta[index].Visible)
            indices.append(index);
    }
    return indices;
}

int neighbourAbove(const ValutaSlots& valuta, int index)
{
    int found = 0;
    for (int other = 1; other < valuta.count(); ++other) {
        // With visible orders 2, 5 and 7, the search from 7 takes 2, then 5. Hidden currencies in
        // between are passed over.
        if (valuta[other].Visible && valuta[other].Order < valuta[index].Order &&
            (found == 0 || valuta[other].Order > valuta[found].Order))
            found = other;
    }
    return found;
}

int neighbourBelow(const ValutaSlots& valuta, int index)
{
    int found = 0;
    for (int other = 1; other < valuta.count(); ++other) {
        if (valuta[other].Visible && valuta[other].Order > valuta[index].Order &&
            (found == 0 || valuta[other].Order < valuta[found].Order))
            found = other;
    }
    return found;
}

void swapOrder(ValutaSlots& valuta, int first, int second)
{
    // Exchanging the two values leaves every other position as it was.
    std::swap(valuta[first].Order, valuta[second].Order);
}

} // namespace BoardOrder
