/*
 * Runs a dbus-daemon child process on a socket in a temporary folder and keeps the address it
 * prints. The constructor writes the configuration, starts the process and reads one line; a
 * failure on the way leaves the address empty, which is what isRunning() tests. publish() then
 * puts that address into the process's environment.
 */
#include "PrivateSessionBus.h"

#include <QFile>

namespace {

// A session bus that anyone on it may use, with no service folders to activate from.
const char* const Configuration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    QFile configuration(m_folder.filePath(QStringLiteral("session.conf")));
    if (!configuration.open(QIODevice::WriteOnly) ||
        configuration.write(QString::fromLatin1(Configuration).arg(m_folder.path()).toUtf8()) < 0)
        return;
    // Closing flushes the buffered text, so the daemon finds a complete file.
    configuration.close();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + configuration.fileName(), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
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
    // The wait reaps the child before the members, the temporary folder among them, are destroyed.
    m_process.kill();
    m_process.waitForFinished(5000);
}

void PrivateSessionBus::publish() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}
