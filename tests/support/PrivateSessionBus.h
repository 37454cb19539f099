#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own: a dbus-daemon child process that listens in a temporary folder
// and activates no services, so that only what the test registers answers on it.
class PrivateSessionBus
{
public:
    // Starts the daemon and waits until it tells its address; isRunning() tells whether it came up.
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    // The address in the form DBUS_SESSION_BUS_ADDRESS takes.
    QString address() const { return m_address; }
    // Makes this bus the process's session bus: call before anything in the process connects to one.
    void publish() const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_address;
};
