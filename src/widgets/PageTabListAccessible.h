#pragma once

#include <QAccessibleWidget>
#include <QHash>

class PageTabBar;

// What screen readers see of a PageTabBar: a page-tab list whose children are its tabs.
class PageTabListAccessible : public QAccessibleWidget
{
public:
    explicit PageTabListAccessible(PageTabBar* bar);
    ~PageTabListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    PageTabBar* bar() const;

private:
    mutable QHash<int, QAccessible::Id> m_children;
};
