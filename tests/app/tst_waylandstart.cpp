#include "ChildEnvironment.h"
#include "HeadlessWeston.h"
#include "PrivateXServer.h"
#include "RatesService.h"
#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

const QString MainCaption = QStringLiteral("Kovrida v 1.64");
const QString TickerCaption = QStringLiteral("Бегущая строка");

// The processor time a process has used so far, in clock ticks; -1 when it cannot be read.
qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name, which is in parentheses and may hold blanks: the state
    // is the first; user and system time are the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

} // namespace

// The built program in a Wayland session, under weston's headless backend. With no X server
// beside the compositor it runs on Wayland itself: it maps its window and its ticker, does not
// keep the processor busy, and a termination signal ends it as closing its window does. With an
// X server beside it (as XWayland is), it runs through that server.
class TestWaylandStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runsNativelyWithTicker();
    void runsThroughXServerBesideCompositor();

private:
    QProcessEnvironment sessionEnvironment(const HeadlessWeston& weston) const;
    void endBySignal(QProcess& process);

    std::unique_ptr<QTemporaryDir> m_sandbox;
    QString m_program;
};

void TestWaylandStart::initTestCase()
{
    if (!HeadlessWeston::installed())
        QSKIP("weston (package weston) is not installed");
}

// The archive lives beside the program: a copy of its own, in a home of its own.
void TestWaylandStart::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(ChildEnvironment(m_sandbox->path()).create());
    QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("bin")));
    m_program = m_sandbox->filePath(QStringLiteral("bin/kovrida"));
    QVERIFY(QFile::copy(TestPaths::program(), m_program));
}

void TestWaylandStart::cleanup()
{
    m_sandbox.reset();
}

QProcessEnvironment TestWaylandStart::sessionEnvironment(const HeadlessWeston& weston) const
{
    // The compositor's runtime folder, where its socket is, in place of the sandbox's.
    QProcessEnvironment env = ChildEnvironment(m_sandbox->path()).environment();
    weston.makeSession(env);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    return env;
}

// The session ends the program: it closes as by its window's close box.
void TestWaylandStart::endBySignal(QProcess& process)
{
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void TestWaylandStart::runsNativelyWithTicker()
{
    HeadlessWeston weston;
    QVERIFY2(weston.isRunning(), qPrintable(weston.errorString()));
    // Today's rates fetched at start fill the ticker.
    RatesService service;
    QVERIFY(service.isRunning());
    QProcessEnvironment env = sessionEnvironment(weston);
    env.insert(QStringLiteral("KOVRIDA_RATES_URL"), service.url());
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(m_program, {"/g"});
    QVERIFY(process.waitForStarted(10000));

    QTRY_VERIFY_WITH_TIMEOUT(
        weston.topLevelTitles().contains(TickerCaption) || process.state() != QProcess::Running, 60000);
    QCOMPARE(process.state(), QProcess::Running);
    QVERIFY(weston.topLevelTitles().contains(TickerCaption));
    QVERIFY(weston.topLevelTitles().contains(MainCaption));

    // Scrolling, the ticker leaves the processor mostly idle.
    const qint64 ticksBefore = processorTicks(process.processId());
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::qWait(2000);
    const qint64 ticksAfter = processorTicks(process.processId());
    QVERIFY(ticksBefore >= 0 && ticksAfter >= 0);
    const double share =
        double(ticksAfter - ticksBefore) / sysconf(_SC_CLK_TCK) / (elapsed.elapsed() / 1000.0);
    QVERIFY2(share < 0.5, qPrintable(QStringLiteral("busy %1 % of the time").arg(qRound(share * 100))));
    QCOMPARE(process.state(), QProcess::Running);
    QVERIFY(weston.topLevelTitles().contains(TickerCaption));

    endBySignal(process);
    // The settings were saved; the ticker's position, which Wayland does not tell, stays.
    QFile settings(m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    QVERIFY(stored.contains("\"ViewRunner\"=dword:00000001"));
    QVERIFY(stored.contains("\"RunnerLeft\"=dword:0000012d"));
    QVERIFY(stored.contains("\"RunnerTop\"=dword:0000008c"));
}

void TestWaylandStart::runsThroughXServerBesideCompositor()
{
    HeadlessWeston weston;
    QVERIFY2(weston.isRunning(), qPrintable(weston.errorString()));
    // Xvfb stands in for XWayland: an X server the session names in DISPLAY.
    const PrivateXServer xServer(PrivateXServer::Display::ForChildren);
    QVERIFY2(xServer.isRunning(), qPrintable(xServer.errorString()));
    const QString display = xServer.display();

    QProcessEnvironment env = sessionEnvironment(weston);
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(m_program, QStringList{});
    QVERIFY(process.waitForStarted(10000));

    const auto windowOnX = [&] {
        QProcess search;
        QProcessEnvironment searchEnv = QProcessEnvironment::systemEnvironment();
        searchEnv.insert(QStringLiteral("DISPLAY"), display);
        search.setProcessEnvironment(searchEnv);
        search.start(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--name", "^" + MainCaption + "$"});
        search.waitForFinished(10000);
        return !search.readAllStandardOutput().trimmed().isEmpty();
    };
    // A program that could not start ends at once: that is said then, with what it wrote.
    QTRY_VERIFY_WITH_TIMEOUT(windowOnX() || process.state() != QProcess::Running, 60000);
    QVERIFY2(process.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program ended with status %1 on %2, whose X server %3")
                            .arg(process.exitCode())
                            .arg(display, xServer.isRunning() ? QStringLiteral("still runs")
                                                              : QStringLiteral("has ended"))));
    QVERIFY(windowOnX());
    QVERIFY(!weston.topLevelTitles().contains(MainCaption));

    endBySignal(process);
}

QTEST_GUILESS_MAIN(TestWaylandStart)
#include "tst_waylandstart.moc"
