#pragma once

#include <QList>

class ValutaSlots;

// The order of the watched currencies on the board.
namespace BoardOrder {

// Watched currencies, top to bottom.
QList<int> visibleInOrder(const ValutaSlots& valuta);
// The watched currency directly above `index` (greatest Order below its own), or 0.
int neighbourAbove(const ValutaSlots& valuta, int index);
// The watched currency directly below `index` (smallest Order above its own), or 0.
int neighbourBelow(const ValutaSlots& valuta, int index);
// Swaps the Order of two currencies.
void swapOrder(ValutaSlots& valuta, int first, int second);

} // namespace BoardOrder
