#pragma once

#include <QMenu>

class ValutaSlots;

// The popup menu of the "Настройка" button: the ticker, hourly update and auto-start switches,
// then the currencies grouped by initial letter. Each currency item carries its catalogue index
// as its data and is recorded as the slot's MenuItem.
class PickMenu : public QMenu
{
    Q_OBJECT

public:
    PickMenu(ValutaSlots& valuta, QWidget* parent);

    QAction* miRunner;
    QAction* miAutoUpdate;
    QAction* miAutoRun;

signals:
    // A currency item was clicked; its check mark has already changed.
    void valutaToggled(int index);
};
