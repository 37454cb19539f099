/*
 * Presents one tab, known only by its position, and asks the bar for title, place and selection at
 * each query. If pages are moved or removed, the same object therefore describes whichever tab now
 * has that position. A press goes to the bar, which passes it on to its tab widget.
 */
#include "widgets/PageTabAccessible.h"

#include "widgets/PageTabBar.h"

#include <QWidget>

PageTabAccessible::PageTabAccessible(PageTabBar* bar, int index) : m_bar(bar), m_index(index)
{
}

bool PageTabAccessible::isValid() const
{
    // Fails once the bar is destroyed, or when pages were removed and the position lies past the
    // end.
    return m_bar && m_index < m_bar->count();
}

QObject* PageTabAccessible::object() const
{
    // A tab is not a QObject of its own; parent() provides the link to the bar.
    return nullptr;
}

QWindow* PageTabAccessible::window() const
{
    return m_bar ? m_bar->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PageTabAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(m_bar.data());
}

QString PageTabAccessible::text(QAccessible::Text type) const
{
    if (!isValid() || type != QAccessible::Name)
        return {};
    return m_bar->accessibleTabText(m_index);
}

QRect PageTabAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect local = m_bar->tabRect(m_index);
    return QRect(m_bar->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role PageTabAccessible::role() const
{
    return QAccessible::PageTab;
}

QAccessible::State PageTabAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.focusable = true;
    state.selectable = true;
    state.selected = m_bar->currentIndex() == m_index;
    // The keyboard focus belongs to the bar as a whole, so only the selected tab reports it.
    state.focused = state.selected && m_bar->hasFocus();
    state.invisible = !m_bar->isVisible();
    return state;
}

void* PageTabAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList PageTabAccessible::actionNames() const
{
    return {pressAction()};
}

void PageTabAccessible::doAction(const QString& actionName)
{
    if (isValid() && actionName == pressAction())
        m_bar->setCurrentIndex(m_index);
}

QStringList PageTabAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}
