/*
 * Chooses by KOVRIDA_KEYRING between a keyring daemon on a private bus, a run without a bus, and
 * an error. For the private run it publishes the bus, starts the daemon with its folders
 * redirected, hands it the password and polls over D-Bus until the default collection exists. Two
 * results are kept apart: an empty error string means the environment is as the mode demands,
 * while m_available is set only after the daemon has answered. Qt keeps one session bus connection
 * for the process, so the bus has to be published before the first use of it.
 */
#include "TestKeyring.h"

#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>

namespace {

const QString SecretService = QStringLiteral("org.freedesktop.secrets");

// The keyring is ready once its default collection, the "login" one unlocked at its start, is
// there. The name is looked up first: asking a name nobody owns yet would fail.
bool defaultCollectionReady()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(SecretService))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        SecretService, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> alias = QDBusConnection::sessionBus().call(call);
    // The service answers "/" for an alias that names no collection, so a valid reply alone does
    // not mean the keyring is ready.
    return alias.isValid() && alias.value().path() != QLatin1String("/");
}

} // namespace

TestKeyring::TestKeyring()
{
    const QByteArray mode = qgetenv("KOVRIDA_KEYRING");
    // A correct run of this mode ends with isReady() true and isAvailable() false.
    if (mode == "none") {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            m_errorString = QStringLiteral("the run without a keyring has a session bus");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
        return;
    }
    if (mode != "private") {
        m_errorString =
            QStringLiteral("KOVRIDA_KEYRING is neither private nor none: run the test through CTest");
        return;
    }
    m_available = startKeyring();
}

TestKeyring::~TestKeyring()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // A daemon still paused by setPaused() does not act on this signal until it is continued, so
    // it is ended by the kill() after five seconds, which works on a stopped process too.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

void TestKeyring::setPaused(bool paused)
{
    // Without a running daemon the process id is 0, and ::kill() with 0 would signal the test's
    // whole process group.
    if (m_daemon.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_daemon.processId()), paused ? SIGSTOP : SIGCONT);
}

bool TestKeyring::startKeyring()
{
    const PrivateSessionBus& bus = PrivateSessionBus::untilProcessEnds();
    if (!bus.isRunning()) {
        m_errorString = QStringLiteral("the run with a keyring has no session bus (dbus-daemon)");
        return false;
    }
    // Comes before the environment is copied for the daemon, so that what it sets in this process
    // is passed on as well.
    bus.publish();
    // The daemon keeps its keyring files and its control socket in the temporary home, never in
    // the user's own.
    const QDir home(m_home.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // In the foreground the daemon stays the direct child, so that state(), processId() and
    // terminate() apply to the keyring itself and not to a parent that has already left.
    m_daemon.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock")});
    if (!m_daemon.waitForStarted(10000)) {
        m_errorString = QStringLiteral("gnome-keyring-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // The password of the new login keyring, one line on standard input: an empty one.
    m_daemon.write("\n");
    // The end of input tells the daemon that no more of the password follows.
    m_daemon.closeWriteChannel();
    const QDeadlineTimer deadline(20000);
    while (!defaultCollectionReady()) {
        // A daemon that has ended will not become ready, so the loop gives up at once instead of
        // using up the 20 seconds.
        if (m_daemon.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_errorString = QStringLiteral("gnome-keyring-daemon gave no unlocked default keyring");
            return false;
        }
        // qWait() processes events, which is how QProcess learns that the daemon has ended; a
        // plain sleep would leave state() unchanged.
        QTest::qWait(50);
    }
    return true;
}
