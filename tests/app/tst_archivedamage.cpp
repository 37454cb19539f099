/*
 * Runs the built program as a child process in a temporary directory and checks its exit code, its
 * error output and the bytes it leaves on disk. The tables are made here with DbfWriter and then
 * spoiled: by a false count in the header, by swapped records or by cutting the file under a
 * running reader. init() gives each test row a fresh directory with its own copy of the program,
 * and run() starts that copy, waits for it and keeps its error output in m_errors for the checks
 * that follow. A local RatesService supplies the rates wherever a run is meant to fetch them.
 */
#include "ChildEnvironment.h"
#include "DbfreadRecords.h"
#include "RatesService.h"
#include "TestPaths.h"
#include "formats/dbf/DbfWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/resource.h>
#include <sys/stat.h>

// The built program over an archive that is damaged, changed behind the index's back, or
// shortened while the program reads it: it reports, never writes into a damaged table and never
// dies of a signal.
class TestArchiveDamage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void damagedTableIsReportedAndLeftAsItIs_data();
    void damagedTableIsReportedAndLeftAsItIs();
    void oneRecordPerCurrencyAndDateWhateverTheIndexSays();
    void tableShortenedUnderAHistoryRun_data();
    void tableShortenedUnderAHistoryRun();

private:
    QProcessEnvironment environment(const QString& serviceUrl) const;
    // Gives the exit code, or -1 when the program did not start, ran past a minute or died of a
    // signal. No test expects -1, so such an end fails every comparison with 0, 3 or 4.
    int run(const QStringList& arguments, const QString& serviceUrl = QStringLiteral("http://127.0.0.1:9"));
    QString archive() const { return m_sandbox->filePath(QStringLiteral("bin/Valuta.DBF")); }
    // Read through dbfread, not through the program, so an index that hides or doubles a record
    // cannot colour the result.
    QStringList archiveRecords() const;

    std::unique_ptr<QTemporaryDir> m_sandbox;
    QString m_program;
    QByteArray m_errors;
};

namespace {

const QList<DbfField> rateFields = {
    {"VALUTAID", 'N', 18, 9, 0}, {"CURSDATE", 'D', 8, 0, 0}, {"CURS", 'N', 18, 9, 0}};
// The fixed part, one 32-byte descriptor for each of the three fields and the mark that ends them:
// 129 bytes. The tests compute record positions from this, so a change to rateFields must be
// carried over here and into RecordLength.
constexpr int HeaderLength = 32 + 3 * 32 + 1;
// The deletion mark and the three field widths: 45 bytes. Record n, counted from 0, starts at 129
// + 45 * n.
constexpr int RecordLength = 1 + 18 + 8 + 18;

QByteArray number(double value)
{
    // Nine decimals, padded on the left to the field's width: 840 becomes "840.000000000", 13
    // characters, after 5 spaces.
    return QByteArray::number(value, 'f', 9).rightJustified(18, ' ');
}

// A level-4 archive of USD rates, one a day from `first`, whose header counts `counted`.
QByteArray usdArchive(QDate first, int days, quint32 counted)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        DbfWriter writer(buffer, rateFields, quint32(days));
        // The rates run from 60.00 to 69.99 and repeat every 1000 days: day 1234 gets 60 + 234 /
        // 100.0 = 62.34.
        for (int day = 0; day < days; ++day)
            writer.writeRecord(number(840) + first.addDays(day).toString("yyyyMMdd").toLatin1() +
                               number(60 + day % 1000 / 100.0));
        writer.finish();
    }
    // The record count is the little-endian number at byte 4 of the header. It is overwritten
    // after the writer has finished, so `counted` may differ from the records that are really
    // there.
    qToLittleEndian<quint32>(counted, bytes.data() + 4);
    return bytes;
}

// The first 4 KB, the size and the modification time: what a write into the table changes.
QString fileState(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    const QFileInfo info(path);
    return QString::fromLatin1(file.read(4096).toHex()) + QString::number(info.size()) +
           info.lastModified().toString(Qt::ISODateWithMs);
}

qint64 largestChildKb()
{
    // For children, ru_maxrss is the peak of the largest one waited for so far, in KB on Linux,
    // not a sum. It never falls, so a later reading exceeds an earlier one only if some run in
    // between needed more memory than all before it.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

} // namespace

