/*
 * Adds a show-menu action to the standard accessible actions of a window and leaves other action
 * names to the base class. Running it posts a keyboard context menu event, so doAction() returns
 * before the window handles that event.
 */
#include "widgets/ContextMenuAccessible.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QWidget>

ContextMenuAccessible::ContextMenuAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window)
{
}

QStringList ContextMenuAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled())
        names.append(showMenuAction());
    return names;
}

void ContextMenuAccessible::doAction(const QString& actionName)
{
    if (actionName != showMenuAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // The same event the Menu key brings, so the window opens its menu in one way only.
    const QPoint at = widget()->rect().center();
    // Must come from the heap: postEvent() takes ownership and the event queue deletes it after
    // delivery.
    auto* event = new QContextMenuEvent(QContextMenuEvent::Keyboard, at, widget()->mapToGlobal(at));
    QCoreApplication::postEvent(widget(), event);
}

QStringList ContextMenuAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName != showMenuAction())
        return QAccessibleWidget::keyBindingsForAction(actionName);
    return {QKeySequence(Qt::Key_Menu).toString(QKeySequence::NativeText),
            QKeySequence(Qt::SHIFT | Qt::Key_F10).toString(QKeySequence::NativeText)};
}
