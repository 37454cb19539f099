/*
 * Starts a copy of the program as a child process for each question and checks its exit status,
 * both output streams and the archive it leaves on disk. init() lays out a fresh temporary folder
 * before a test row and cleanup() removes it; run() builds the command from the member fields and
 * leaves the streams in m_output and m_errors for the test to compare. Fields such as m_today and
 * m_user must therefore be set before run(). Rates come from a RatesService fed with a JSON table,
 * and its request log tells whether the service was asked or the archive answered. Exported files
 * are read back by Python, hledger and Beancount.
 */
#include "ChildEnvironment.h"
#include "DbfreadRecords.h"
#include "FakeTime.h"
#include "RatesService.h"
#include "TestCertificate.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs the built program as a script does, in a sandbox with the archive beside a copy of the
// program, no display, and the local rates service; real readers take what it prints.
class TestScriptRun : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after a test function, and again for each row of
    // its data, so no row sees the archive another row has written.
    void init();
    void cleanup();
    void ratesPerCurrency();
    void currencyOfTheServiceListByItsCode();
    void archivedRateOutweighsTheService();
    void dailyDocumentOutweighsTheMonthlyRule();
    void currencyNoLongerQuoted();
    void badRequests_data();
    void badRequests();
    void lineNamedOnStderr_data();
    void lineNamedOnStderr();
    void unreadableAnswerNamedOnStderr_data();
    void unreadableAnswerNamedOnStderr();
    void historyReadByItsPeers();
    void sameFigureFromTheServiceAndTheArchive_data();
    void sameFigureFromTheServiceAndTheArchive();
    void todayAndTomorrow_data();
    void todayAndTomorrow();
    void outputNeverReplacesWhatItShouldNot_data();
    void outputNeverReplacesWhatItShouldNot();
    void sharedFolderLinksAndFiles_data();
    void sharedFolderLinksAndFiles();
    void importFromAFile_data();
    void importFromAFile();
    void readsBesideTheDesktopCopy();
    void helpListsExitStatuses();

private:
    QProcessEnvironment environment(const QString& serviceUrl) const;
    // Gives the exit code, or -1 if the program crashed, did not start or ran out of time. The
    // default address is a loopback port where the tests expect nobody to answer, so a call
    // without a URL also shows that no service was needed.
    int run(const QStringList& arguments, const QString& serviceUrl = QStringLiteral("http://127.0.0.1:9"));
    // Hands the sandbox to a user of its own (not root), who runs the program from then on.
    bool giveSandboxTo(uid_t user);
    // Runs a program as `user`; its exit status, or -1.
    static int runAs(uid_t user, const QString& program, const QStringList& arguments);
    // The program keeps its archive in the folder it lies in, here the sandbox's bin; the index
    // VALUTA.CDX is beside it, and tests that remove or compare the archive treat the two as a
    // pair.
    QString archive() const { return m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF")); }
    QStringList archiveRecords() const;
    // Returns what the reader printed, or a text that begins with "failed: ", so that a comparison
    // with the expected output fails and shows the reason.
    static QString readWith(const QString& program, const QStringList& arguments);

    // Owns the folder on disk: resetting the pointer deletes the folder with everything in it, so
    // whatever runs from it has to end first.
    std::unique_ptr<QTemporaryDir> m_sandbox;
    QString m_program;
    // How the program is started: in this folder, on this day ("yyyy-MM-dd", through faketime),
    // as this user; the test's own folder, day and user when empty or negative.
    QString m_workingDirectory;
    // run() adds 12:00:00 to it, so the program starts at noon of this day.
    QString m_today;
    // Zero and above count as a user to switch to, which only a privileged test process can do;
    // init() puts it back to -1.
    int m_user = -1;
    // The bytes of the latest run that finished. After a run that timed out or did not start they
    // still hold the streams of the run before, so check the exit status first.
    QByteArray m_output;
    QByteArray m_errors;
    QString m_caBundle; // the authorities the program trusts in place of the system's
};

namespace {

// Quotations of Friday 21 and Saturday 22 May 2021; the Danish krone is quoted per ten.
QJsonObject mayRates()
{
    // The keys are the day and the service's own currency identifier; the pair is the nominal and
    // the price for that many units, with a decimal comma. The rate is price by nominal:
    // "120,5500" for "10" is 12.055 for one krone. The days differ on purpose: the 20th quotes
    // only the dollar, the 21st adds the euro and the 22nd the krone.
    return QJsonObject{
        {"20.05.2021", QJsonObject{{"R01235", QJsonArray{"1", "73,6193"}}}},
        {"21.05.2021",
         QJsonObject{{"R01235", QJsonArray{"1", "73,4520"}}, {"R01239", QJsonArray{"1", "89,6640"}}}},
        {"22.05.2021", QJsonObject{{"R01235", QJsonArray{"1", "73,5803"}},
                                   {"R01239", QJsonArray{"1", "89,7020"}},
                                   {"R01215", QJsonArray{"10", "120,5500"}}}},
    };
}

} // namespace

// A failed QVERIFY here leaves init() at once, and Qt Test then does not run the test function, so
// tests may rely on the folder, the program's copy and the cleared fields.
void TestScriptRun::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(ChildEnvironment(m_sandbox->path()).create());
    QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("bin")));
    m_program = m_sandbox->filePath(QStringLiteral("bin/kovrida"));
    // The program is copied, not run where it was built, because it puts its archive beside
    // itself; each sandbox thus begins without one. QFile::copy carries the permissions over, so
    // the copy can be executed.
    QVERIFY(QFile::copy(TestPaths::program(), m_program));
    // One TestScriptRun object serves all the tests, so a folder, day or user set by one of them
    // would otherwise carry over to the next.
    m_workingDirectory.clear();
    m_today.clear();
    m_user = -1;
}

void TestScriptRun::cleanup()
{
    // The path comes from a certificate object that is local to a test, so it must not reach the
    // environment of a later one.
    m_caBundle.clear();
    m_sandbox.reset();
}

QProcessEnvironment TestScriptRun::environment(const QString& serviceUrl) const
{
    QProcessEnvironment env = ChildEnvironment(m_sandbox->path()).environment(serviceUrl);
    // Without a bundle the variable is taken out, not merely left alone, so the child sees it only
    // when the current test has filled m_caBundle.
    if (m_caBundle.isEmpty())
        env.remove(QStringLiteral("KOVRIDA_TEST_CA_BUNDLE"));
    else
        env.insert(QStringLiteral("KOVRIDA_TEST_CA_BUNDLE"), m_caBundle);
    return env;
}

