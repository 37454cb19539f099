#include "HeadlessWeston.h"
#include "RatesService.h"
#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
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

// The built program in a Wayland session with no X server beside it, under weston's headless
// backend: it runs on Wayland itself, maps its window and its ticker, does not keep the
// processor busy, and a termination signal ends it as closing its window does.
class TestWaylandStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsNativelyWithTicker();
};

void TestWaylandStart::initTestCase()
{
    if (!HeadlessWeston::installed())
        QSKIP("weston (package weston) is not installed");
}

void TestWaylandStart::runsNativelyWithTicker()
{
    HeadlessWeston weston;
    QVERIFY2(weston.isRunning(), qPrintable(weston.errorString()));
    RatesService service;
    QVERIFY(service.isRunning());

    // The archive lives beside the program: a copy of its own, so that today's rates fetched
    // at start fill the ticker.
    QTemporaryDir sandbox;
    for (const char* dir : {"bin", "config", "home", "tmp"})
        QVERIFY(QDir(sandbox.path()).mkdir(QString::fromLatin1(dir)));
    const QString program = sandbox.filePath(QStringLiteral("bin/kovrida"));
    QVERIFY(QFile::copy(TestPaths::program(), program));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    weston.makeSession(env);
    env.insert(QStringLiteral("HOME"), sandbox.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), sandbox.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("KOVRIDA_RATES_URL"), service.url());
    env.remove(QStringLiteral("http_proxy"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {"/g"});
    QVERIFY(process.waitForStarted(10000));

    QTRY_VERIFY_WITH_TIMEOUT(weston.topLevelTitles().contains(TickerCaption), 60000);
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

    // The session ends it: it closes as by its window's close box and keeps its settings.
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QFile settings(sandbox.filePath(QStringLiteral("config/Kervalon/Kovrida.reg")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    QVERIFY(stored.contains("\"ViewRunner\"=dword:00000001"));
    QVERIFY(stored.contains("\"RunnerLeft\"=dword:0000012d"));
}

QTEST_GUILESS_MAIN(TestWaylandStart)
#include "tst_waylandstart.moc"
