#pragma once

#include <QString>

// Desktop notifications through the notification service of the freedesktop desktops, asked over
// the session bus. A notification is sent without waiting for an answer: where no bus or no
// service is there, it is dropped and nothing else happens.
class DesktopNotifier
{
public:
    // `applicationName` and `iconName` (an icon of the theme) name the sender; `desktopEntry` is
    // the name of its desktop entry without ".desktop", by which the desktop groups its messages.
    DesktopNotifier(QString applicationName, QString iconName, QString desktopEntry);

    // Shows a notification: a one-line summary and a body of plain text lines.
    void notify(const QString& summary, const QString& body) const;

private:
    QString m_applicationName;
    QString m_iconName;
    QString m_desktopEntry;
};
