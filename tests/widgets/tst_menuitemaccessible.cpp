/*
 * Checks what assistive tools can read from and do to menu items passed to
 * MenuItemAccessible::describe. Both tests describe an action of a menu and then reach it as a
 * screen reader would, from the menu's accessible interface down to the child, and compare the
 * answers with the QAction behind it.
 */
#include "widgets/MenuItemAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// A screen reader walking a menu reads a described item's hint; other items stay as Qt makes
// them.
class TestMenuItemAccessible : public QObject
{
    Q_OBJECT

private slots:
    void describedItemReadWithItsHint();
    void pressFollowsEnabledState();
};

void TestMenuItemAccessible::describedItemReadWithItsHint()
{
    QMenu menu;
    menu.addAction(QStringLiteral("&Открыть"));
    QAction* described = menu.addAction(QStringLiteral("Поверх &всех && окон"));
    described->setCheckable(true);
    described->setChecked(true);
    described->setEnabled(false);
    MenuItemAccessible::describe(described, QStringLiteral("Нельзя здесь"));

    QAccessibleInterface* menuNode = QAccessible::queryAccessibleInterface(&menu);
    QCOMPARE(menuNode->childCount(), 2);
    QAccessibleInterface* item = menuNode->child(1);
    QCOMPARE(item->role(), QAccessible::MenuItem);
    // A single & only marks the shortcut letter and is left out of the name, while && stands for
    // one real ampersand.
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Поверх всех & окон"));
    QCOMPARE(item->text(QAccessible::Description), QStringLiteral("Нельзя здесь"));
    QCOMPARE(described->toolTip(), QStringLiteral("Нельзя здесь"));
    QVERIFY(item->state().disabled);
    QVERIFY(item->state().checkable);
    QVERIFY(item->state().checked);
    // Parent and index are checked in both directions, so a reader can step from the item up to
    // the menu and back to the same place.
    QCOMPARE(item->parent(), menuNode);
    QCOMPARE(menuNode->indexOfChild(item), 1);

    QAccessibleInterface* plain = menuNode->child(0);
    QCOMPARE(plain->text(QAccessible::Name), QStringLiteral("Открыть"));
    QVERIFY(plain->text(QAccessible::Description).isEmpty());
}

void TestMenuItemAccessible::pressFollowsEnabledState()
{
    QMenu menu;
    QAction* described = menu.addAction(QStringLiteral("Закрыть"));
    described->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    MenuItemAccessible::describe(described, QStringLiteral("Закрывает окно"));
    QSignalSpy triggered(described, &QAction::triggered);

    QAccessibleActionInterface* press =
        QAccessible::queryAccessibleInterface(&menu)->child(0)->actionInterface();
    QVERIFY(press);
    QCOMPARE(press->keyBindingsForAction(QAccessibleActionInterface::pressAction()), QStringList{"Alt+F4"});
    // Pressing through the interface has to trigger the action itself, once.
    press->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(triggered.count(), 1);
    described->setEnabled(false);
    // The interface was obtained while the action was enabled, so it must look at the current
    // state on each press; the count stays at 1.
    press->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(triggered.count(), 1);
}

QTEST_MAIN(TestMenuItemAccessible)
#include "tst_menuitemaccessible.moc"
