#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// Desktop notifications through the notification service of the freedesktop desktops, asked over
// the session bus. A notification is sent without waiting for an answer: where no bus or no
// service is there, it is dropped and nothing else happens.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    // `applicationName` (the desktop entry's name) and `iconName` (an icon of the theme) name the
    // sender; `desktopEntry` is the name of its desktop entry without ".desktop", by which the
    // desktop groups its messages.
    DesktopNotifier(QString applicationName, QString iconName, QString desktopEntry,
                    QObject* parent = nullptr);

    // Shows a notification: a one-line summary and a body of plain text lines. With a `key`, a
    // click on the notification (its default action) emits clicked() with that key.
    void notify(const QString& summary, const QString& body, const QString& key = QString());

signals:
    // The user clicked a notification sent with `key`; `token` is the desktop's activation token
    // for the window that comes forward, or empty.
    void clicked(const QString& key, const QString& token);

private slots:
    void actionInvoked(uint id, const QString& action);
    void activationToken(uint id, const QString& token);
    void notificationClosed(uint id, uint reason);

private:
    bool listen();

    QString m_applicationName;
    QString m_iconName;
    QString m_desktopEntry;
    bool m_listening = false;
    QHash<uint, QString> m_keys;   // by the service's notification id, while it is shown
    QHash<uint, QString> m_tokens; // the activation token the service sent before the click
};
