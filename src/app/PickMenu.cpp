/*
 * Builds the settings menu once, in the constructor: the switches on top, then one submenu per
 * currency group. Each currency item is stored under its catalogue row, whatever its place in the
 * menu, so that it can be found again by index, and a click on it is passed on as valutaToggled().
 * The runner's own menu is added later through offerRunnerMenu().
 */
#include "app/PickMenu.h"

#include "catalogue/Catalogue.h"
#include "catalogue/MenuGroups.h"
#include "catalogue/ServiceQuoting.h"

#include <QHash>

namespace {

QAction* checkItem(QMenu* menu, const QString& text, const char* name, bool checked)
{
    QAction* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

} // namespace

// One empty place per catalogue row, filled below; at() throws for a row outside the catalogue.
PickMenu::PickMenu(QWidget* parent) : QMenu(parent), m_valutaItems(std::size_t(valutaCount()))
{
    setObjectName(QStringLiteral("pmValuta"));
    m_runnerItem = checkItem(this, QStringLiteral("Бегущая строка"), "miRunner", true);
    m_afterRunner = addSeparator();
    m_autoUpdateItem = checkItem(this, QStringLiteral("Обновление курсов каждый час"), "miAutoUpdate", true);
    m_autoRunItem = checkItem(this, QStringLiteral("Запускать при входе в систему"), "miAutoRun", false);
    m_notifyItem = checkItem(this, QStringLiteral("Уведомлять о новых курсах"), "miNotify", false);
    m_tomorrowItem = checkItem(this, QStringLiteral("Показывать курсы на завтра"), "miTomorrow", false);
    m_alertsItem = addAction(QStringLiteral("Уведомления о курсе…"));
    m_alertsItem->setObjectName(QStringLiteral("miAlerts"));
    addSeparator();

    // Rows that share a name (a currency and its later form) both show their letter codes.
    QHash<QString, int> nameCount;
    // Names are counted over all foreign currencies beforehand, because two rows with one name may
    // land anywhere in the groups: a count of 2 gives both of them a code.
    for (const CatalogueIndex index : foreignValutaIndices())
        ++nameCount[valutaName(index)];

    // Menus here have no column breaks: a separator marks where the second column begins.
    for (const MenuGroup& group : buildMenuGroups()) {
        if (group.columnBreak)
            addSeparator();
        QMenu* groupMenu = addMenu(group.caption);
        for (const CatalogueIndex index : group.indices) {
            // A currency added in its present form shows its letter code beside the name.
            const QString code = QString::fromLatin1(valutaInfo(index).CharCode);
            QString text = valutaName(index);
            if (!ServiceQuoting::listed(index))
                text += QStringLiteral(" (не котируется)");
            // Qt shows what follows a tab in a column of its own at the right, where shortcuts
            // usually stand.
            if (index.row() >= OriginalValutaCount || nameCount.value(valutaName(index)) > 1)
                text += u'\t' + code;
            QAction* item = groupMenu->addAction(text);
            item->setCheckable(true);
            item->setData(index.row());
            item->setObjectName(QStringLiteral("miValuta%1").arg(index.row()));
            // triggered comes from a user's choice and not from setChecked(), so code that sets
            // the check marks does not set off valutaToggled().
            connect(item, &QAction::triggered, this, [this, index] { emit valutaToggled(index); });
            m_valutaItems.at(std::size_t(index.row())) = item;
        }
    }
}

void PickMenu::offerRunnerMenu(QMenu* runnerMenu)
{
    // Inserting before the separator puts the submenu directly below the ticker switch.
    insertMenu(m_afterRunner, runnerMenu);
}