// The command grows outwards from the program: first faketime is put before it, then setpriv
// before both. For the day 2021-05-21 and the user 64101 it reads setpriv --reuid=64101
// --regid=64101 --clear-groups faketime "2021-05-21 12:00:00", then the program and its arguments.
int TestScriptRun::run(const QStringList& arguments, const QString& serviceUrl)
{
    QProcess process;
    process.setProcessEnvironment(environment(serviceUrl));
    process.setWorkingDirectory(m_workingDirectory);
    QStringList command{m_program};
    if (!m_today.isEmpty())
        command = QStringList{QStringLiteral("faketime"), m_today + QStringLiteral(" 12:00:00")} + command;
    // This wrapper has to be the outermost, so that the user is changed before anything else
    // starts. The supplementary groups are dropped too, or the child would keep those of the test
    // process.
    if (m_user >= 0)
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(m_user),
                              QStringLiteral("--regid=%1").arg(m_user), QStringLiteral("--clear-groups")} +
                  command;
    // QProcess wants the executable apart from its arguments; after the wrapping above the first
    // word may be setpriv, faketime or the program itself.
    const QString program = command.takeFirst();
    process.start(program, command + arguments);
    // Also false when the command could not be started, for instance because a wrapper is not
    // installed. The streams are not read on this path.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    m_output = process.readAllStandardOutput();
    m_errors = process.readAllStandardError();
    // exitCode() means something only after a normal exit. A crash becomes -1, which cannot be
    // taken for one of the program's statuses 0 to 3.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString TestScriptRun::readWith(const QString& program, const QStringList& arguments)
{
    QProcess reader;
    reader.start(program, arguments);
    // The prefix matters for a reader that is silent on success, such as bean-check: its expected
    // output is empty, so a failure must never come back as an empty string.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(reader.readAllStandardError());
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// One text per record, made of the currency's number, the date and the rate, as in "840 2021-05-22
// 73.5803". The tests compare whole lists, so an extra record fails as surely as a lacking one,
// and the expected lists run by number and then by date.
QStringList TestScriptRun::archiveRecords() const
{
    return recordsReadByDbfread(archive());
}

void TestScriptRun::ratesPerCurrency()
{
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    // The codes are given in mixed case and out of numeric order; the answer has them in capitals
    // and in the order asked. Trailing zeros go: "89,7020" is printed as 89.702, and 120,5500 for
    // ten kroner as 12.055.
    QCOMPARE(run({"--rate", "usd,Eur,DKK", "--date", "22.05.2021"}, service.url()), 0);
    QCOMPARE(m_errors, QByteArray());
    QCOMPARE(m_output, QByteArray("USD 73.5803 2021-05-22\nEUR 89.702 2021-05-22\nDKK 12.055 2021-05-22\n"));
    // The day's daily document answered all three.
    QCOMPARE(service.requests(), QStringList{QStringLiteral("/scripts/XML_daily.asp?date_req=22/05/2021")});
    // What was fetched is in the archive, which answers the next question without the service.
    QCOMPARE(archiveRecords(),
             (QStringList{"208 2021-05-22 12.055", "840 2021-05-22 73.5803", "978 2021-05-22 89.702"}));
    // Emptied so that the check below speaks of the second run alone. That run also gives the
    // options in the other order and the date in the ISO form.
    service.resetRequests();
    QCOMPARE(run({"--date", "2021-05-22", "--rate", "EUR"}, service.url()), 0);
    QCOMPARE(m_output, QByteArray("EUR 89.702 2021-05-22\n"));
    QCOMPARE(service.requests(), QStringList());
}

void TestScriptRun::currencyOfTheServiceListByItsCode()
{
    // The kept copy of the service's list names a currency that the built-in table lacks.
    QVERIFY(QDir(m_sandbox->filePath(QStringLiteral("config"))).mkdir(QStringLiteral("Kervalon")));
    QFile kept(m_sandbox->filePath(QStringLiteral("config/Kervalon/ServiceCurrencies.txt")));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    // The row ties together what the test checks: SRD is the code asked for, R01665A the
    // identifier under which the service quotes it below, and 968 the number under which the
    // archive stores it.
    kept.write(QStringLiteral("fetched\t2021-05-22\n"
                              "R01665A\tR01665\t968\tSRD\t1\t2021-05-01\tСуринамский доллар\n")
                   .toUtf8());
    // Closing writes the buffered text out; the program, another process, would otherwise find the
    // file empty or cut short.
    kept.close();
    QJsonObject rates = mayRates();
    // toObject() gives a value of its own, so the changed day has to be inserted into the table
    // again to have any effect.
    QJsonObject saturday = rates.value(QStringLiteral("22.05.2021")).toObject();
    saturday.insert(QStringLiteral("R01665A"), QJsonArray{"1", "2,4123"});
    rates.insert(QStringLiteral("22.05.2021"), saturday);
    RatesService service(rates);
    QVERIFY(service.isRunning());

    QCOMPARE(run({"--rate", "srd", "--date", "22.05.2021"}, service.url()), 0);
    QCOMPARE(m_errors, QByteArray());
    QCOMPARE(m_output, QByteArray("SRD 2.4123 2021-05-22\n"));
    QCOMPARE(archiveRecords(), QStringList{"968 2021-05-22 2.4123"});
}

// An answer of the service never rewrites what the archive holds: a differing one is reported on
// standard error and the archive's rate printed; one too old for the date asked is refused.
void TestScriptRun::archivedRateOutweighsTheService()
{
    {
        // Fills the archive with 85.4963 for 1 April. The block ends this service before the next
        // one starts, and from then on only the archive knows this figure.
        RatesService service(
            QJsonObject{{"01.04.2025", QJsonObject{{"R01235", QJsonArray{"1", "85,4963"}}}}});
        QVERIFY(service.isRunning());
        QCOMPARE(run({"--rate", "USD", "--date", "01.04.2025"}, service.url()), 0);
    }
    // A document re-dated to 01.04.2025 on the way, with another figure.
    RatesService redated(QJsonObject{{"01.04.2025", QJsonObject{{"R01235", QJsonArray{"1", "1,0000"}}}}},
                         {QStringLiteral("--redate"), QStringLiteral("01.04.2025")});
    QVERIFY(redated.isRunning());
    // The answer is dated one day before the date asked, which is still accepted: the status is 0
    // and the line printed carries the rate's own date, 2025-04-01, not the 2nd.
    QCOMPARE(run({"--rate", "USD", "--date", "02.04.2025"}, redated.url()), 0);
    QCOMPARE(m_output, QByteArray("USD 85.4963 2025-04-01\n"));
    // The figures in the user's own number form.
    const QString point = QLocale().decimalPoint();
    // The child must form its numbers by the same locale as QLocale() does here. With a decimal
    // comma, %1 becomes ",00" and %2 ",4963", which gives "1,00" for the service and "85,4963" for
    // the archive.
    QCOMPARE(QString::fromLocal8Bit(m_errors),
             QStringLiteral("kovrida: Курс «Доллар США» на 01.04.2025: сервис ответил 1%1, в архиве 85%2; "
                            "архив не изменён\n")
                 .arg(point + QStringLiteral("00"), point + QStringLiteral("4963")));
    QCOMPARE(archiveRecords(), QStringList{"840 2025-04-01 85.4963"});

    // Nineteen days lie between the date asked and the document's, so it is not taken as the rate
    // of that day. The archive's own rate of 1 April is not offered instead: nothing is printed
    // and the status is 3.
    QCOMPARE(run({"--rate", "USD", "--date", "20.04.2025"}, redated.url()), 3);
    QCOMPARE(m_output, QByteArray());
    const QString refused = QString::fromLocal8Bit(m_errors);
    // Only the beginning of the line is fixed, so the wording after the document's date may
    // change; the count of line ends still holds the message to a single line.
    QVERIFY2(refused.startsWith(QStringLiteral("kovrida: нет курса USD на 20.04.2025: Курс «Доллар США» на "
                                               "20.04.2025 не принят: ответ сервиса датирован 01.04.2025")) &&
                 refused.count(u'\n') == 1,
             m_errors.constData());
    QCOMPARE(archiveRecords(), QStringList{"840 2025-04-01 85.4963"});
}

// The built-in date puts the Hong Kong dollar of 22.05.2021 under the monthly rule; the day's
// daily document quotes it, and that rate is the day's.
void TestScriptRun::dailyDocumentOutweighsTheMonthlyRule()
{
    // The two days carry different figures so that a wrong choice shows: the 22nd gives 94,7532 /
    // 10 = 9.47532, while 29 April would give 9.61234 with its own date.
    QJsonObject rates = mayRates();
    QJsonObject saturday = rates.value(QStringLiteral("22.05.2021")).toObject();
    saturday.insert(QStringLiteral("R01200"), QJsonArray{"10", "94,7532"});
    rates.insert(QStringLiteral("22.05.2021"), saturday);
    rates.insert(QStringLiteral("29.04.2021"), QJsonObject{{"R01200", QJsonArray{"10", "96,1234"}}});
    RatesService service(rates);
    QVERIFY(service.isRunning());
    QCOMPARE(run({"--rate", "HKD", "--date", "22.05.2021"}, service.url()), 0);
    QCOMPARE(m_output, QByteArray("HKD 9.47532 2021-05-22\n"));
    // The single entry shows that the daily document settled the question and that no request for
    // the older day was sent.
    QCOMPARE(service.requests(), QStringList{QStringLiteral("/scripts/XML_daily.asp?date_req=22/05/2021")});
    // And the archive answers it so afterwards.
    QCOMPARE(run({"--rate", "HKD", "--date", "22.05.2021", "--offline"}), 0);
    QCOMPARE(m_output, QByteArray("HKD 9.47532 2021-05-22\n"));
}

// The kept copy of the service's list no longer names the Belarusian rouble of 2000: no request,
// exit 3 with the reason.
void TestScriptRun::currencyNoLongerQuoted()
{
    QVERIFY(QDir(m_sandbox->filePath(QStringLiteral("config"))).mkdir(QStringLiteral("Kervalon")));
    QFile kept(m_sandbox->filePath(QStringLiteral("config/Kervalon/ServiceCurrencies.txt")));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    // Fetched today: the list is not asked for again.
    kept.write((QStringLiteral("fetched\t") + QDate::currentDate().toString(Qt::ISODate) +
                QStringLiteral("\n"
                               "R01235\tR01235\t840\tUSD\t1\t2000-01-01\tДоллар США\n"
                               "R01090B\tR01090\t933\tBYN\t1\t2016-07-01\tБелорусский рубль\n"))
                   .toUtf8());
    kept.close();
    // The service lists what it quotes, and no longer the Belarusian rouble of 2000.
    RatesService service(mayRates(), {QStringLiteral("--unlisted"), QStringLiteral("R01090")});
    QVERIFY(service.isRunning());
    QCOMPARE(run({"--rate", "BYR", "--date", "22.05.2021"}, service.url()), 3);
    QCOMPARE(QString::fromLocal8Bit(m_errors),
             QStringLiteral("kovrida: нет курса BYR на 22.05.2021: сервис больше не котирует эту валюту\n"));
    QCOMPARE(service.requests(), QStringList());

    // Without a kept list the first run that must ask for the currency fetches the service's
    // list, which no longer names it; the next run asks nothing.
    QVERIFY(kept.remove());
    service.resetRequests();
    QCOMPARE(run({"--rate", "BYR", "--date", "21.05.2021"}, service.url()), 3);
    QCOMPARE(QString::fromLocal8Bit(m_errors),
             QStringLiteral("kovrida: нет курса BYR на 21.05.2021: сервис больше не котирует эту валюту\n"));
    // One fetch of the list takes two requests. The filter counts these alone and says nothing of
    // other requests the run may have sent.
    QVERIFY(service.requests().filter(QStringLiteral("XML_valFull")).size() == 2);
    QVERIFY(kept.exists());
    service.resetRequests();
    // A third date, so neither earlier answer fits it; the silence of the service must come from
    // the list kept by the run before.
    QCOMPARE(run({"--rate", "BYR", "--date", "20.05.2021"}, service.url()), 3);
    QCOMPARE(service.requests(), QStringList());
}

// The message is a fragment that the single line on standard error must contain. Status 2 stands
// for a request that is itself wrong, 3 for a proper one for which no rate could be had.
void TestScriptRun::badRequests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown code") << QStringList{"--rate", "USD,XYZ"} << 2 << "«XYZ»";
    QTest::newRow("rouble") << QStringList{"--rate", "RUB"} << 2 << "«RUB»";
    // The form is right but the day does not exist; the message has to quote it as typed, not move
    // it on into March.
    QTest::newRow("bad date") << QStringList{"--rate", "USD", "--date", "31.02.2021"} << 2 << "«31.02.2021»";
    QTest::newRow("no request") << QStringList{"--offline"} << 2 << "--rate";
    QTest::newRow("both requests") << QStringList{"--rate", "USD", "--history", "EUR"} << 2 << "--history";
    // In Russian, not the option parser's English.
    QTest::newRow("unknown option") << QStringList{"--rates", "USD"} << 2 << "неизвестный ключ «--rates»";
    QTest::newRow("value missing") << QStringList{"--rate"} << 2 << "после ключа «--rate» нужно значение";
    QTest::newRow("value not taken") << QStringList{"--rate", "USD", "--offline=1"} << 2
                                     << "ключ «--offline» не принимает значения";
    QTest::newRow("replace without import") << QStringList{"--rate", "USD", "--replace"} << 2 << "--replace";
    QTest::newRow("import offline") << QStringList{"--import", "x.csv", "--currency", "USD", "--offline"} << 2
                                    << "--offline";
    QTest::newRow("import of a missing file")
        << QStringList{"--import", "/nonexistent/x.csv", "--currency", "USD"} << 2
        << "Файла «/nonexistent/x.csv» нет";
    // /dev/zero never ends, so it has to be refused for what it is before its contents are read; a
    // program that tried to read it all would keep run() waiting until its limit.
    QTest::newRow("import of a device")
        << QStringList{"--import", "/dev/zero", "--currency", "USD"} << 2 << "не обычный файл";
    QTest::newRow("period without end")
        << QStringList{"--history", "USD", "--from", "01.05.2021"} << 2 << "--to";
    QTest::newRow("period reversed") << QStringList{"--history",  "USD",  "--from",
                                                    "2021-05-02", "--to", "2021-05-01"}
                                     << 2 << "раньше";
    QTest::newRow("unknown format") << QStringList{"--history", "USD",        "--from",   "01.05.2021",
                                                   "--to",      "02.05.2021", "--format", "xml"}
                                    << 2 << "«xml»";
    // The period is quoted and the service answers in this row, so the folder alone can be the
    // cause of failure, and the status is 2, not 3.
    QTest::newRow("output into a missing folder")
        << QStringList{"--history", "USD",        "--from",   "20.05.2021",
                       "--to",      "22.05.2021", "--output", "/nonexistent/x.csv"}
        << 2 << "x.csv";
    QTest::newRow("no rate in the archive, offline")
        << QStringList{"--rate", "USD", "--offline"} << 3 << "USD";
    QTest::newRow("service unreachable")
        << QStringList{"--rate", "USD", "--date", "22.05.2021"} << 3 << "USD";
    QTest::newRow("history, service unreachable")
        << QStringList{"--history", "EUR", "--from", "20.05.2021", "--to", "22.05.2021", "--format", "ledger"}
        << 3 << "EUR";
    // Here the service does answer, but the table holds nothing for January 2000: a period without
    // quotations ends with the same status as an unreachable service.
    QTest::newRow("service without the period")
        << QStringList{"--history", "USD", "--from", "01.01.2000", "--to", "05.01.2000"} << 3 << "USD";
}

