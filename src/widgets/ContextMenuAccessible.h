#pragma once

#include <QAccessibleWidget>

// A window whose own popup menu also opens from the keyboard (the Menu key or Shift+F10): screen
// readers get the show-menu action with those keys, and running it opens the menu as the keys do.
class ContextMenuAccessible : public QAccessibleWidget
{
public:
    explicit ContextMenuAccessible(QWidget* window);

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
};
