#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QMenu>
#include <vector>

// The popup menu of the "Настройка" button: the ticker, hourly update, auto-start and new rates
// notification switches, the rate rules, then the currencies grouped by initial letter. Each currency item
// carries its catalogue index as its data.
class PickMenu : public QMenu
{
    Q_OBJECT

public:
    PickMenu(QWidget* parent);

    // The switches of the menu: the ticker, the hourly update, the start with the session, the
    // desktop notifications, tomorrow's rates and the rate rules dialog.
    QAction* runnerItem() const { return m_runnerItem; }
    QAction* autoUpdateItem() const { return m_autoUpdateItem; }
    QAction* autoRunItem() const { return m_autoRunItem; }
    QAction* notifyItem() const { return m_notifyItem; }
    QAction* tomorrowItem() const { return m_tomorrowItem; }
    QAction* alertsItem() const { return m_alertsItem; }

    // Offers the ticker's own menu as a submenu under the ticker switch, so that its settings are
    // reached from the keyboard; it leaves this menu when the ticker window goes.
    void offerRunnerMenu(QMenu* runnerMenu);

    // The item of a currency, checked while it is watched.
    QAction* valutaItem(CatalogueIndex index) const { return m_valutaItems.at(std::size_t(index.row())); }

signals:
    // A currency item was clicked; its check mark has already changed.
    void valutaToggled(CatalogueIndex index);

private:
    QAction* m_runnerItem;
    QAction* m_autoUpdateItem;
    QAction* m_autoRunItem;
    QAction* m_notifyItem;
    QAction* m_tomorrowItem; // tomorrow's rates, once the bank has set them, move the board on to them
    QAction* m_alertsItem;   // "Уведомления о курсе…": the rate rules dialog
    QAction* m_afterRunner;
    std::vector<QAction*> m_valutaItems;
};
