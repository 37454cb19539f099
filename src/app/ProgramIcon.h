#pragma once

#include <QIcon>

// The program's own icon, in the sizes desktops and notification areas ask for: the window
// icon of every window and the picture of the notification-area icon.
QIcon programIcon();
