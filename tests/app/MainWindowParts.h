#pragma once

#include "app/PickMenu.h"
#include "board/BoardRow.h"
#include "board/RatesBoard.h"
#include "catalogue/Catalogue.h"
#include "widgets/CurrencyEdit.h"

#include <QAction>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The parts of the main window a test reaches as a user sees them: a currency's board row, its
// rate box, its item in the pick menu and the order of the rows on the board.

// The board row of a currency, or nullptr while it was never shown.
inline BoardRow* boardRow(const QObject& window, int index)
{
    const auto* board = window.findChild<RatesBoard*>();
    return board ? board->row(CatalogueIndex(index)) : nullptr;
}

// A button of a currency's board row, by the name the row of index 1 gives it ("sb" to "sb4"),
// or nullptr while the row was never shown.
inline QToolButton* rowButton(const QObject& window, int index, const char* name)
{
    const BoardRow* row = boardRow(window, index);
    const QString named =
        index == 1 ? QString::fromLatin1(name) : QStringLiteral("%1_%2").arg(name).arg(index);
    return row ? row->findChild<QToolButton*>(named, Qt::FindDirectChildrenOnly) : nullptr;
}

// The rate box of a currency's board row, or nullptr while the row was never shown.
inline CurrencyEdit* rateEdit(const QObject& window, int index)
{
    const BoardRow* row = boardRow(window, index);
    const QString named = index == 1 ? QStringLiteral("ed1") : QStringLiteral("ed1_%1").arg(index);
    return row ? row->findChild<CurrencyEdit*>(named, Qt::FindDirectChildrenOnly) : nullptr;
}

// The pick menu's item of a currency.
inline QAction* valutaItem(const QObject& window, int index)
{
    const auto* menu = window.findChild<PickMenu*>();
    return menu ? menu->valutaItem(CatalogueIndex(index)) : nullptr;
}

// The watched currencies' catalogue indexes, top to bottom as the board shows their rows.
inline QList<int> rowOrderOnScreen(const QObject& window)
{
    QMap<int, int> byTop;
    for (int index = 1; index < valutaCount(); ++index) {
        const QWidget* row = boardRow(window, index);
        if (row && row->isVisible())
            byTop.insert(row->y(), index);
    }
    return byTop.values();
}

// Opens the menu of the "Настройка" button by a click on the button and clicks its item with
// this objectName, as a user does.
inline void clickSettingsItem(QObject& window, const char* itemName)
{
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btValuta")), Qt::LeftButton);
    auto* menu = window.findChild<PickMenu*>();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QAction* item = menu->findChild<QAction*>(QString::fromLatin1(itemName));
    QVERIFY(item);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}
