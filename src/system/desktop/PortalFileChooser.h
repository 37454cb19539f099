#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The desktop's own file dialog, asked through the file chooser of the desktop portal
// (org.freedesktop.portal.FileChooser) over the session bus. Where the desktop has no portal, or
// its portal has no file chooser, the caller shows a dialog of its own.
class PortalFileChooser
{
public:
    struct Filter
    {
        QString name;         // "Файлы CSV (*.csv)"
        QStringList patterns; // "*.csv"
    };

    struct Choice
    {
        QString file;    // empty when the user cancelled
        int filter = -1; // the position of the filter chosen in the list asked with, or -1
    };

    // Whether the desktop has a portal to ask (running or started by the bus on first use).
    static bool available();

    // Asks the desktop to choose a file to save, and waits for the user's answer while the
    // program's events go on. `parentWindow` is the window's handle as the portal names it
    // ("x11:1c00007") or empty. Nothing when the portal could not be asked (none there, or none
    // with a file chooser): the caller then asks in its own dialog.
    static std::optional<Choice> saveFile(const QString& parentWindow, const QString& title,
                                          const QList<Filter>& filters, int currentFilter,
                                          const QString& currentFile);
};
