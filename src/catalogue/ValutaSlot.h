#pragma once

#include <QDate>
#include <QtGlobal>

// What the program keeps for one currency other than the rouble. Its board row and its pick
// menu item belong to the board and the menu.
struct TValutaSlot
{
    bool Visible = false;   // watched: on the board, in refreshes and in the ticker
    quint8 Order = 0;       // board position 1..valutaCount() - 1, 1 at the top
    QDate TodayCursDate;    // quotation date of today's rate when it is not today
    double TodayCurs = 0.0; // the rate that goes with TodayCursDate
};