void TestScriptRun::badRequests()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    // The service is asked only where a test names it: an unreachable one elsewhere.
    const bool serviceUp =
        QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("output into a missing folder") ||
        QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("service without the period");
    // The choice hangs on the row names compared above. Renaming one of these two rows in the data
    // function without changing it here would quietly point the row at the unreachable address.
    QCOMPARE(run(arguments, serviceUp ? service.url() : QStringLiteral("http://127.0.0.1:9")), exitCode);
    QCOMPARE(m_output, QByteArray());
    const QString errors = QString::fromLocal8Bit(m_errors);
    // Together the three conditions mean one complete line: it starts with the program's name, and
    // its only line end is its last character.
    QVERIFY2(errors.startsWith(QLatin1String("kovrida: ")) && errors.count(u'\n') == 1 &&
                 errors.endsWith(u'\n'),
             qPrintable(errors));
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

// The arguments are switches for the local rates service, not for the program, which is asked the
// same question in all the rows. {host} stands for the address with its port, known only once the
// service runs.
void TestScriptRun::lineNamedOnStderr_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("secure"); // https with the test's certificate
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("message"); // empty: the rate comes

    QTest::newRow("https") << QStringList{} << true << true << QString();
    QTest::newRow("compressed unasked") << QStringList{"--gzip"} << false << false << QString();
    // The same kind of certificate as in the "https" row; the one difference is that the program
    // is not given the bundle that vouches for it.
    QTest::newRow("untrusted certificate")
        << QStringList{} << true << false
        << "сертификат сервера {host} не заслуживает доверия, ответ не принят";
    QTest::newRow("403") << QStringList{"--mode", "status403"} << false << false
                         << "сервер {host} отказал в доступе (код 403): запрос остановила защита сервиса";
    QTest::newRow("429") << QStringList{"--mode", "status429", "--retry-after", "30"} << false << false
                         << "сервер {host} отказал: слишком много запросов (код 429), следующий запрос — не "
                            "раньше чем через 30 с";
    QTest::newRow("over 32 MB") << QStringList{"--mode", "huge"} << false << false
                                << "ответ сервера {host} больше 32 МБ, документ курсов не бывает так велик";
    // The text stops before the port of the redirect's target, which the row cannot know; the
    // comparison is with the beginning of the line only.
    QTest::newRow("redirect down to http") << QStringList{"--mode", "redirect-down"} << true << true
                                           << "сервер {host} перенаправил запрос на «http://127.0.0.1:";
}

