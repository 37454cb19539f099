/*
 * Starts a copy of the program as a child process for each data row and tells from the dynamic
 * loader's own log whether a given library was mapped. init() gives the row a fresh folder with
 * the copy and an empty log folder; the test then serves one known rate, runs the program to its
 * end and searches the joined logs. The exit code is checked first, so a run that broke off cannot
 * pass for one that needed no library.
 */
#include "ChildEnvironment.h"
#include "RatesService.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built program in a sandbox, with the dynamic loader telling which libraries it loads:
// a library a start does not need is loaded only by what uses it.
class TestLazyLibraries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void librariesLoadedWhenUsed_data();
    void librariesLoadedWhenUsed();

private:
    std::unique_ptr<QTemporaryDir> m_sandbox;
    QString m_program;
};

void TestLazyLibraries::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(ChildEnvironment(m_sandbox->path()).create());
    for (const char* dir : {"bin", "loader"})
        QVERIFY(QDir(m_sandbox->path()).mkdir(QString::fromLatin1(dir)));
    m_program = m_sandbox->filePath(QStringLiteral("bin/kovrida"));
    QVERIFY(QFile::copy(TestPaths::program(), m_program));
}

void TestLazyLibraries::librariesLoadedWhenUsed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("exitCode");
    const QStringList online{"--rate", "USD", "--date", "2021-05-21"};
    QTest::newRow("silent start: no network library") << QStringList{"/h"} << "libcurl.so" << false << 0;
    QTest::newRow("silent start: no spreadsheet library")
        << QStringList{"/h"} << "libxlsxwriter.so" << false << 0;
    QTest::newRow("silent start: no chart library") << QStringList{"/h"} << "libQt6Charts.so" << false << 0;
    QTest::newRow("silent start: no printing library")
        << QStringList{"/h"} << "libQt6PrintSupport.so" << false << 0;
    QTest::newRow("silent start: no keyring library")
        << QStringList{"/h"} << "libqt6keychain.so" << false << 0;
    // The silent run makes no window, so nothing reads a picture.
    QTest::newRow("silent start: no picture plugins") << QStringList{"/h"} << "libqjpeg.so" << false << 0;
    // Nothing has been stored in this fresh sandbox, and the row counts on exit code 3 for it; the
    // online row below, whose rate the service has, counts on 0.
    QTest::newRow("rate from the archive: no network library")
        << QStringList{"--rate", "USD", "--offline"} << "libcurl.so" << false << 3;
    QTest::newRow("rate from the service: the network library") << online << "libcurl.so" << true << 0;
}

void TestLazyLibraries::librariesLoadedWhenUsed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, library);
    QFETCH(bool, loaded);
    QFETCH(int, exitCode);
    // The service's dates are written dd.MM.yyyy, so 21.05.2021 here answers the 2021-05-21 that
    // the online row passes to --date.
    RatesService service(QJsonObject{{"21.05.2021", QJsonObject{{"R01235", QJsonArray{"1", "73,4520"}}}}});
    QVERIFY(service.isRunning());

    QProcessEnvironment env = ChildEnvironment(m_sandbox->path()).environment(service.url());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The loader writes each library it maps to a file of its own per process.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), m_sandbox->filePath(QStringLiteral("loader/log")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(m_program, arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);

    QByteArray log;
    const QDir logs(m_sandbox->filePath(QStringLiteral("loader")));
    // The loader adds the process id to the name given, log.1234 for process 1234, so the folder
    // is listed instead of one name being opened.
    for (const QString& name : logs.entryList(QDir::Files)) {
        QFile file(logs.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        log += file.readAll();
    }
    // Guards the rows that expect no library: an empty log would satisfy them.
    QVERIFY2(log.contains("file=libQt6Core.so"), "the loader's log is read");
    // A versioned name such as libcurl.so.4 matches too. On failure the message tells what was
    // found: a row with loaded true fails as "libcurl.so not loaded".
    QVERIFY2(log.contains("file=" + library.toLatin1()) == loaded,
             qPrintable(QStringLiteral("%1 %2").arg(library, loaded ? "not loaded" : "loaded at start")));
}

QTEST_GUILESS_MAIN(TestLazyLibraries)
#include "tst_lazylibraries.moc"
