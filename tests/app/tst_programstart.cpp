#include "CommandLineSwitch.h"
#include "RatesService.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Starts the built program as the user would, in a sandbox of its own: private run-time,
// configuration and temporary folders, and no display unless the test asks for one.
class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void switchTest_data();
    void switchTest();
    void silentRunNeedsNoDisplay_data();
    void silentRunNeedsNoDisplay();
    void hyphenIsNoSwitch();
    void secondCopyExitsAtOnce();
    void copyUnderAnotherNameRuns();
    void guardVanishesWithKilledCopy();
    void silentRunFetchesTodaysRates();

private:
    QProcessEnvironment environment(bool display) const;
    int runSilently(const QString& program, const QStringList& arguments = {"/h"});
    void startWindowed(QProcess& process, const QString& program);
    bool guardTaken(const QString& programName) const;
    QString copyProgram(const QString& relativePath);

    std::unique_ptr<QTemporaryDir> m_sandbox;
    QByteArray m_output;
};

void TestProgramStart::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    for (const char* dir : {"runtime", "config", "tmp"})
        QVERIFY(QDir(m_sandbox->path()).mkdir(QString::fromLatin1(dir)));
    QFile::setPermissions(m_sandbox->filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestProgramStart::cleanup()
{
    m_sandbox.reset();
}

QProcessEnvironment TestProgramStart::environment(bool display) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_sandbox->filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_sandbox->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), m_sandbox->filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("KOVRIDA_RATES_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

int TestProgramStart::runSilently(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment(false));
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    m_output = process.readAllStandardOutput() + process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The guard of a program name is taken when this process cannot take it itself.
bool TestProgramStart::guardTaken(const QString& programName) const
{
    const QByteArray path = QFile::encodeName(m_sandbox->filePath(QStringLiteral("runtime/") + programName +
                                                                  QStringLiteral(".lock")));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

void TestProgramStart::startWindowed(QProcess& process, const QString& program)
{
    process.setProcessEnvironment(environment(true));
    process.start(program, QStringList{});
    QVERIFY(process.waitForStarted());
    const QString name = QFileInfo(program).fileName();
    QTRY_VERIFY_WITH_TIMEOUT(guardTaken(name), 30000);
    QCOMPARE(process.state(), QProcess::Running);
}

QString TestProgramStart::copyProgram(const QString& relativePath)
{
    const QString target = m_sandbox->filePath(relativePath);
    QDir().mkpath(QFileInfo(target).path());
    if (!QFile::copy(TestPaths::program(), target))
        return {};
    return target;
}

void TestProgramStart::switchTest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("present");
    QTest::newRow("lower case") << QStringList{"/h"} << true;
    QTest::newRow("upper case") << QStringList{"/H"} << true;
    QTest::newRow("twice, among others") << QStringList{"x", "/g", "/h", "/h"} << true;
    QTest::newRow("hyphen") << QStringList{"-h"} << false;
    QTest::newRow("no prefix") << QStringList{"h"} << false;
    QTest::newRow("longer word") << QStringList{"/help"} << false;
    QTest::newRow("prefix doubled") << QStringList{"//h"} << false;
    QTest::newRow("nothing after the slash") << QStringList{"/"} << false;
    QTest::newRow("no arguments") << QStringList{} << false;
}

void TestProgramStart::switchTest()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, present);
    QCOMPARE(FindCmdLineSwitch(arguments, QStringLiteral("h")), present);
}

void TestProgramStart::silentRunNeedsNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("/h") << QStringList{"/h"};
    QTest::newRow("/H twice") << QStringList{"/H", "/H"};
}

void TestProgramStart::silentRunNeedsNoDisplay()
{
    QFETCH(QStringList, arguments);
    QCOMPARE(runSilently(TestPaths::program(), arguments), 0);
}

void TestProgramStart::hyphenIsNoSwitch()
{
    // Without the silent switch the program opens its window and waits for the user.
    QProcess process;
    process.setProcessEnvironment(environment(true));
    process.start(TestPaths::program(), QStringList{"-h"});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(guardTaken(QStringLiteral("kovrida")), 30000);
    QVERIFY(!process.waitForFinished(1000));
    process.kill();
    process.waitForFinished();
}

void TestProgramStart::secondCopyExitsAtOnce()
{
    QProcess first;
    startWindowed(first, TestPaths::program());
    QCOMPARE(runSilently(TestPaths::program()), 1);
    QCOMPARE(m_output, QByteArray());
    QVERIFY(QDir(m_sandbox->filePath(QStringLiteral("config"))).isEmpty());

    // The same file name in another folder is the same program.
    const QString sameName = copyProgram(QStringLiteral("elsewhere/kovrida"));
    QVERIFY(!sameName.isEmpty());
    QCOMPARE(runSilently(sameName), 1);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

void TestProgramStart::copyUnderAnotherNameRuns()
{
    QProcess first;
    startWindowed(first, TestPaths::program());
    const QString otherName = copyProgram(QStringLiteral("bin/kovrida-copy"));
    QVERIFY(!otherName.isEmpty());
    QCOMPARE(runSilently(otherName), 0);
    first.kill();
    first.waitForFinished();
}

void TestProgramStart::guardVanishesWithKilledCopy()
{
    QProcess first;
    startWindowed(first, TestPaths::program());
    first.kill(); // SIGKILL: no clean-up runs
    QVERIFY(first.waitForFinished());
    QCOMPARE(runSilently(TestPaths::program()), 0);
}

// "/h /g" on a machine without a display, as from cron: today's rates of the watched currencies
// reach the archive beside the program and the settings are written back.
void TestProgramStart::silentRunFetchesTodaysRates()
{
    QFile rates(m_sandbox->filePath(QStringLiteral("rates.json")));
    QVERIFY(rates.open(QIODevice::WriteOnly));
    rates.write(R"({"15.03.2024": {"R01235": ["1", "91,3457"], "R01239": ["1", "99,0511"],
                                   "R01035": ["1", "116,4512"], "R01820": ["100", "61,2345"]}})");
    rates.close();
    RatesService service({"--rates", rates.fileName()});
    QVERIFY(service.isRunning());
    const QString program = copyProgram(QStringLiteral("bin/kovrida"));
    QVERIFY(!program.isEmpty());

    QProcess process;
    QProcessEnvironment env = environment(false);
    env.insert(QStringLiteral("KOVRIDA_RATES_URL"), service.url());
    env.remove(QStringLiteral("http_proxy"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("faketime"), {QStringLiteral("2024-03-15 10:00:00"), program, "/h", "/g"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);

    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, dbfread\n"
                                 "for r in dbfread.DBF(sys.argv[1]):\n"
                                 "    print(int(r['VALUTAID']), r['CURSDATE'].isoformat(), repr(r['CURS']))\n"),
                  m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF"))});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    QStringList records = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    records.sort();
    QCOMPARE(records, (QStringList{"826 2024-03-15 116.4512", "840 2024-03-15 91.3457", "978 2024-03-15 99.0511"}));

    QFile settings(m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    QVERIFY(text.startsWith("REGEDIT4"));
    for (const char* value : {"\"Visible840\"=dword:00000001", "\"Visible392\"=dword:00000000",
                              "\"Order392\"=dword:0000007a", "\"Width\"=dword:000001a9", "\"ViewRunner\"=dword:00000001"})
        QVERIFY2(text.contains(value), value);
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"

