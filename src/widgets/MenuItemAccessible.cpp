/*
 * Gives marked menu actions an accessibility object of their own. describe() sets a dynamic
 * property on the action and installs a factory; when Qt later asks for the action's interface,
 * the factory answers for marked actions and declines the rest. The object holds only the action
 * and looks its menu up afresh through menu(), so validity, parent, window and geometry follow the
 * place the action has at that moment.
 */
#include "widgets/MenuItemAccessible.h"

#include <QAction>
#include <QMenu>

namespace {

// Marks the items that describe() was called for.
const char* const DescribedProperty = "kovridaDescribedMenuItem";

// Qt offers a factory each class name up an object's hierarchy, so widgets and unmarked actions
// arrive here too; null leaves them to be handled elsewhere.
QAccessibleInterface* createDescribed(const QString& className, QObject* object)
{
    auto* item = qobject_cast<QAction*>(object);
    if (item && className == QLatin1String("QAction") && item->property(DescribedProperty).toBool())
        return new MenuItemAccessible(item);
    return nullptr;
}

// The caption as read aloud: "&" marks the mnemonic letter, "&&" stands for "&".
QString spokenCaption(const QString& caption)
{
    QString spoken;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skipping one ampersand and taking the next character as it is turns "&Save" into "Save"
        // and "A && B" into "A & B". An ampersand at the very end stays.
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        spoken.append(caption.at(i));
    }
    return spoken;
}

} // namespace

void MenuItemAccessible::describe(QAction* item, const QString& description)
{
    // The initialiser of a local static runs once, so further calls do not add the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&createDescribed);
        return true;
    }();
    Q_UNUSED(installed);
    item->setToolTip(description);
    item->setProperty(DescribedProperty, true);
}

MenuItemAccessible::MenuItemAccessible(QAction* item) : m_item(item)
{
}

// The first associated object that is a menu wins; other owners, such as toolbars, are passed
// over. The result is also null once the action is deleted, as the QPointer then clears itself.
QMenu* MenuItemAccessible::menu() const
{
    if (!m_item)
        return nullptr;
    for (QObject* owner : m_item->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner))
            return menu;
    }
    return nullptr;
}

bool MenuItemAccessible::isValid() const
{
    return menu() != nullptr;
}

QObject* MenuItemAccessible::object() const
{
    return m_item;
}

QWindow* MenuItemAccessible::window() const
{
    const QMenu* owner = menu();
    if (!owner)
        return nullptr;
    // A menu without a native window yet borrows that of its nearest native ancestor.
    if (QWindow* own = owner->windowHandle())
        return own;
    const QWidget* nativeParent = owner->nativeParentWidget();
    return nativeParent ? nativeParent->windowHandle() : nullptr;
}

QAccessibleInterface* MenuItemAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(menu());
}

QString MenuItemAccessible::text(QAccessible::Text type) const
{
    if (!m_item)
        return {};
    switch (type) {
    case QAccessible::Name:
        return spokenCaption(m_item->text());
    case QAccessible::Description:
        return m_item->toolTip();
    case QAccessible::Accelerator:
        return m_item->shortcut().toString();
    default:
        return {};
    }
}

QRect MenuItemAccessible::rect() const
{
    const QMenu* owner = menu();
    if (!owner)
        return {};
    const QRect local = owner->actionGeometry(m_item);
    return QRect(owner->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role MenuItemAccessible::role() const
{
    return QAccessible::MenuItem;
}

QAccessible::State MenuItemAccessible::state() const
{
    QAccessible::State state;
    const QMenu* owner = menu();
    if (!owner) {
        state.invalid = true;
        return state;
    }
    // m_item cannot be null here, because menu() found an owner through it.
    state.invisible = !owner->isVisible() || !m_item->isVisible();
    state.focused = owner->activeAction() == m_item;
    state.disabled = !m_item->isEnabled();
    state.checkable = m_item->isCheckable();
    state.checked = m_item->isChecked();
    return state;
}

void* MenuItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast selects the action base of this object with two bases; a bare `this` turned into
    // void* would lose that adjustment.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList MenuItemAccessible::actionNames() const
{
    return {pressAction()};
}

void MenuItemAccessible::doAction(const QString& actionName)
{
    if (m_item && m_item->isEnabled() && actionName == pressAction())
        m_item->trigger();
}

QStringList MenuItemAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (!m_item || actionName != pressAction() || m_item->shortcut().isEmpty())
        return {};
    return {m_item->shortcut().toString()};
}
