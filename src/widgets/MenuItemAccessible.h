#pragma once

#include "widgets/AccessibleLeaf.h"

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class QAction;
class QMenu;

// A menu item for screen readers that reads its tool tip as its description, which Qt's own
// menu items leave out: the reason why a greyed item cannot be chosen, for instance. Only the
// items given a description through describe() get it; the others stay Qt's.
class MenuItemAccessible : public AccessibleLeaf, public QAccessibleActionInterface
{
public:
    // Gives `item`, a menu item without a submenu, the tool tip `description` and has screen
    // readers read it with the item. Call before the item is first shown.
    static void describe(QAction* item, const QString& description);

    explicit MenuItemAccessible(QAction* item);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text type) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QMenu* menu() const;

    QPointer<QAction> m_item;
};
