/*
 * Picks xcb when a Wayland session also offers an X display, judging by environment variables
 * alone, and hands the choice to Qt through this process's environment.
 */
#include "system/session/DisplayPlatform.h"

#include <QtGlobal>

namespace {

const QString PlatformVariable = QStringLiteral("QT_QPA_PLATFORM");

bool isWaylandSession(const QProcessEnvironment& environment)
{
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
           environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
}

} // namespace

QByteArray DisplayPlatform::choose(const QProcessEnvironment& environment)
{
    if (!environment.value(PlatformVariable).isEmpty() || !isWaylandSession(environment))
        return {};
    // WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 gives xcb; with DISPLAY empty or unset the result
    // is empty and applyToProcess() changes nothing.
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return QByteArrayLiteral("xcb");
    return {};
}

void DisplayPlatform::applyToProcess()
{
    const QByteArray platform = choose(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

bool DisplayPlatform::placesWindows(const QString& platformName)
{
    // "wayland-egl" and the like are Wayland too.
    return !platformName.startsWith(QLatin1String("wayland"));
}
