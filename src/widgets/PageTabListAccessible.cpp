/*
 * Offers the bar's tabs as children, creating each interface when it is first asked for and
 * keeping its id under the tab's index. Later requests for that index return the same object, so a
 * client's reference stays meaningful. The count and the rectangles come from the bar each time.
 */
#include "widgets/PageTabListAccessible.h"

#include "widgets/PageTabAccessible.h"
#include "widgets/PageTabBar.h"

PageTabListAccessible::PageTabListAccessible(PageTabBar* bar)
    : QAccessibleWidget(bar, QAccessible::PageTabList)
{
}

PageTabListAccessible::~PageTabListAccessible()
{
    // Registration placed the children in Qt's cache, which does not tie them to this object, so
    // they are removed here.
    for (QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
}

PageTabBar* PageTabListAccessible::bar() const
{
    return static_cast<PageTabBar*>(object());
}

int PageTabListAccessible::childCount() const
{
    return bar()->count();
}

QAccessibleInterface* PageTabListAccessible::child(int index) const
{
    // This check also hides children created earlier for tabs that are now gone.
    if (index < 0 || index >= childCount())
        return nullptr;
    if (const auto found = m_children.constFind(index); found != m_children.cend())
        return QAccessible::accessibleInterface(*found);
    auto* tab = new PageTabAccessible(bar(), index);
    m_children.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
}

int PageTabListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Only children already created through child() can be found; others give -1.
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    return -1;
}

QAccessibleInterface* PageTabListAccessible::childAt(int x, int y) const
{
    const QPoint local = bar()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
        if (bar()->tabRect(i).contains(local))
            return child(i);
    }
    return nullptr;
}

QAccessibleInterface* PageTabListAccessible::focusChild() const
{
    // Without a current tab the index is -1, for which child() returns null.
    return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
}
