#include "system/compositing/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

// Xlib's macros (None, Bool, ...) clash with Qt's names: its header comes last.
#ifdef KOVRIDA_HAS_X11
#include <X11/Xlib.h>
#endif

namespace {

#ifdef KOVRIDA_HAS_X11
// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen it composes
// while it runs.
bool compositingManagerRuns()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    const QByteArray selection =
        QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.constData(), False);
    return XGetSelectionOwner(display, atom) != None;
}
#endif

} // namespace

bool translucentWindowsAvailable()
{
    const QString platform = QGuiApplication::platformName();
#ifdef KOVRIDA_HAS_X11
    if (platform == QLatin1String("xcb"))
        return compositingManagerRuns();
#endif
    return platform == QLatin1String("windows") || platform == QLatin1String("cocoa");
}