void TestScriptRun::lineNamedOnStderr()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, secure);
    QFETCH(bool, trusted);
    QFETCH(QString, message);
    // Made before the service, and so destroyed after it: the service's arguments and the bundle's
    // path are both drawn from it and must stay good for the whole run.
    const TestCertificate certificate;
    QVERIFY2(certificate.isValid(), qPrintable(certificate.errorString()));
    RatesService service(mayRates(), secure ? arguments + certificate.serviceArguments() : arguments);
    QVERIFY(service.isRunning());
    if (trusted)
        m_caBundle = certificate.caBundle();
    const int exitCode = run({"--rate", "USD", "--date", "22.05.2021"}, service.url());
    const QString errors = QString::fromUtf8(m_errors);
    // The rows that expect a rate are held to silence on standard error as well, so a warning
    // beside a correct rate fails them.
    if (message.isEmpty()) {
        QCOMPARE(exitCode, 0);
        QCOMPARE(errors, QString());
        QCOMPARE(m_output, QByteArray("USD 73.5803 2021-05-22\n"));
        return;
    }
    QCOMPARE(exitCode, 3);
    QCOMPARE(m_output, QByteArray());
    const QString expected =
        QStringLiteral("kovrida: нет курса USD на 22.05.2021: ") +
        message.replace(QLatin1String("{host}"), QStringLiteral("127.0.0.1:%1").arg(service.port()));
    QVERIFY2(errors.startsWith(expected) && errors.count(u'\n') == 1, qPrintable(errors));
}

void TestScriptRun::unreadableAnswerNamedOnStderr_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // standard error, whole

    // Both rows end in the same reason. For a rate it follows the code and date asked for; for a
    // history it stands directly after the program's name.
    const QString reason = QStringLiteral("«31.02.2007» не является правильной датой.");
    QTest::newRow("rate") << QStringList{"--rate", "USD", "--date", "05.01.2000"}
                          << "kovrida: нет курса USD на 05.01.2000: " + reason + "\n";
    QTest::newRow("history") << QStringList{"--history", "USD", "--from", "01.01.2000", "--to", "05.01.2000"}
                             << "kovrida: " + reason + "\n";
}

// A dynamic document whose record date is not a date: the line says so, the status is 3.
void TestScriptRun::unreadableAnswerNamedOnStderr()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    RatesService service(mayRates(), {QStringLiteral("--mode"), QStringLiteral("baddate")});
    QVERIFY(service.isRunning());
    QCOMPARE(run(arguments, service.url()), 3);
    QCOMPARE(m_output, QByteArray());
    QCOMPARE(QString::fromUtf8(m_errors), expected);
}