void TestArchiveDamage::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(ChildEnvironment(m_sandbox->path()).create());
    QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("bin")));
    // The copy stands in the directory where archive() expects the table, so each test has an
    // archive of its own.
    m_program = m_sandbox->filePath(QStringLiteral("bin/kovrida"));
    QVERIFY(QFile::copy(TestPaths::program(), m_program));
}

void TestArchiveDamage::cleanup()
{
    m_sandbox.reset();
}

QProcessEnvironment TestArchiveDamage::environment(const QString& serviceUrl) const
{
    QProcessEnvironment env = ChildEnvironment(m_sandbox->path()).environment(serviceUrl);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

int TestArchiveDamage::run(const QStringList& arguments, const QString& serviceUrl)
{
    QProcess process;
    process.setProcessEnvironment(environment(serviceUrl));
    process.start(m_program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // Reached only when the program has ended; after a timeout m_errors still holds the text of
    // the run before.
    m_errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QStringList TestArchiveDamage::archiveRecords() const
{
    return recordsReadByDbfread(archive());
}

void TestArchiveDamage::damagedTableIsReportedAndLeftAsItIs_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("five records, three counted") << "count"
                                                 << "в файле больше записей, чем указано в заголовке";
    QTest::newRow("2 GB of zeros counted as records") << "sparse"
                                                      << "не помечена ни как действующая";
}

void TestArchiveDamage::damagedTableIsReportedAndLeftAsItIs()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    // The memory of a silent run beside an empty archive, for comparison.
    run({"/h"});
    const qint64 emptyRunKb = largestChildKb();
    // remove() fails for a missing file, so this also checks that the silent run created an
    // archive.
    QVERIFY(QFile::remove(archive()));
    // The index goes too, so that finding one at the end of the test means a run over the damaged
    // table made it.
    QFile::remove(m_sandbox->filePath(QStringLiteral("bin/VALUTA.CDX")));

    if (damage == "count") {
        QFile file(archive());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(usdArchive(QDate(2021, 5, 17), 5, 3));
    } else {
        QFile file(archive());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 47700000 records of 45 bytes with the header and the end mark make 2146500130 bytes,
        // just below 2^31.
        constexpr quint32 claimed = 47700000;
        QByteArray start = usdArchive(QDate(2021, 5, 17), 1, claimed);
        start.chop(1); // the end mark goes at the end
        file.write(start);
        // Growing the file leaves a hole that reads as zeros. The first record is real; each later
        // one starts with a zero byte where a space or an asterisk should mark it as live or
        // deleted.
        QVERIFY(file.resize(HeaderLength + qint64(claimed) * RecordLength + 1));
        file.close();
        struct stat st
        {
        };
        // st_blocks counts units of 512 bytes that are really allocated. A file system without
        // holes would store the whole 2 GB, and the test stops here instead.
        QCOMPARE(stat(QFile::encodeName(archive()).constData(), &st), 0);
        QVERIFY2(st.st_blocks * 512 < 1024 * 1024, "the file system filled the file");
    }
    const QString before = fileState(archive());
    // In the five-record table the days run from 17.05 to 21.05.2021, so the rate for 22.05 can
    // come only from the service.
    RatesService service(QJsonObject{{"22.05.2021", QJsonObject{{"R01235", QJsonArray{"1", "73,5803"}}}}});
    QVERIFY(service.isRunning());

    QCOMPARE(run({"/h"}, service.url()), 4);
    QVERIFY2(QString::fromLocal8Bit(m_errors).contains(reason), m_errors.constData());
    QCOMPARE(run({"--rate", "USD", "--date", "22.05.2021", "--offline"}), 3);
    QVERIFY2(QString::fromLocal8Bit(m_errors).contains(reason), m_errors.constData());
    // Fetched and shown, but not written into the damaged table.
    QCOMPARE(run({"--rate", "USD", "--date", "22.05.2021"}, service.url()), 0);
    QVERIFY2(QString::fromLocal8Bit(m_errors).contains(reason), m_errors.constData());
    // Compared after all three runs; the modification time in milliseconds also betrays a write
    // that put the same bytes back.
    QCOMPARE(fileState(archive()), before);
    QVERIFY(!QFile::exists(m_sandbox->filePath(QStringLiteral("bin/VALUTA.CDX"))));
    QVERIFY2(largestChildKb() - emptyRunKb <= 64 * 1024,
             qPrintable(QStringLiteral("%1 KB above an empty archive").arg(largestChildKb() - emptyRunKb)));
}

void TestArchiveDamage::oneRecordPerCurrencyAndDateWhateverTheIndexSays()
{
    RatesService service(QJsonObject{{"22.05.2021", QJsonObject{{"R01235", QJsonArray{"1", "73,5803"}},
                                                                {"R01239", QJsonArray{"1", "89,7020"}}}}});
    QVERIFY(service.isRunning());
    // From the second round on, the program meets a table whose records have changed places since
    // its last run. Trusting the old positions, it could miss a rate and add it again, and more
    // than two records would remain.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(run({"--rate", "USD,EUR", "--date", "22.05.2021"}, service.url()), 0);
        // Another program swaps the two records and sets the table's time back: the same size
        // and modification time, other contents than the index was made for.
        QFile file(archive());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() >= HeaderLength + 2 * RecordLength);
        const QByteArray first = bytes.mid(HeaderLength, RecordLength);
        bytes.replace(HeaderLength, RecordLength, bytes.mid(HeaderLength + RecordLength, RecordLength));
        bytes.replace(HeaderLength + RecordLength, RecordLength, first);
        struct stat before
        {
        };
        QCOMPARE(fstat(file.handle(), &before), 0);
        // readAll() left the position at the end; without the seek the write would append a second
        // copy.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        // The buffered bytes must reach the file before the times are set back, or writing them on
        // close would renew the modification time.
        QVERIFY(file.flush());
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(futimens(file.handle(), times), 0);
    }
    QCOMPARE(archiveRecords(), (QStringList{"840 2021-05-22 73.5803", "978 2021-05-22 89.702"}));
}

