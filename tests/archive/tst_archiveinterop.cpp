/*
 * Checks the archive's table file against two Python libraries, once in each direction. Rates
 * stored through ArchiveTable are dumped by dbfread, and a table made by Python's dbf is opened,
 * read and extended through ArchiveTable. Both tests work on the same list of rates and run their
 * scripts in a child process on a file in a temporary folder. ArchiveTable closes the file before
 * a script reads it.
 */
#include "ArchiveFixture.h"
#include "archive/ArchiveTable.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a script with Debian's Python, where python3-dbfread and python3-dbf live.
QByteArray runPython(const QString& script, const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{"-W", "ignore", "-c", script} + arguments);
    // Waits at most 60 seconds. A timeout, a crash or a non-zero exit code ends in a warning with
    // Python's error text and an empty result.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    return python.readAllStandardOutput();
}

// Every record as "VALUTAID|CURSDATE|CURS", numbers by Python's repr, and the field list.
const QString dbfreadDump = QString::fromUtf8(R"PY(
import sys, dbfread
table = dbfread.DBF(sys.argv[1])
print(";".join("%s %s %d %d" % (f.name, f.type, f.length, f.decimal_count) for f in table.fields))
for r in table:
    print("%r|%s|%r" % (r["VALUTAID"], r["CURSDATE"].isoformat() if r["CURSDATE"] else "", r["CURS"]))
)PY");

struct Rate
{
    int valutaId;
    QDate date;
    double curs;
};

// The cases reach the edges of N(18,9): 0.000000001 is one step of the ninth decimal, and
// 12345678.123456 fills the width with 8 digits, the point and 9 decimals. The ids must stay
// distinct, because the first test finds a rate by its id alone.
const QList<Rate> rates = {{840, QDate(2007, 3, 6), 26.1234},          {0, QDate(2007, 3, 6), 0.000000001},
                           {-1, QDate(1999, 12, 31), 12345678.123456}, {36, QDate(2024, 2, 29), 20.5},
                           {978, QDate(2007, 3, 7), 34.987654321},     {156, QDate(2007, 2, 28), 3.3}};

} // namespace

class TestArchiveInterop : public QObject
{
    Q_OBJECT

private slots:
    void dbfreadReadsEveryValue();
    void tableWrittenByPythonDbfOpens();
};

void TestArchiveInterop::dbfreadReadsEveryValue()
{
    QTemporaryDir dir;
    ArchiveTable archive;
    QVERIFY(archive.open(dir.path()));
    for (const Rate& rate : rates)
        storeRate(archive, rate.valutaId, rate.date, rate.curs);
    QCOMPARE(archive.remove(indexOfValutaId(978), QDate(2007, 3, 7)).outcome,
             ArchiveTable::StoreResult::Outcome::Removed);
    archive.close();

    // Trimming drops the last line break, so the split leaves no empty record at the end.
    const QList<QByteArray> lines =
        runPython(dbfreadDump, {dir.filePath("Valuta.DBF")}).trimmed().split('\n');
    QCOMPARE(lines.value(0), QByteArray("VALUTAID N 18 9;CURSDATE D 8 0;CURS N 18 9"));
    QList<QByteArray> expected;
    for (const Rate& rate : rates) {
        if (rate.valutaId != 978)
            expected.append(QByteArray::number(rate.valutaId) + "|" +
                            rate.date.toString(Qt::ISODate).toLatin1());
    }
    // Five of the six rates are left after the removal. This count must hold before the loop,
    // which reads expected[i - 1].
    QCOMPARE(lines.size() - 1, expected.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split('|');
        // A numeric field with decimals arrives as a float, so "840.0" is turned back into "840"
        // before the comparison.
        QCOMPARE(QByteArray::number(int(parts[0].toDouble())) + "|" + parts[1], expected[i - 1]);
        const Rate& rate = *std::find_if(rates.begin(), rates.end(), [&](const Rate& r) {
            return r.valutaId == int(parts[0].toDouble());
        });
        QCOMPARE(parts[0].toDouble(), double(rate.valutaId));
        QCOMPARE(parts[2].toDouble(), rate.curs); // exact: the same decimal text read by both
    }
}

void TestArchiveInterop::tableWrittenByPythonDbfOpens()
{
    QTemporaryDir dir;
    const QString script = QString::fromUtf8(R"PY(
import sys, datetime, dbf
table = dbf.Table(sys.argv[1], "VALUTAID N(18,9); CURSDATE D; CURS N(18,9)", dbf_type="db3")
table.open(mode=dbf.READ_WRITE)
for line in sys.argv[2:]:
    valuta, day, curs = line.split("|")
    table.append((int(valuta), datetime.datetime.strptime(day, "%Y-%m-%d").date(), float(curs)))
table.close()
)PY");
    QStringList arguments{dir.filePath("Valuta.DBF")};
    // Seventeen significant digits bring a double through text and back unchanged, so Python
    // starts from the same value.
    for (const Rate& rate : rates)
        arguments.append(QStringLiteral("%1|%2|%3")
                             .arg(rate.valutaId)
                             .arg(rate.date.toString(Qt::ISODate))
                             .arg(rate.curs, 0, 'g', 17));
    QVERIFY(runPython(script, arguments).isEmpty());
    // An empty result also stands for a failed run, so the file itself is looked for.
    QVERIFY(QFile::exists(dir.filePath("Valuta.DBF")));

    ArchiveTable archive;
    QVERIFY(archive.open(dir.path()));
    QCOMPARE(archive.conversionError(), QString());
    for (const Rate& rate : rates) {
        const ArchiveRead read = archive.LocateCurs(indexOfValutaId(rate.valutaId), rate.date);
        QVERIFY(read.found());
        QCOMPARE(read.rate(), rate.curs);
    }
    // What the program adds to it stays readable by the other tool.
    storeRate(archive, 826, QDate(2007, 3, 6), 51.25);
    archive.close();
    const QByteArray dump = runPython(dbfreadDump, {dir.filePath("Valuta.DBF")});
    // The added record must come last, after the six that Python wrote.
    QVERIFY(dump.endsWith("826.0|2007-03-06|51.25\n"));
}

QTEST_GUILESS_MAIN(TestArchiveInterop)
#include "tst_archiveinterop.moc"