void TestScriptRun::historyReadByItsPeers()
{
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    // The period is a day wider at each end than the days quoted, and its ends are written in
    // different forms. Days without a quotation must be left out of the result, not filled in from
    // a neighbouring day.
    const QStringList period{"--history", "usd", "--from", "2021-05-19", "--to", "23.05.2021"};

    const QString csvFile = m_sandbox->filePath(QStringLiteral("usd.csv"));
    // This run has to come first: it is the only one here that reaches the service, and it stores
    // the three days on which the offline runs below depend.
    QCOMPARE(run(period + QStringList{"--output", csvFile}, service.url()), 0);
    QCOMPARE(m_output + m_errors, QByteArray());
    // The rate passes through float(), so the value is compared and not its spelling: 73.4520 in
    // the file would print as 73.452 too.
    QCOMPARE(readWith(QStringLiteral("/usr/bin/python3"),
                      {"-c",
                       "import csv, sys\n"
                       "for row in csv.DictReader(open(sys.argv[1], newline='')):\n"
                       "    print(row['date'], row['code'], float(row['rate']))\n",
                       csvFile}),
             QStringLiteral("2021-05-20 USD 73.6193\n2021-05-21 USD 73.452\n2021-05-22 USD 73.5803\n"));
    // The days fetched for the history are in the archive now.
    QCOMPARE(archiveRecords(),
             (QStringList{"840 2021-05-20 73.6193", "840 2021-05-21 73.452", "840 2021-05-22 73.5803"}));

    // The others from the archive alone, as the service went away.
    QCOMPARE(run(period + QStringList{"--format", "json", "--offline"}), 0);
    const QString jsonFile = m_sandbox->filePath(QStringLiteral("usd.json"));
    QFile json(jsonFile);
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(m_output);
    json.close();
    QCOMPARE(
        readWith(QStringLiteral("/usr/bin/python3"), {"-c",
                                                      "import json, sys\n"
                                                      "for row in json.load(open(sys.argv[1])):\n"
                                                      "    print(row['date'], row['code'], row['rate'])\n",
                                                      jsonFile}),
        QStringLiteral("2021-05-20 USD 73.6193\n2021-05-21 USD 73.452\n2021-05-22 USD 73.5803\n"));

    const QString ledgerFile = m_sandbox->filePath(QStringLiteral("usd.journal"));
    // The format's name in capitals is taken like the one in small letters.
    QCOMPARE(run(period + QStringList{"--format", "LEDGER", "--offline", "--output", ledgerFile}), 0);
    QCOMPARE(
        readWith(QStringLiteral("hledger"), {"-f", ledgerFile, "prices"}),
        QStringLiteral(
            "P 2021-05-20 USD 73.6193 RUB\nP 2021-05-21 USD 73.452 RUB\nP 2021-05-22 USD 73.5803 RUB\n"));

    // "-" is standard output.
    QCOMPARE(run(period + QStringList{"--format", "beancount", "--offline", "--output", "-"}), 0);
    QCOMPARE(m_output, QByteArray("2021-05-20 price USD 73.6193 RUB\n2021-05-21 price USD 73.452 RUB\n"
                                  "2021-05-22 price USD 73.5803 RUB\n"));
    const QString beancountFile = m_sandbox->filePath(QStringLiteral("usd.beancount"));
    QCOMPARE(run(period + QStringList{"--format", "beancount", "--offline", "--output", beancountFile}), 0);
    // bean-check prints nothing about a sound file. A complaint with a non-zero exit comes back
    // from readWith() as "failed: ", so the empty string is a real pass.
    QCOMPARE(readWith(QStringLiteral("bean-check"), {beancountFile}), QString());
    // The loader's count of errors is printed first and must be 0; the price entries then show
    // that the lines were understood as prices and not passed over.
    QCOMPARE(readWith(QStringLiteral("/usr/bin/python3"),
                      {"-c",
                       "import sys\n"
                       "from beancount import loader\n"
                       "from beancount.core import data\n"
                       "entries, errors, _ = loader.load_file(sys.argv[1])\n"
                       "print(len(errors))\n"
                       "for e in entries:\n"
                       "    if isinstance(e, data.Price):\n"
                       "        print(e.date, e.currency, e.amount.number, e.amount.currency)\n",
                       beancountFile}),
             QStringLiteral(
                 "0\n2021-05-20 USD 73.6193 RUB\n2021-05-21 USD 73.452 RUB\n2021-05-22 USD 73.5803 RUB\n"));
}

void TestScriptRun::sameFigureFromTheServiceAndTheArchive_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("serviceId");
    QTest::addColumn<QString>("nominal");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    // Per unit, 22,6183 / 10 is 2.2618300000000002 as a double and 103,252 / 10 is 10.325199999999999.
    QTest::newRow("ten lira") << "TRY"
                              << "R01700J"
                              << "10"
                              << "22,6183"
                              << "2.26183";
    QTest::newRow("ten hryvnias") << "UAH"
                                  << "R01720"
                                  << "10"
                                  << "103,2520"
                                  << "10.3252";
    QTest::newRow("one dollar") << "USD"
                                << "R01235"
                                << "1"
                                << "73,5803"
                                << "73.5803";
}

// One quotation is followed along four ways: a day and a period from the service, then a day and a
// period from the archive. All must show the same digits, so a remainder of the division that
// appears on only one way is caught.
void TestScriptRun::sameFigureFromTheServiceAndTheArchive()
{
    QFETCH(QString, code);
    QFETCH(QString, serviceId);
    QFETCH(QString, nominal);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    const QJsonArray quotation{nominal, value};
    RatesService service(QJsonObject{{"21.05.2021", QJsonObject{{serviceId, quotation}}},
                                     {"22.05.2021", QJsonObject{{serviceId, quotation}}}});
    QVERIFY(service.isRunning());
    const QByteArray line = (code + u' ' + shown + QStringLiteral(" 2021-05-22\n")).toUtf8();
    // arg() fills every occurrence of a marker, so code and figure appear in both lines; the same
    // quotation was published for both days.
    const QByteArray csv =
        QStringLiteral("date,code,rate\n2021-05-21,%1,%2\n2021-05-22,%1,%2\n").arg(code, shown).toUtf8();
    const QStringList rate{"--rate", code, "--date", "22.05.2021"};
    const QStringList history{"--history", code, "--from", "21.05.2021", "--to", "22.05.2021"};

    // Straight from the service: one day through the daily lookup, a period in one request.
    QCOMPARE(run(rate, service.url()), 0);
    QCOMPARE(m_output, line);
    // The day just fetched must not answer for the period, so the archive goes, and its index with
    // it, lest the old index be found beside a new archive.
    QVERIFY(QFile::remove(archive()));
    QVERIFY(QFile::remove(m_sandbox->filePath(QStringLiteral("bin/VALUTA.CDX"))));
    QCOMPARE(run(history, service.url()), 0);
    QCOMPARE(m_output, csv);
    // And back from the archive.
    QCOMPARE(run(rate + QStringList{"--offline"}), 0);
    QCOMPARE(m_output, line);
    QCOMPARE(run(history + QStringList{"--offline", "--format", "json"}), 0);
    // The figure must follow the colon directly and end its line. That rules out quotation marks
    // around it as well as a longer tail such as 2.2618300000000002.
    QVERIFY2(m_output.contains(": " + shown.toUtf8() + '\n'), m_output.constData());
}

