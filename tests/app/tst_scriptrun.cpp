#include "RatesService.h"
#include "TestCertificate.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Runs the built program as a script does, in a sandbox with the archive beside a copy of the
// program, no display, and the local rates service; real readers take what it prints.
class TestScriptRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ratesPerCurrency();
    void currencyOfTheServiceListByItsCode();
    void badRequests_data();
    void badRequests();
    void lineNamedOnStderr_data();
    void lineNamedOnStderr();
    void historyReadByItsPeers();
    void readsBesideTheDesktopCopy();
    void helpListsExitStatuses();

private:
    QProcessEnvironment environment(const QString& serviceUrl) const;
    int run(const QStringList& arguments, const QString& serviceUrl = QStringLiteral("http://127.0.0.1:9"));
    QString archive() const { return m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF")); }
    QStringList archiveRecords() const;
    static QString readWith(const QString& program, const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> m_sandbox;
    QString m_program;
    QByteArray m_output;
    QByteArray m_errors;
    QString m_caBundle; // the authorities the program trusts in place of the system's
};

namespace {

// Quotations of Friday 21 and Saturday 22 May 2021; the Danish krone is quoted per ten.
QJsonObject mayRates()
{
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

void TestScriptRun::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    for (const char* dir : {"runtime", "config", "tmp", "home", "bin"})
        QVERIFY(QDir(m_sandbox->path()).mkdir(QString::fromLatin1(dir)));
    QFile::setPermissions(m_sandbox->filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_program = m_sandbox->filePath(QStringLiteral("bin/kovrida"));
    QVERIFY(QFile::copy(TestPaths::program(), m_program));
}

void TestScriptRun::cleanup()
{
    m_caBundle.clear();
    m_sandbox.reset();
}

QProcessEnvironment TestScriptRun::environment(const QString& serviceUrl) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_sandbox->filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), m_sandbox->filePath(QStringLiteral("home")));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_sandbox->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), m_sandbox->filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("KOVRIDA_RATES_URL"), serviceUrl);
    if (m_caBundle.isEmpty())
        env.remove(QStringLiteral("KOVRIDA_TEST_CA_BUNDLE"));
    else
        env.insert(QStringLiteral("KOVRIDA_TEST_CA_BUNDLE"), m_caBundle);
    env.remove(QStringLiteral("http_proxy"));
    env.remove(QStringLiteral("https_proxy"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

int TestScriptRun::run(const QStringList& arguments, const QString& serviceUrl)
{
    QProcess process;
    process.setProcessEnvironment(environment(serviceUrl));
    process.start(m_program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    m_output = process.readAllStandardOutput();
    m_errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString TestScriptRun::readWith(const QString& program, const QStringList& arguments)
{
    QProcess reader;
    reader.start(program, arguments);
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(reader.readAllStandardError());
    return QString::fromUtf8(reader.readAllStandardOutput());
}

QStringList TestScriptRun::archiveRecords() const
{
    QStringList records = readWith(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sys, dbfread\n"
                                                   "for r in dbfread.DBF(sys.argv[1]):\n"
                                                   "    print(int(r['VALUTAID']), r['CURSDATE'].isoformat(), "
                                                   "repr(r['CURS']))\n"),
                                    archive()})
                              .split(u'\n', Qt::SkipEmptyParts);
    records.sort();
    return records;
}

void TestScriptRun::ratesPerCurrency()
{
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    QCOMPARE(run({"--rate", "usd,Eur,DKK", "--date", "22.05.2021"}, service.url()), 0);
    QCOMPARE(m_errors, QByteArray());
    QCOMPARE(m_output, QByteArray("USD 73.5803 2021-05-22\nEUR 89.702 2021-05-22\nDKK 12.055 2021-05-22\n"));
    // What was fetched is in the archive, which answers the next question without the service.
    QCOMPARE(archiveRecords(),
             (QStringList{"208 2021-05-22 12.055", "840 2021-05-22 73.5803", "978 2021-05-22 89.702"}));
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
    kept.write(QStringLiteral("fetched\t2021-05-22\n"
                              "R01665A\tR01665\t968\tSRD\t1\t2021-05-01\tСуринамский доллар\n")
                   .toUtf8());
    kept.close();
    QJsonObject rates = mayRates();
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

void TestScriptRun::badRequests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown code") << QStringList{"--rate", "USD,XYZ"} << 2 << "«XYZ»";
    QTest::newRow("rouble") << QStringList{"--rate", "RUB"} << 2 << "«RUB»";
    QTest::newRow("bad date") << QStringList{"--rate", "USD", "--date", "31.02.2021"} << 2 << "«31.02.2021»";
    QTest::newRow("no request") << QStringList{"--offline"} << 2 << "--rate";
    QTest::newRow("both requests") << QStringList{"--rate", "USD", "--history", "EUR"} << 2 << "--history";
    // In Russian, not the option parser's English.
    QTest::newRow("unknown option") << QStringList{"--rates", "USD"} << 2 << "неизвестный ключ «--rates»";
    QTest::newRow("value missing") << QStringList{"--rate"} << 2 << "после ключа «--rate» нужно значение";
    QTest::newRow("value not taken") << QStringList{"--rate", "USD", "--offline=1"} << 2
                                     << "ключ «--offline» не принимает значения";
    QTest::newRow("period without end")
        << QStringList{"--history", "USD", "--from", "01.05.2021"} << 2 << "--to";
    QTest::newRow("period reversed") << QStringList{"--history",  "USD",  "--from",
                                                    "2021-05-02", "--to", "2021-05-01"}
                                     << 2 << "раньше";
    QTest::newRow("unknown format") << QStringList{"--history", "USD",        "--from",   "01.05.2021",
                                                   "--to",      "02.05.2021", "--format", "xml"}
                                    << 2 << "«xml»";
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
    QCOMPARE(run(arguments, serviceUp ? service.url() : QStringLiteral("http://127.0.0.1:9")), exitCode);
    QCOMPARE(m_output, QByteArray());
    const QString errors = QString::fromLocal8Bit(m_errors);
    QVERIFY2(errors.startsWith(QLatin1String("kovrida: ")) && errors.count(u'\n') == 1 &&
                 errors.endsWith(u'\n'),
             qPrintable(errors));
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

void TestScriptRun::lineNamedOnStderr_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("secure"); // https with the test's certificate
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("message"); // empty: the rate comes

    QTest::newRow("https") << QStringList{} << true << true << QString();
    QTest::newRow("compressed unasked") << QStringList{"--gzip"} << false << false << QString();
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
    QTest::newRow("redirect down to http") << QStringList{"--mode", "redirect-down"} << true << true
                                           << "сервер {host} перенаправил запрос на «http://127.0.0.1:";
}

void TestScriptRun::lineNamedOnStderr()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, secure);
    QFETCH(bool, trusted);
    QFETCH(QString, message);
    const TestCertificate certificate;
    QVERIFY2(certificate.isValid(), qPrintable(certificate.errorString()));
    RatesService service(mayRates(), secure ? arguments + certificate.serviceArguments() : arguments);
    QVERIFY(service.isRunning());
    if (trusted)
        m_caBundle = certificate.caBundle();
    const int exitCode = run({"--rate", "USD", "--date", "22.05.2021"}, service.url());
    const QString errors = QString::fromUtf8(m_errors);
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

void TestScriptRun::historyReadByItsPeers()
{
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    const QStringList period{"--history", "usd", "--from", "2021-05-19", "--to", "23.05.2021"};

    const QString csvFile = m_sandbox->filePath(QStringLiteral("usd.csv"));
    QCOMPARE(run(period + QStringList{"--output", csvFile}, service.url()), 0);
    QCOMPARE(m_output + m_errors, QByteArray());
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
    QCOMPARE(run(period + QStringList{"--format", "LEDGER", "--offline", "--output", ledgerFile}), 0);
    QCOMPARE(
        readWith(QStringLiteral("hledger"), {"-f", ledgerFile, "prices"}),
        QStringLiteral(
            "P 2021-05-20 USD 73.6193 RUB\nP 2021-05-21 USD 73.452 RUB\nP 2021-05-22 USD 73.5803 RUB\n"));
}

void TestScriptRun::readsBesideTheDesktopCopy()
{
    RatesService service(mayRates());
    QVERIFY(service.isRunning());
    QCOMPARE(run({"--rate", "USD", "--date", "21.05.2021"}, service.url()), 0);

    // The desktop copy holds the archive for writing for as long as it runs.
    QProcess desktop;
    QProcessEnvironment env = environment(service.url());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    desktop.setProcessEnvironment(env);
    desktop.start(m_program, QStringList{});
    QVERIFY(desktop.waitForStarted());
    const auto archiveLocked = [this] {
        const int fd = ::open(QFile::encodeName(archive()).constData(), O_RDONLY | O_CLOEXEC);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        return locked;
    };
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
    QCOMPARE(run({"--rate", "USD,EUR", "--date", "21.05.2021"}, service.url()), 1);
    QCOMPARE(m_output, QByteArray("USD 73.452 2021-05-21\n"));
    QVERIFY2(m_errors.count('\n') == 1 && m_errors.contains("EUR"), m_errors.constData());
    QCOMPARE(run({"--rate", "EUR", "--date", "21.05.2021", "--offline"}, service.url()), 3);
    QCOMPARE(service.requests(), QStringList());
    QCOMPARE(archiveFiles(), before);

    desktop.kill();
    desktop.waitForFinished();
}

void TestScriptRun::helpListsExitStatuses()
{
    QCOMPARE(run({"--help"}), 0);
    const QString help = QString::fromLocal8Bit(m_output);
    for (const char* line :
         {"--rate", "--history", "--format", "--output", "--offline", "  0  ", "  1  ", "  2  ", "  3  "})
        QVERIFY2(help.contains(QLatin1String(line)), line);
    QVERIFY(!QFileInfo::exists(archive()));
}

QTEST_GUILESS_MAIN(TestScriptRun)
#include "tst_scriptrun.moc"
