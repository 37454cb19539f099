#pragma once

#include <QObject>
#include <QString>

// A control of a window found by the objectName the window gives it, as a test reaches the
// window's parts without access to its members. nullptr when there is none.
template <class T> T* namedChild(const QObject& owner, const char* name)
{
    return owner.findChild<T*>(QString::fromLatin1(name));
}
