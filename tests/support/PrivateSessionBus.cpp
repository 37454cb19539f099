#include "PrivateSessionBus.h"

#include "TestPaths.h"

#include <csignal>
#include <sys/prctl.h>

PrivateSessionBus::PrivateSessionBus() : PrivateSessionBus(false)
{
}

PrivateSessionBus::PrivateSessionBus(bool endsWithProcess)
{
    QStringList arguments{QStringLiteral("--config-file=") + TestPaths::sourceDir() +
                              QStringLiteral("/tests/support/session-bus.conf"),
                          QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
    if (endsWithProcess) {
        // Its folder would outlive it: it keeps the configuration's own place, where the daemon
        // makes and removes its socket.
        m_folder.remove();
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    } else {
        arguments.append(QStringLiteral("--address=unix:dir=") + m_folder.path());
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("dbus-daemon"), arguments);
    if (!m_process.waitForStarted(10000))
        return;
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            return;
    }
    m_address = QString::fromUtf8(m_process.readLine().trimmed());
}

PrivateSessionBus::~PrivateSessionBus()
{
    // Ended as asked, the daemon removes its socket.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

const PrivateSessionBus& PrivateSessionBus::untilProcessEnds()
{
    // Never destroyed: destroying it would stop the daemon while the process still runs.
    static const auto* bus = new PrivateSessionBus(true);
    return *bus;
}

void PrivateSessionBus::publish() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}
