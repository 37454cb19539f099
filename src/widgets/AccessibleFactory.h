#pragma once

#include <QAccessible>
#include <QObject>

// Gives screen readers `Interface` for every widget of class `Widget`: Qt asks the installed
// factories by class name before it falls back to its own interfaces.
namespace AccessibleFactory {

template <typename Widget, typename Interface>
QAccessibleInterface* create(const QString& className, QObject* object)
{
    if (object && object->isWidgetType() && className == QLatin1String(Widget::staticMetaObject.className()))
        return new Interface(static_cast<Widget*>(object));
    return nullptr;
}

// Installs the factory once per pair, however many widgets are made.
template <typename Widget, typename Interface> void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&create<Widget, Interface>);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace AccessibleFactory
