#pragma once

#include <QString>

class QWindow;

// What the window system needs before a window that another start asked for comes forward: the
// desktop's activation token of that start, and on X11 the move of the window from another
// virtual desktop to the one the user looks at (a window manager would otherwise switch desktops
// or only flash the window's button).
class WindowForward
{
public:
    // Call before the window is shown, raised and activated.
    static void prepare(QWindow* window, const QString& token);
};
