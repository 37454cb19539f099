#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// Which of Qt's window-system plugins the program runs on. In a Wayland session a window can
// neither place itself nor stay above the others, so where an X server is reachable beside the
// compositor (XWayland) the program runs through it instead. A QT_QPA_PLATFORM of the user's
// own always wins.
class DisplayPlatform
{
public:
    // The plugin to ask for in a session with these variables; empty leaves Qt its own choice.
    static QByteArray choose(const QProcessEnvironment& environment);
    // Sets QT_QPA_PLATFORM of this process from choose(); called before the application object
    // is made, which reads it.
    static void applyToProcess();
    // Whether windows on the plugin `platformName` are placed by the program and kept above the
    // others when it asks: Wayland leaves both to the compositor.
    static bool placesWindows(const QString& platformName);
};