// "published" tells whether the service already has the rates of the 22nd. An empty message stands
// for silence on standard error, and the words for the days are tried in both small and capital
// letters.
void TestScriptRun::todayAndTomorrow_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("message");
    // Friday 21 May 2021 at noon; Saturday's rates are there once the bank has set them.
    QTest::newRow("tomorrow, set") << true << "tomorrow" << 0 << QByteArray("USD 73.5803 2021-05-22\n") << "";
    QTest::newRow("tomorrow, not yet set")
        << false << "TOMORROW" << 3 << QByteArray()
        << "курс USD на 22.05.2021 ещё не опубликован (последний — на 21.05.2021)";
    QTest::newRow("today") << false << "today" << 0 << QByteArray("USD 73.452 2021-05-21\n") << "";
    QTest::newRow("after tomorrow") << true << "23.05.2021" << 3 << QByteArray()
                                    << "курсов на 23.05.2021 ещё нет";
}

void TestScriptRun::todayAndTomorrow()
{
    // Asked before anything else, because with m_today set run() starts the program through
    // faketime.
    KOVRIDA_NEEDS_FAKETIME();
    QFETCH(bool, published);
    QFETCH(QString, date);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QString, message);
    QJsonObject rates = mayRates();
    if (!published)
        rates.remove(QStringLiteral("22.05.2021"));
    RatesService service(rates);
    QVERIFY(service.isRunning());
    // The day on which the rows rest: "today" becomes 21 May and "tomorrow" 22 May, while the 23rd
    // is the first day beyond reach.
    m_today = QStringLiteral("2021-05-21");
    QCOMPARE(run({"--rate", "USD", "--date", date}, service.url()), exitCode);
    QCOMPARE(m_output, output);
    QVERIFY2(QString::fromLocal8Bit(m_errors).contains(message), m_errors.constData());
    // Any text contains an empty message, so the check above says nothing in the rows that
    // succeed. This one does: standard error must be empty exactly when no message is expected.
    QCOMPARE(m_errors.isEmpty(), message.isEmpty());
    // A day after tomorrow is refused by the calendar alone. This must be looked at before the
    // runs below, whose requests would be added to the log.
    if (date == QLatin1String("23.05.2021"))
        QCOMPARE(service.requests(), QStringList());

    // The same day as a period holds the quotation published for it, or none.
    if (date != QLatin1String("23.05.2021")) {
        QCOMPARE(run({"--history", "USD", "--from", date, "--to", date}, service.url()), exitCode);
        // The expected CSV is built from the line of the first run: "USD 73.5803 2021-05-22"
        // splits into code, rate and date, which gives the row "2021-05-22,USD,73.5803".
        const QList<QByteArray> parts = output.trimmed().split(' ');
        QCOMPARE(m_output, output.isEmpty()
                               ? QByteArray()
                               : "date,code,rate\n" + parts.value(2) + ",USD," + parts.value(1) + '\n');
    }

    // A period that ends after tomorrow has no rates there yet.
    QCOMPARE(run({"--history", "USD", "--from", "today", "--to", "2021-05-24"}, service.url()), 3);
    QVERIFY2(m_errors.contains("24.05.2021"), m_errors.constData());
    QCOMPARE(m_output, QByteArray());
}

// A leading "@" stands for the sandbox's folder, whose path is not known until the row runs. The
// message is a fragment that the refusal must contain.
void TestScriptRun::outputNeverReplacesWhatItShouldNot_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    // Names relative to the program's folder, where the script runs.
    QTest::newRow("the archive by its name") << "Valuta.DBF"
                                             << "Valuta.DBF";
    QTest::newRow("the archive by its full name") << "@/bin/Valuta.DBF"
                                                  << "Valuta.DBF";
    QTest::newRow("the archive by a winding name") << "../bin/./Valuta.DBF"
                                                   << "Valuta.DBF";
    // Here and in the next row the name gives no hint of the archive or of its folder, so a
    // comparison of names as typed would let them through.
    QTest::newRow("the archive through a link") << "@/link.csv"
                                                << "Valuta.DBF";
    QTest::newRow("the archive through a linked folder") << "@/linked/Valuta.DBF"
                                                         << "Valuta.DBF";
    QTest::newRow("the index") << "VALUTA.CDX"
                               << "VALUTA.CDX";
    QTest::newRow("the settings") << "@/config/Kervalon/Kovrida.reg"
                                  << "Kovrida.reg";
    QTest::newRow("the kept currency list") << "@/config/Kervalon/ServiceCurrencies.txt"
                                            << "ServiceCurrencies.txt";
    QTest::newRow("empty name") << ""
                                << "--output";
    QTest::newRow("a folder") << "@/home"
                              << "папка";
    QTest::newRow("a named pipe") << "@/pipe"
                                  << "канал";
    QTest::newRow("a device") << "/dev/null"
                              << "устройство";
    QTest::newRow("a missing folder") << "/nonexistent/x.csv"
                                      << "/nonexistent";
}

