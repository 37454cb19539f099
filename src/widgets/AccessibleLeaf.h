#pragma once

#include <QAccessibleInterface>

// An accessible item with no children of its own and a text screen readers only read: a page tab,
// a menu item, a grid cell. Keeps what such items answer alike in one place.
class AccessibleLeaf : public QAccessibleInterface
{
public:
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
};