void TestArchiveDamage::tableShortenedUnderAHistoryRun_data()
{
    QTest::addColumn<int>("kept");
    QTest::newRow("truncated to nothing") << -1;
    QTest::newRow("older copy put over it") << 10;
}

// The archive shortened while a script reads its history: a read error with its reason, never a
// signal.
void TestArchiveDamage::tableShortenedUnderAHistoryRun()
{
    QFETCH(int, kept);
    constexpr int days = 400000; // a long history, so that the reading outlasts the copy
    // The last day is 31.12.2020 and the first falls in the year 925, which still fills the four
    // year digits as 0925.
    const QDate first = QDate(2020, 12, 31).addDays(1 - days);
    {
        QFile file(archive());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(usdArchive(first, days, days));
    }
    const qint64 tableSize = QFileInfo(archive()).size();
    QProcess process;
    process.setProcessEnvironment(environment(QStringLiteral("http://127.0.0.1:9")));
    process.start(m_program, {"--history", "USD", "--from", first.toString("dd.MM.yyyy"), "--to",
                              first.addDays(days - 1).toString("dd.MM.yyyy"), "--offline"});
    QVERIFY(process.waitForStarted());
    // The reader has read the whole table once (to index it) when its read count passes the
    // table's size; the history's lookups come after.
    const QString io = QStringLiteral("/proc/%1/io").arg(process.processId());
    // rchar counts the bytes the process has received from read calls. The loop polls every
    // millisecond so that the file is cut soon after the count reaches the table's size, while
    // lookups are still to come; it fails if the counters can no longer be opened.
    for (;;) {
        QFile counters(io);
        QVERIFY2(counters.open(QIODevice::ReadOnly), "the program ended before it had read the table");
        const QByteArray text = counters.readAll();
        const qsizetype at = text.indexOf("rchar: ");
        if (at >= 0 && text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong() >= tableSize)
            break;
        QTest::qSleep(1);
    }
    {
        QFile file(archive());
        // Truncating shortens the very file the program holds open. Putting a new file in its
        // place by renaming would leave the reader its old, whole one.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); // as truncate and cp do
        if (kept >= 0)
            file.write(usdArchive(first, kept, quint32(kept)));
    }
    QVERIFY(process.waitForFinished(60000));
    // Touching a mapped page beyond the file's new end raises SIGBUS. The exit status is checked
    // first because the exit code means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 3);
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(QString::fromLocal8Bit(errors).contains("Не удалось прочитать файл «Valuta.DBF»"),
             errors.constData());
}

QTEST_GUILESS_MAIN(TestArchiveDamage)
#include "tst_archivedamage.moc"
