#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The way a second start reaches the copy that runs: the running copy owns a name on the session
// bus and answers the freedesktop application interface (org.freedesktop.Application) on the
// object named after it; a second start calls Activate, or ActivateAction with an action's name,
// and ends. The single-copy guard stays the lock file: the name only carries the request.
//
// Requests that arrive before the program is ready for them (during its start-up work) are held
// and delivered by deliver(). Only callers of the same user are answered.
class InstanceActivation : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // The bus name of a program file name: the desktop entry's name for the installed program
    // "kovrida", a name of its own for a copy under another file name (which runs on its own).
    static QString busName(const QString& instanceName);
    // The object that answers, named after the bus name ("/org/example/kovrida").
    static QString objectPath(const QString& busName);

    explicit InstanceActivation(const QString& instanceName, QObject* parent = nullptr);
    ~InstanceActivation() override;

    // Takes the name and answers on it; false without a session bus or when another process has
    // the name.
    bool listen();
    // Hands the requests held so far to activated() and actionActivated(), and each later one at
    // once.
    void deliver();

    // Asks the copy that runs to show its window (an empty `action`) or to run the named action;
    // the activation token the desktop gave this start goes with it, so that the desktop lets the
    // other copy's window come forward. False when no copy answered.
    static bool askRunningCopy(const QString& instanceName, const QString& action);

public slots:
    // The freedesktop application interface; `platformData` may carry "activation-token" and
    // "desktop-startup-id".
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& actionName, const QVariantList& parameter,
                                     const QVariantMap& platformData);

signals:
    // Show the window. `token` is the desktop's activation token for it, or empty.
    void activated(const QString& token);
    void actionActivated(const QString& action, const QString& token);

private:
    struct Request
    {
        QString action; // empty: show the window
        QString token;
    };
    bool fromSameUser();
    void take(const QString& action, const QVariantMap& platformData);
    void emitRequest(const Request& request);

    QString m_busName;
    bool m_listening = false;
    bool m_delivering = false;
    QList<Request> m_held;
};
