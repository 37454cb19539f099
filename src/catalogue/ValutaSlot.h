#pragma once

#include <QDate>
#include <QtGlobal>

class QAction;
class QWidget;
class CurrencyEdit;

// What the main window keeps for one currency other than the rouble.
struct TValutaSlot
{
    bool Visible = false;             // watched: on the board, in refreshes and in the ticker
    QAction* MenuItem = nullptr;      // its item in the pick menu, checked while Visible
    QWidget* RowPanel = nullptr;      // its row on the board, made when first shown
    CurrencyEdit* CursEdit = nullptr; // the row's rate box
    quint8 Order = 0;                 // board position 1..ValutaCount - 1, 1 at the top
    QDate TodayCursDate;              // quotation date of today's rate when it is not today
    double TodayCurs = 0.0;           // the rate that goes with TodayCursDate
};
