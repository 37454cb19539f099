#pragma once

#include <QAccessibleWidget>

// A top-level widget as screen readers take other programs' main windows: a frame, not a bare
// client area.
class WindowAccessible : public QAccessibleWidget
{
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};
