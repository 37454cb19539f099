#include "system/desktop/WindowForward.h"

#include <QGuiApplication>
#include <QWindow>

// Xlib's macros (None, Bool, ...) clash with Qt's names: its headers come last.
#ifdef KOVRIDA_HAS_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

#ifdef KOVRIDA_HAS_X11
// The desktop the user looks at, from the window manager's _NET_CURRENT_DESKTOP; -1 when there is
// no such window manager.
long currentDesktop(Display* display)
{
    const Atom property = XInternAtom(display, "_NET_CURRENT_DESKTOP", True);
    if (property == 0)
        return -1;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long desktop = -1;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data)
        desktop = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return desktop;
}

// Asks the window manager to put the window on the current desktop, as the window-manager
// hints let a program ask for its own window. A window that is not mapped at all (hidden in the
// notification area) is placed there anyway when it is shown.
void moveToCurrentDesktop(QWindow* window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    const long desktop = currentDesktop(display);
    if (desktop < 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, "_NET_WM_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = desktop;
    event.xclient.data.l[1] = 1; // asked by the program itself
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}
#endif

} // namespace

void WindowForward::prepare(QWindow* window, const QString& token)
{
    if (!window || !qGuiApp)
        return;
    const QString platform = QGuiApplication::platformName();
    // The Wayland plugin hands the token to the compositor with the next activation.
    if (!token.isEmpty() && platform.startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
#ifdef KOVRIDA_HAS_X11
    if (platform == QLatin1String("xcb"))
        moveToCurrentDesktop(window);
#endif
}
