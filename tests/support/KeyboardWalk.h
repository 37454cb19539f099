#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// Keyboard moves of a user through a window. Header only: for tests of windows.
namespace KeyboardWalk {

// Presses Tab until the control named `name` has the focus; false when it never gets it.
inline bool tabTo(QWidget& window, const QString& name)
{
    for (int presses = 0; presses < 100; ++presses) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused->objectName() == name)
            return true;
        QTest::keyClick(focused ? focused : &window, Qt::Key_Tab);
    }
    return false;
}

} // namespace KeyboardWalk