void TestScriptRun::outputNeverReplacesWhatItShouldNot()
{
    QFETCH(QString, output);
    QFETCH(QString, message);
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    // Makes the archive and its index, so that there is something to lose before the refusals are
    // tried.
    QCOMPARE(run({"--rate", "USD", "--date", "22.05.2021"}, service.url()), 0);
    // mkpath() and not mkdir(), because the run above may have made this folder already, and
    // mkdir() would then report failure.
    QVERIFY(QDir(m_sandbox->path()).mkpath(QStringLiteral("config/Kervalon")));
    const QString root = m_sandbox->path();
    for (const char* name : {"config/Kervalon/Kovrida.reg", "config/Kervalon/ServiceCurrencies.txt"}) {
        QFile file(m_sandbox->filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
    }
    QVERIFY(QFile::link(archive(), m_sandbox->filePath(QStringLiteral("link.csv"))));
    QVERIFY(QFile::link(m_sandbox->filePath(QStringLiteral("bin")),
                        m_sandbox->filePath(QStringLiteral("linked"))));
    // With no reader at its other end, opening a pipe for writing waits without end. It therefore
    // has to be recognised before it is opened, or the run would end as -1 at the time limit.
    QCOMPARE(::mkfifo(QFile::encodeName(m_sandbox->filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    // Joins the bytes of the four files and the link's target, so one comparison shows a file
    // rewritten or deleted and also a link replaced by a plain file, whose target is empty.
    const auto kept = [&] {
        QByteArray bytes;
        for (const char* name : {"bin/Valuta.DBF", "bin/VALUTA.CDX", "config/Kervalon/Kovrida.reg",
                                 "config/Kervalon/ServiceCurrencies.txt"}) {
            QFile file(m_sandbox->filePath(QString::fromLatin1(name)));
            bytes += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
        }
        return bytes + QFileInfo(m_sandbox->filePath(QStringLiteral("link.csv"))).symLinkTarget().toUtf8();
    };
    const QByteArray before = kept();
    service.resetRequests();

    m_workingDirectory = m_sandbox->filePath(QStringLiteral("bin"));
    // Only the "@" is cut off and the slash after it stays, so "@/link.csv" becomes the root
    // followed by "/link.csv".
    const QString name = output.startsWith(u'@') ? root + output.mid(1) : output;
    // The request is otherwise good and the service is running; status 2 together with the empty
    // log below shows that the output's name is judged before any rate is fetched.
    QCOMPARE(run({"--history", "USD", "--from", "20.05.2021", "--to", "22.05.2021", "--output", name},
                 service.url()),
             2);
    QCOMPARE(m_output, QByteArray());
    const QString errors = QString::fromLocal8Bit(m_errors);
    QVERIFY2(errors.count(u'\n') == 1 && errors.contains(message), qPrintable(errors));
    QCOMPARE(kept(), before);
    QCOMPARE(service.requests(), QStringList());
    struct stat pipe;
    // lstat() describes the entry itself without opening it, which on a pipe could block.
    QCOMPARE(::lstat(QFile::encodeName(m_sandbox->filePath(QStringLiteral("pipe"))).constData(), &pipe), 0);
    QVERIFY(S_ISFIFO(pipe.st_mode));
    QVERIFY(QDir(m_sandbox->filePath(QStringLiteral("home"))).isEmpty());
}

// Changes the owner of everything now in the sandbox, so what the user is to own must exist before
// the call. From then on run() starts the program as that user. The last step lets others pass
// through the top folder without listing it (0711), which a second user needs to reach a folder
// inside.
bool TestScriptRun::giveSandboxTo(uid_t user)
{
    QProcess chown;
    chown.start(QStringLiteral("chown"),
                {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(user), m_sandbox->path()});
    if (!chown.waitForFinished() || chown.exitCode() != 0)
        return false;
    m_user = int(user);
    return QFile::setPermissions(m_sandbox->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ExeGroup | QFile::ExeOther);
}

// Unlike run(), it leaves m_user, the sandbox's environment and the saved streams alone, so a test
// can act as a second user between two runs of the program. A crash, a failed start or a timeout
// gives -1.
int TestScriptRun::runAs(uid_t user, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("setpriv"),
                  QStringList{QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                              QStringLiteral("--clear-groups"), program} +
                      arguments);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit ? process.exitCode()
                                                                                     : -1;
}

// With "fileOfAnother" set the planted name is a plain file and "linkByTheUser" plays no part;
// otherwise the name is a link to the user's own file, made by one user or the other.
void TestScriptRun::sharedFolderLinksAndFiles_data()
{
    QTest::addColumn<bool>("linkByTheUser");
    QTest::addColumn<bool>("fileOfAnother");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("another user's link to the user's file")
        << false << false << 2 << "ссылка другого пользователя";
    QTest::newRow("another user's file") << false << true << 2 << "принадлежит другому пользователю";
    QTest::newRow("the user's own link") << true << false << 0 << "";
}

void TestScriptRun::sharedFolderLinksAndFiles()
{
    QFETCH(bool, linkByTheUser);
    QFETCH(bool, fileOfAnother);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Changing owners and starting processes under other users are reserved to root, so without it
    // the rows are skipped and do not fail.
    if (getuid() != 0)
        QSKIP("two users of their own need root");
    // What matters is that the two numbers differ and that neither is root's.
    const uid_t user = 64101;
    const uid_t other = 64102;
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    // The user's precious file, and a folder like /tmp that every user writes.
    const QString precious = m_sandbox->filePath(QStringLiteral("home/precious.txt"));
    {
        QFile file(precious);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own\n");
    }
    const QString shared = m_sandbox->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    // Comes after the file and the folder are made, since only what exists by now changes hands;
    // left to root, they would belong to neither of the two users.
    QVERIFY(giveSandboxTo(user));
    // 01777 lets every user create entries, while the sticky bit keeps others from removing or
    // renaming them. chmod() is used because the mode given by mkdir() is narrowed by the umask.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString planted = shared + QStringLiteral("/rates.csv");
    // The shell gets the path as $0, the first argument after the command text, so it need not be
    // quoted into the script.
    if (fileOfAnother)
        QCOMPARE(runAs(other, QStringLiteral("/bin/sh"), {"-c", "echo theirs > \"$0\"", planted}), 0);
    else
        QCOMPARE(runAs(linkByTheUser ? user : other, QStringLiteral("/bin/ln"), {"-s", precious, planted}),
                 0);
    // Follows links, so for a planted link it returns the bytes of the user's own file. The test
    // reads as root, and so ownership does not stand in its way.
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    const QByteArray plantedBefore = bytesOf(planted);

    QCOMPARE(run({"--history", "USD", "--from", "20.05.2021", "--to", "22.05.2021", "--output", planted},
                 service.url()),
             exitCode);
    QVERIFY2(QString::fromLocal8Bit(m_errors).contains(message), m_errors.constData());
    if (exitCode == 0) {
        // Through the user's own link into the user's own file.
        QVERIFY(bytesOf(precious).startsWith("date,code,rate\n"));
        // The history was written through the link: the link is still there and its target has the
        // new contents.
        QVERIFY(QFileInfo(planted).isSymLink());
    } else {
        QCOMPARE(bytesOf(precious), QByteArray("the user's own\n"));
        QCOMPARE(bytesOf(planted), plantedBefore);
        struct stat planter;
        // lstat() looks at the planted entry and not at what it points to. The other user as its
        // owner shows that it was not removed and made anew by the program.
        QCOMPARE(::lstat(QFile::encodeName(planted).constData(), &planter), 0);
        QCOMPARE(planter.st_uid, other);
    }
}

// The records are the whole archive after the import, so a row also shows what must not have been
// added. An empty message means a silent success.
void TestScriptRun::importFromAFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("records");
    // The archive holds the dollar's 73,6193 of 20 May before each.
    QTest::newRow("the history's own csv")
        << QByteArray("date,code,rate\n2021-05-20,USD,73.6193\n2021-05-21,USD,73.452\n")
        << QStringList{"--currency", "usd"} << 0 << ""
        << QStringList{"840 2021-05-20 73.6193", "840 2021-05-21 73.452"};
    // The page's export, as a spreadsheet saves it again on Windows.
    const QByteArray windows1251("\xC4\xE0\xF2\xE0,\xCA\xF3\xF0\xF1\r\n20.05.2021,\"74,0000 \xF0.\"\r\n"
                                 "21.05.2021,\"73,4520 \xF0.\"\r\n");
    // The fields are parted by commas and the prices contain one, hence the quotation marks. For
    // 20 May the file's 74 differs from the 73.6193 held, which stays; the 21st is new and goes
    // in. The status is 3 although a part was stored.
    QTest::newRow("a differing rate is kept")
        << windows1251 << QStringList{"--currency", "USD"} << 3 << "отличаются от курсов"
        << QStringList{"840 2021-05-20 73.6193", "840 2021-05-21 73.452"};
    // The same bytes with --replace: the differing day is overwritten, and the reader shows the
    // whole number as "74.0".
    QTest::newRow("a differing rate replaced when asked")
        << windows1251 << QStringList{"--currency", "USD", "--replace"} << 0 << ""
        << QStringList{"840 2021-05-20 74.0", "840 2021-05-21 73.452"};
    // The first line is good and is stored although the next two are not; the message counts lines
    // from 1, so the script's owner can find them.
    QTest::newRow("bad lines by number")
        << QByteArray("2021-05-21;73,452\nкурс\n2021-05-22;abc\n") << QStringList{"--currency", "USD"} << 3
        << "строки 2, 3" << QStringList{"840 2021-05-20 73.6193", "840 2021-05-21 73.452"};
    // The file states its own currency, and it is not the one asked for. Nothing is stored, unlike
    // in the row with bad lines, because the request as a whole is wrong.
    QTest::newRow("another currency's history")
        << QByteArray("date,code,rate\n2021-05-21,EUR,89.664\n") << QStringList{"--currency", "USD"} << 2
        << "EUR" << QStringList{"840 2021-05-20 73.6193"};
    QTest::newRow("no rate in the file") << QByteArray("Дата,Курс\n") << QStringList{"--currency", "USD"} << 2
                                         << "нет ни одной строки" << QStringList{"840 2021-05-20 73.6193"};
    QTest::newRow("without a currency") << QByteArray("2021-05-21;73,452\n") << QStringList{} << 2
                                        << "--currency" << QStringList{"840 2021-05-20 73.6193"};
}

void TestScriptRun::importFromAFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QStringList, records);
    const QString seed = m_sandbox->filePath(QStringLiteral("seed.csv"));
    const QString rates = m_sandbox->filePath(QStringLiteral("rates.csv"));
    // Each file is closed at the end of its turn in the loop, so both are complete on disk before
    // the program reads them.
    for (const auto& [name, content] :
         {std::pair{seed, QByteArray("20.05.2021;73,6193\n")}, std::pair{rates, bytes}}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The starting record is made by an import too, so this test needs no rates service at all.
    QCOMPARE(run({"--import", seed, "--currency", "USD"}), 0);
    QCOMPARE(m_output + m_errors, QByteArray());

    QCOMPARE(run(QStringList{"--import", rates} + options), exitCode);
    QCOMPARE(m_output, QByteArray());
    const QString errors = QString::fromLocal8Bit(m_errors);
    // Rows with a message allow exactly one line and the others none; an import that succeeds says
    // nothing.
    QVERIFY2(errors.contains(message) && errors.count(u'\n') == (message.isEmpty() ? 0 : 1),
             qPrintable(errors));
    QCOMPARE(archiveRecords(), records);
}

void TestScriptRun::readsBesideTheDesktopCopy()
{
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    // Only the currency asked for is stored: the day's document quotes the euro too, but the
    // checks below count on the archive not having it.
    QCOMPARE(run({"--rate", "USD", "--date", "21.05.2021"}, service.url()), 0);

    // The desktop copy holds the archive for writing for as long as it runs.
    QProcess desktop;
    QProcessEnvironment env = environment(service.url());
    // The desktop copy is the same program started without arguments. It needs a platform that
    // draws nowhere, as the sandbox has no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    desktop.setProcessEnvironment(env);
    desktop.start(m_program, QStringList{});
    QVERIFY(desktop.waitForStarted());
    // Tries for an exclusive lock without waiting; a refusal means that another process holds one.
    // A lock obtained by this probe goes again when the descriptor is closed.
    const auto archiveLocked = [this] {
        const int fd = ::open(QFile::encodeName(archive()).constData(), O_RDONLY | O_CLOEXEC);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        return locked;
    };
    // A started process has not yet opened its archive. Without this wait the runs below could
    // come before the lock and find the archive free.
    QTRY_VERIFY_WITH_TIMEOUT(archiveLocked(), 30000);
    const auto archiveFiles = [this] {
        QByteArray bytes;
        for (const char* name : {"bin/Valuta.DBF", "bin/VALUTA.CDX"}) {
            QFile file(m_sandbox->filePath(QString::fromLatin1(name)));
            bytes += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
        }
        return bytes;
    };
    const QByteArray before = archiveFiles();
    service.resetRequests();

    // What the archive holds comes at once; what only the service has is not fetched, since it
    // could not be stored, and the exit status says why.
    QCOMPARE(run({"--rate", "USD", "--date", "21.05.2021"}, service.url()), 0);
    QCOMPARE(m_output, QByteArray("USD 73.452 2021-05-21\n"));
    // The dollar is printed although the euro cannot be had, and the status is 1, not 3: the rate
    // may well exist, but the archive is held by the other copy.
    QCOMPARE(run({"--rate", "USD,EUR", "--date", "21.05.2021"}, service.url()), 1);
    QCOMPARE(m_output, QByteArray("USD 73.452 2021-05-21\n"));
    QVERIFY2(m_errors.count('\n') == 1 && m_errors.contains("EUR"), m_errors.constData());
    // With --offline the service is out of the question by the user's own wish, so the rate is
    // simply not there and the status is 3.
    QCOMPARE(run({"--rate", "EUR", "--date", "21.05.2021", "--offline"}, service.url()), 3);
    // A history the archive lacks, and an import, say why they end with 1.
    QCOMPARE(run({"--history", "EUR", "--from", "20.05.2021", "--to", "21.05.2021"}, service.url()), 1);
    QVERIFY2(m_errors.count('\n') == 1 &&
                 QString::fromLocal8Bit(m_errors).contains(QStringLiteral("другая копия")),
             m_errors.constData());
    const QString rates = m_sandbox->filePath(QStringLiteral("rates.csv"));
    QFile ratesFile(rates);
    QVERIFY(ratesFile.open(QIODevice::WriteOnly));
    ratesFile.write("2021-05-20;89,5\n");
    ratesFile.close();
    QCOMPARE(run({"--import", rates, "--currency", "EUR"}), 1);
    QVERIFY2(QString::fromLocal8Bit(m_errors).contains(QStringLiteral("другая копия")), m_errors.constData());
    // The desktop copy was given the same service address, so the empty log covers its requests as
    // well as those of the runs above.
    QCOMPARE(service.requests(), QStringList());
    QCOMPARE(archiveFiles(), before);

    // The desktop copy does not end by itself, and it must be gone before cleanup() deletes the
    // folder it runs from. When a check above fails first, the QProcess destructor does the same.
    desktop.kill();
    desktop.waitForFinished();
}

void TestScriptRun::helpListsExitStatuses()
{
    QCOMPARE(run({"--help"}), 0);
    const QString help = QString::fromLocal8Bit(m_output);
    // The spaces around the digits tie them to the list of exit statuses; a bare "1" could be
    // found anywhere in the text. On failure the fragment that is absent is reported.
    for (const char* line :
         {"--rate", "--history", "--format", "--output", "--offline", "--import", "--currency", "--replace",
          "beancount", "tomorrow", "  0  ", "  1  ", "  2  ", "  3  "})
        QVERIFY2(help.contains(QLatin1String(line)), line);
    // Asking for help must leave no trace, not even an empty archive beside the program.
    QVERIFY(!QFileInfo::exists(archive()));
}

// The test itself needs no graphical application object; the programs it starts have their own.
// The include below is needed because the class with Q_OBJECT is defined in a source file, not in
// a header.
QTEST_GUILESS_MAIN(TestScriptRun)
#include "tst_scriptrun.moc"
