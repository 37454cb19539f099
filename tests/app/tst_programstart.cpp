/*
 * Runs copies of the built program as child processes and checks what each leaves behind: exit
 * status, printed output, lock file, rates archive and settings file. Before a test or data row
 * init() makes a fresh sandbox folder, and cleanup() deletes it, so copies of the program, their
 * archives and settings do not outlast it. The helpers build on one another: environment()
 * describes the child's surroundings, runSilently() runs a program to its end, and startWindowed()
 * returns once the program holds its guard. Tests of rates point the program at a local service
 * and, where the date matters, start it under faketime.
 */
#include "ChildEnvironment.h"
#include "DbfreadRecords.h"
#include "FakeTime.h"
#include "RatesService.h"
#include "TestPaths.h"
#include "app/CommandLineSwitch.h"
#include "catalogue/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Starts the built program as the user would, in a sandbox of its own: private home, run-time,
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
    void guardHoldsHoweverStarted_data();
    void guardHoldsHoweverStarted();
    void silentRunFetchesTodaysRates();
    void silentRunThroughTheCalendar_data();
    void silentRunThroughTheCalendar();
    void silentRunKeepsEverySetting();
    void silentRunReportsFailures_data();
    void silentRunReportsFailures();
    void twoWritersKeepEveryRecord();

private:
    QProcessEnvironment environment(bool display, bool runtimeVariable = true) const;
    int runSilently(const QString& program, const QStringList& arguments = {"/h"},
                    bool runtimeVariable = true);
    void startWindowed(QProcess& process, const QString& program, bool runtimeVariable = true);
    QString guardFile(const QString& programName) const;
    bool guardTaken(const QString& programName) const;
    QString copyProgram(const QString& relativePath);
    // The program in this test's sandbox: an archive beside the built program would be shared
    // with every other test that runs it, and another test's window holding it would keep this
    // one waiting for the archive.
    QString ownProgram();
    QStringList archiveRecords(const QString& archive);

    std::unique_ptr<QTemporaryDir> m_sandbox;
    // Path of the copy made by ownProgram(), empty until a test first asks for it. It points into
    // m_sandbox and is valid only as long as that folder.
    QString m_ownProgram;
    // What the last finished runSilently() printed, standard output first and then standard error.
    // A run that timed out leaves the earlier text in place.
    QByteArray m_output;
    QByteArray m_errors;
};

void TestProgramStart::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    // The folders have to exist before any child starts, because environment() only hands out
    // their paths.
    QVERIFY(ChildEnvironment(m_sandbox->path()).create());
}

void TestProgramStart::cleanup()
{
    // The copy disappears with the sandbox, so the remembered path goes too; otherwise the next
    // test would start a file that no longer exists.
    m_ownProgram.clear();
    m_sandbox.reset();
}

