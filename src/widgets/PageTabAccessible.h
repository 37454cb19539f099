#pragma once

#include "widgets/AccessibleLeaf.h"

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class PageTabBar;

// One tab of a PageTabBar for screen readers: its title as name, selected while its page shows,
// and a press action that shows its page.
class PageTabAccessible : public AccessibleLeaf, public QAccessibleActionInterface
{
public:
    PageTabAccessible(PageTabBar* bar, int index);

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
    QPointer<PageTabBar> m_bar;
    int m_index;
};
