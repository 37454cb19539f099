#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own: a dbus-daemon child process with session-bus.conf, which
// activates no services, so that only what the test registers answers on it. It listens in a
// temporary folder of its own.
class PrivateSessionBus
{
public:
    // Starts the daemon and waits until it tells its address; isRunning() tells whether it came up.
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // A bus that ends only with the test process, for a library that ends the process when its bus
    // goes away first (the keyring library does): the kernel stops the daemon once the process is gone.
    static const PrivateSessionBus& untilProcessEnds();

    bool isRunning() const { return !m_address.isEmpty(); }
    // The address in the form DBUS_SESSION_BUS_ADDRESS takes.
    QString address() const { return m_address; }
    // Makes this bus the process's session bus: call before anything in the process connects to one.
    void publish() const;

private:
    explicit PrivateSessionBus(bool endsWithProcess);

    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_address;
};