// `runtimeVariable` false: as cron or a plain shell start it, without XDG_RUNTIME_DIR.
QProcessEnvironment TestProgramStart::environment(bool display, bool runtimeVariable) const
{
    QProcessEnvironment env = ChildEnvironment(m_sandbox->path()).environment();
    if (!runtimeVariable)
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Qt's offscreen platform lets the program open real windows without a screen, so the windowed
    // tests run on a machine that has none.
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Runs the program to its end without a display and returns its exit code. A run that crashed, was
// killed or took longer than a minute gives -1, which no test expects, so such a run cannot pass
// for an ordinary failure status.
int TestProgramStart::runSilently(const QString& program, const QStringList& arguments, bool runtimeVariable)
{
    QProcess process;
    process.setProcessEnvironment(environment(false, runtimeVariable));
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // Standard error is read once and added to the output, since a second read would return
    // nothing. An empty m_output therefore means that both streams stayed silent.
    m_errors = process.readAllStandardError();
    m_output = process.readAllStandardOutput() + m_errors;
    // QProcess gives a meaningful exit code only after a normal exit.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Where the sandboxed program keeps its guard: the user's /run/user/<uid> where the system has
// one, else the private folder in its home.
QString TestProgramStart::guardFile(const QString& programName) const
{
    const QString runtime = QStringLiteral("/run/user/%1").arg(getuid());
    const QString dir = QFileInfo(runtime).isDir()
                            ? runtime
                            : m_sandbox->filePath(QStringLiteral("home/.cache/kovrida-%1").arg(getuid()));
    // For user 1000 and the program "kovrida" this is /run/user/1000/kovrida.lock, or
    // home/.cache/kovrida-1000/kovrida.lock in the sandbox. Only the file name of the program
    // enters the path, not its folder.
    return dir + u'/' + programName + QStringLiteral(".lock");
}

// The guard of a program name is taken when this process cannot take it itself.
bool TestProgramStart::guardTaken(const QString& programName) const
{
    const QByteArray path = QFile::encodeName(guardFile(programName));
    // Opened without O_CREAT, so that asking does not create the guard file. While no program has
    // made it yet, the guard counts as free.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes flock answer at once instead of waiting for the holder. If the lock is
    // granted, closing the descriptor gives it back, so the question leaves the guard free for the
    // program.
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

void TestProgramStart::startWindowed(QProcess& process, const QString& program, bool runtimeVariable)
{
    process.setProcessEnvironment(environment(true, runtimeVariable));
    process.start(program, QStringList{});
    QVERIFY(process.waitForStarted());
    const QString name = QFileInfo(program).fileName();
    // A started process has not yet taken its guard; that happens during its start-up. Tests that
    // run a second copy depend on the guard being held by the time this helper returns.
    QTRY_VERIFY_WITH_TIMEOUT(guardTaken(name), 30000);
    // The guard may lie in /run/user, outside the sandbox, where a program from elsewhere could
    // hold it as well. That this process still runs shows it was not turned away.
    QCOMPARE(process.state(), QProcess::Running);
}

// Copies the program on the first call and returns the same path afterwards, so a test that calls
// it twice starts the same file both times.
QString TestProgramStart::ownProgram()
{
    if (m_ownProgram.isEmpty())
        m_ownProgram = copyProgram(QStringLiteral("own/kovrida"));
    return m_ownProgram;
}

// Puts a copy of the built program at a path inside the sandbox, creating the folders on the way,
// and returns its full path, or an empty string if the copy failed. QFile::copy does not
// overwrite, so a relative path can be used once per sandbox.
QString TestProgramStart::copyProgram(const QString& relativePath)
{
    const QString target = m_sandbox->filePath(relativePath);
    QDir().mkpath(QFileInfo(target).path());
    if (!QFile::copy(TestPaths::program(), target))
        return {};
    return target;
}

// The rows fix the rule for a switch: a single slash followed by exactly the name, in either case,
// anywhere among the arguments and as often as one likes. "/help" is not "/h" with something after
// it.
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
    // Calls the parser directly, in the test's own process, so no program is started here.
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
    // Zero also rules out a crash and a hang, both of which runSilently() reports as -1.
    QCOMPARE(runSilently(ownProgram(), arguments), 0);
}

void TestProgramStart::hyphenIsNoSwitch()
{
    // Without the silent switch the program opens its window and waits for the user.
    QProcess process;
    process.setProcessEnvironment(environment(true));
    process.start(ownProgram(), QStringList{"-h"});
    QVERIFY(process.waitForStarted());
    // The second of waiting below counts only from here, once start-up has come as far as the
    // guard. Without this a slow start alone would look like a program waiting for its user.
    QTRY_VERIFY_WITH_TIMEOUT(guardTaken(QStringLiteral("kovrida")), 30000);
    // Here the time-out is the success: the program must still be running after a second.
    QVERIFY(!process.waitForFinished(1000));
    process.kill();
    process.waitForFinished();
}

void TestProgramStart::secondCopyExitsAtOnce()
{
    QProcess first;
    startWindowed(first, ownProgram());
    QCOMPARE(runSilently(ownProgram()), 1);
    QCOMPARE(m_output, QByteArray());
    // The copy that was turned away leaves without writing settings, and the running window has
    // not written any yet either.
    QVERIFY(QDir(m_sandbox->filePath(QStringLiteral("config"))).isEmpty());

    // The same file name in another folder is the same program.
    const QString sameName = copyProgram(QStringLiteral("elsewhere/kovrida"));
    QVERIFY(!sameName.isEmpty());
    // Status 1 again, because the guard goes by file name: own/kovrida and elsewhere/kovrida meet
    // at the same kovrida.lock.
    QCOMPARE(runSilently(sameName), 1);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

// The names give two guards, kovrida.lock and kovrida-copy.lock, so the second program runs
// although the first is still open. They also lie in different folders, own and bin, so neither
// waits for the other's archive.
void TestProgramStart::copyUnderAnotherNameRuns()
{
    QProcess first;
    startWindowed(first, ownProgram());
    const QString otherName = copyProgram(QStringLiteral("bin/kovrida-copy"));
    QVERIFY(!otherName.isEmpty());
    QCOMPARE(runSilently(otherName), 0);
    first.kill();
    first.waitForFinished();
}

void TestProgramStart::guardVanishesWithKilledCopy()
{
    QProcess first;
    startWindowed(first, ownProgram());
    first.kill(); // SIGKILL: no clean-up runs
    // The kernel releases a flock when the process that holds it is gone, so the next run must
    // wait for that end. The lock file may remain; it is the lock on it that counts.
    QVERIFY(first.waitForFinished());
    QCOMPARE(runSilently(ownProgram()), 0);
}

// Desktop and cron start the program with and without XDG_RUNTIME_DIR; either way a copy meets
// the guard of the other.
void TestProgramStart::guardHoldsHoweverStarted_data()
{
    QTest::addColumn<bool>("windowHasVariable");
    QTest::addColumn<bool>("silentHasVariable");
    QTest::newRow("desktop copy, run from cron") << true << false;
    QTest::newRow("copy from a shell, run from the desktop") << false << true;
}

// If the place of the guard depended on XDG_RUNTIME_DIR, a copy with the variable and one without
// would lock different files and both would run. Status 1 in both rows shows that they meet at one
// file.
void TestProgramStart::guardHoldsHoweverStarted()
{
    QFETCH(bool, windowHasVariable);
    QFETCH(bool, silentHasVariable);
    QProcess first;
    startWindowed(first, ownProgram(), windowHasVariable);
    QCOMPARE(runSilently(ownProgram(), {"/h", "/g"}, silentHasVariable), 1);
    QCOMPARE(m_output, QByteArray());
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

// Returns one line per archive record: currency number, date and rate, as in "840 2024-03-15
// 91.3457". The expected lists are ordered by currency and then by date, whichever record was
// written first.
QStringList TestProgramStart::archiveRecords(const QString& archive)
{
    return recordsReadByDbfread(archive);
}

// "/h /g" on a machine without a display and without XDG_RUNTIME_DIR, as from cron: today's
// rates of the watched currencies reach the archive beside the program, the settings are written
// back, and nothing is printed.
void TestProgramStart::silentRunFetchesTodaysRates()
{
    QFile rates(m_sandbox->filePath(QStringLiteral("rates.json")));
    QVERIFY(rates.open(QIODevice::WriteOnly));
    // The service quotes with a decimal comma, and the archive must hold the same figure as a
    // number: "91,3457" becomes 91.3457. R01820 is on offer too, but it is not among the watched
    // currencies and must not reach the archive.
    rates.write(R"({"15.03.2024": {"R01235": ["1", "91,3457"], "R01239": ["1", "99,0511"],
                                   "R01035": ["1", "116,4512"], "R01820": ["100", "61,2345"]}})");
    rates.close();
    RatesService service({"--rates", rates.fileName()});
    QVERIFY(service.isRunning());
    const QString program = copyProgram(QStringLiteral("bin/kovrida"));
    QVERIFY(!program.isEmpty());

    QProcess process;
    QProcessEnvironment env = environment(false, false);
    env.insert(QStringLiteral("KOVRIDA_RATES_URL"), service.url());
    process.setProcessEnvironment(env);
    // The program takes today from its clock, so faketime sets it to 15 March 2024, the one day
    // the service has rates for.
    process.start(QStringLiteral("faketime"), {QStringLiteral("2024-03-15 10:00:00"), program, "/h", "/g"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);

    QCOMPARE(archiveRecords(m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF"))),
             (QStringList{"826 2024-03-15 116.4512", "840 2024-03-15 91.3457", "978 2024-03-15 99.0511"}));

    // The sandbox had no settings file before, so these are the program's defaults. The dwords are
    // hexadecimal: 0000007a is 122 and 000001a9 is 425.
    QFile settings(m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    QVERIFY(text.startsWith("REGEDIT4"));
    for (const char* value :
         {"\"Visible840\"=dword:00000001", "\"Visible392\"=dword:00000000", "\"Order392\"=dword:0000007a",
          "\"Width\"=dword:000001a9", "\"ViewRunner\"=dword:00000001"})
        QVERIFY2(text.contains(value), value);
}

void TestProgramStart::silentRunThroughTheCalendar_data()
{
    QTest::addColumn<QString>("now"); // the machine's clock and the bank's, Moscow time
    // Currencies switched on in the settings file before the run. They add to those watched by
    // default, which is why 826, 840 and 978 are expected in both rows.
    QTest::addColumn<QStringList>("watched");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("errors");
    QTest::addColumn<int>("requests");
    // The holidays: the service's last quotation of the year, stored under its own date, from
    // the one daily document.
    QTest::newRow("a holiday") << "2027-01-05 10:00" << QStringList{"840"} << 0
                               << QStringList{"826 2026-12-31", "840 2026-12-31", "978 2026-12-31"}
                               << QString() << 1;
    // A currency the service no longer lists is not a failure and costs no request of its own.
    QTest::newRow("a currency no longer quoted")
        << "2027-01-19 10:00" << QStringList{"974"} << 0
        << QStringList{"826 2027-01-19", "840 2027-01-19", "978 2027-01-19"} << QString() << 3;
}

// "/h /g" from cron on days of a real calendar, with the machine's clock fixed.
void TestProgramStart::silentRunThroughTheCalendar()
{
    QFETCH(QString, now);
    QFETCH(QStringList, watched);
    QFETCH(int, exitCode);
    QFETCH(QStringList, records);
    QFETCH(QString, errors);
    QFETCH(int, requests);
    // One moment in two spellings: the service gets "2027-01-05T10:00" and faketime below
    // "2027-01-05 10:00:00". replace() changes the string it is called on, so it works on a copy
    // and leaves `now` as it was.
    RatesService service({QStringLiteral("--now"), QString(now).replace(u' ', u'T'),
                          QStringLiteral("--unlisted"), QStringLiteral("R01090")});
    QVERIFY(service.isRunning());
    const QString program = copyProgram(QStringLiteral("bin/kovrida"));
    QVERIFY(!program.isEmpty());
    QVERIFY(QDir(m_sandbox->filePath(QStringLiteral("config"))).mkpath(QStringLiteral("Kervalon")));
    QFile settings(m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // A settings file with nothing but the header and the watched currencies; every other setting
    // is left to the program's default.
    settings.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\r\n");
    for (const QString& id : watched)
        settings.write(QStringLiteral("\"Visible%1\"=dword:00000001\r\n").arg(id).toLatin1());
    // Closing writes out what QFile still buffers; the program must find the whole file when it
    // starts.
    settings.close();

    QProcess process;
    QProcessEnvironment env = environment(false, false);
    env.insert(QStringLiteral("KOVRIDA_RATES_URL"), service.url());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("faketime"), {now + QStringLiteral(":00"), program, "/h", "/g"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), errors);
    QCOMPARE(process.exitCode(), exitCode);
    QStringList stored;
    // Keeps the number and the date, "840 2026-12-31", and drops the rate, for this test gives the
    // service no rates to compare with.
    for (const QString& record : archiveRecords(m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF"))))
        stored.append(record.section(u' ', 0, 1));
    QCOMPARE(stored, records);
    QCOMPARE(service.requests().size(), requests);
}

namespace {

// The values of a settings file by name, whatever their order and line ends.
QMap<QString, QString> settingValues(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QString> values;
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        line = line.trimmed();
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(u'"') && equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

} // namespace

// "/h" writes the settings back as it read them: every value, the window's maximised state too,
// though the window was never shown.
void TestProgramStart::silentRunKeepsEverySetting()
{
    QStringList lines{"REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]"};
    // The catalogue's entry 0 is left out, here as in the count of values below.
    for (int index = 1; index < valutaCount(); ++index) {
        const int id = valutaInfo(CatalogueIndex(index)).ValutaId;
        // Every third currency is visible, and the order runs backwards, from valutaCount() - 1
        // for index 1 down to 1 for the last. No two currencies share a place, so a mix-up between
        // them would show.
        lines
            << QStringLiteral("\"Visible%1\"=dword:%2")
                   .arg(id)
                   .arg(index % 3 == 0 ? 1 : 0, 8, 10, QChar(u'0'))
            << QStringLiteral("\"Order%1\"=dword:%2").arg(id).arg(valutaCount() - index, 8, 16, QChar(u'0'));
    }
    // Several of these differ from what a run without a settings file writes: ViewRunner is 0
    // instead of 1, and Width is hexadecimal 258, that is 600, instead of 425. A program that fell
    // back on its defaults would be noticed.
    lines << "\"ViewRunner\"=dword:00000000"
          << "\"FromValuta\"=dword:00000005"
          << "\"IntoValuta\"=dword:00000007"
          << "\"AutoUpdate\"=dword:00000000"
          << "\"Width\"=dword:00000258"
          << "\"Height\"=dword:00000190"
          << "\"Maximize\"=dword:00000001"
          << "\"Delta\"=hex:00,00,00,00,00,00,04,40"
          << "\"SummaDecimals\"=dword:00000002"
          << "\"Notify\"=dword:00000001"
          << "\"NotifiedDate\"=\"2024-03-15\""
          << "\"RateAlerts\"=\"840,above,95.5,2024-03-15;978,change,1.5,\""
          << "\"ShowTomorrow\"=dword:00000001"
          << "";
    const QString fileName = m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg"));
    QVERIFY(QDir().mkpath(QFileInfo(fileName).path()));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    file.close();
    const QMap<QString, QString> before = settingValues(fileName);
    // Two values for each currency and the thirteen named ones. The count proves that
    // settingValues() understood every line and that no name came twice; otherwise a value missing
    // from both maps would escape the comparison at the end.
    QCOMPARE(before.size(), 2 * (valutaCount() - 1) + 13);

    const QString program = copyProgram(QStringLiteral("bin/kovrida"));
    QVERIFY(!program.isEmpty());
    QCOMPARE(runSilently(program, {"/h"}, false), 0);
    // Whole maps are compared, so a value that was added, dropped or altered fails the test, while
    // the order of the lines may change.
    QCOMPARE(settingValues(fileName), before);
}

// A silent run that failed says why, one line per failure, and exits with the status of the
// failure: 3 rates not fetched, 4 archive not usable.
void TestProgramStart::silentRunReportsFailures_data()
{
    QTest::addColumn<QStringList>("serviceArguments"); // empty: no service at all
    QTest::addColumn<QByteArray>("archive");           // written over Valuta.DBF when not empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no service") << QStringList{} << QByteArray() << 3 << 3
                                << "нет ответа от сервера 127.0.0.1:9";
    QTest::newRow("service answers 404")
        << QStringList{"--mode", "status404"} << QByteArray() << 3 << 3 << "ответил кодом 404";
    QTest::newRow("no quotation for the day")
        << QStringList{"--rates", "{}"} << QByteArray() << 3 << 3 << "в ответе сервиса его нет";
    // Both things go wrong in this row: the archive is unreadable and the service refuses. The
    // status is that of the archive, 4 rather than 3, and its line comes on top of the three for
    // the watched currencies, which makes four.
    QTest::newRow("damaged archive") << QStringList{"--mode", "status404"} << QByteArray("not a table") << 4
                                     << 4 << "Архив курсов недоступен";
}

void TestProgramStart::silentRunReportsFailures()
{
    QFETCH(QStringList, serviceArguments);
    QFETCH(QByteArray, archive);
    QFETCH(int, exitCode);
    QFETCH(int, lines);
    QFETCH(QString, reason);
    // The row carries the JSON text itself, because Qt Test calls the data function before init()
    // has made a sandbox to hold a file. Here the text goes into a file, and its name takes the
    // text's place in the arguments.
    if (serviceArguments.value(0) == QLatin1String("--rates")) {
        QFile rates(m_sandbox->filePath(QStringLiteral("rates.json")));
        QVERIFY(rates.open(QIODevice::WriteOnly));
        rates.write(serviceArguments.value(1).toUtf8());
        serviceArguments[1] = rates.fileName();
    }
    // Stays null in the row without a service. Otherwise it lives until the test ends, so the
    // service is there for the whole run of the program.
    std::unique_ptr<RatesService> service;
    if (!serviceArguments.isEmpty()) {
        service = std::make_unique<RatesService>(serviceArguments);
        QVERIFY(service->isRunning());
    }
    const QString program = copyProgram(QStringLiteral("bin/kovrida"));
    QVERIFY(!program.isEmpty());
    if (!archive.isEmpty()) {
        // Comes after copyProgram(), which creates the bin folder. The file closes at the end of
        // this block, so its bytes are on disk before the program starts.
        QFile table(m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(archive);
    }

    QProcess process;
    QProcessEnvironment env = environment(false, false);
    if (service)
        env.insert(QStringLiteral("KOVRIDA_RATES_URL"), service->url());
    process.setProcessEnvironment(env);
    // Runs on the real date, without faketime: none of these failures depends on the day, since
    // "{}" has no quotation for any.
    process.start(program, {"/h", "/g"});
    QVERIFY(process.waitForFinished(60000));
    const QStringList errors =
        QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(process.exitCode(), exitCode);
    // This must come before the checks below: first() and last() need a list that is not empty,
    // and a failed comparison leaves the test here.
    QCOMPARE(errors.size(), lines);
    QVERIFY2(errors.first().contains(reason), qPrintable(errors.join(u'\n')));
    // Then each watched currency by name.
    QVERIFY2(errors.last().contains(QStringLiteral("«Евро»")), qPrintable(errors.last()));
    // When only the rates failed, the first line already names the first watched currency. With a
    // damaged archive the first line is about the archive, so that row is excused.
    QVERIFY(!archive.isEmpty() || errors.first().contains(QStringLiteral("«Английский фунт»")));
}

// Two programs of other file names share one archive, one started with XDG_RUNTIME_DIR and one
// without; while the first fetches, the second starts. Each waits for the other's archive, so
// every record of both is there.
void TestProgramStart::twoWritersKeepEveryRecord()
{
    KOVRIDA_NEEDS_FAKETIME();
    QFile rates(m_sandbox->filePath(QStringLiteral("rates.json")));
    QVERIFY(rates.open(QIODevice::WriteOnly));
    rates.write(
        R"({"14.03.2024": {"R01235": ["1", "90,5"], "R01239": ["1", "98,5"], "R01035": ["1", "115,5"]},
                   "15.03.2024": {"R01235": ["1", "91,5"], "R01239": ["1", "99,5"], "R01035": ["1", "116,5"]}})");
    rates.close();
    // The delay stretches the first program's fetching, so that the second starts while the first
    // is still at work.
    RatesService service({"--rates", rates.fileName(), "--delay", "0.5"});
    QVERIFY(service.isRunning());
    // Different file names give each program its own guard, so neither turns the other away, while
    // the common folder gives them one Valuta.DBF.
    const QString first = copyProgram(QStringLiteral("bin/kovrida-first"));
    const QString second = copyProgram(QStringLiteral("bin/kovrida-second"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    QProcess writers[2];
    const auto start = [&](QProcess& process, const QString& program, bool runtimeVariable, const char* day) {
        QProcessEnvironment env = environment(false, runtimeVariable);
        env.insert(QStringLiteral("KOVRIDA_RATES_URL"), service.url());
        process.setProcessEnvironment(env);
        // The "@" sets the starting moment and lets the clock run on from there. With a clock
        // standing still, no time-out measured on it would ever expire while one program waits for
        // the other.
        process.start(QStringLiteral("faketime"),
                      {"-f", QStringLiteral("@2024-03-%1 10:00:00").arg(day), program, "/h", "/g"});
    };
    start(writers[0], first, true, "15");
    // The second program starts only once the archive exists, which shows that the first has got
    // as far as using it; from there on the two runs overlap.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF"))), 30000);
    start(writers[1], second, false, "14");
    for (QProcess& process : writers) {
        QVERIFY(process.waitForFinished(90000));
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.exitCode(), 0);
    }
    // Each program contributes three records of its own day. Had one written over the other's
    // work, three of the six lines would be missing.
    QCOMPARE(archiveRecords(m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF"))),
             (QStringList{"826 2024-03-14 115.5", "826 2024-03-15 116.5", "840 2024-03-14 90.5",
                          "840 2024-03-15 91.5", "978 2024-03-14 98.5", "978 2024-03-15 99.5"}));
}

// The test process needs no display of its own, as windows are opened only by the programs it
// starts.
QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
