/*
 * Drives ArchiveTable against real files: rates go in through store or the storeRate helper, come
 * back through LocateCurs or a walk over the records, and the table and index files are examined
 * on disk beside them. Before each test row, init supplies an empty folder, which the row fills
 * with a table, an index or an obstacle. Several tests close or destroy one archive and open
 * another on the same folder, so that what they check has come from disk. The failure tests expect
 * a result, warning or error text that gives the reason, not an exception.
 */
#include "ArchiveFixture.h"
#include "FileBytes.h"
#include "Level7Table.h"
#include "SmallDisk.h"
#include "archive/ArchiveTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Lookups, removals and ArchiveTable::store take a catalogue index, while storeRate and the
// VALUTAID column take the currency number itself, so a test uses usd for the one and 840 for the
// other.
const CatalogueIndex usd = indexOfValutaId(840);
const CatalogueIndex aud = indexOfValutaId(36);
const CatalogueIndex idZero = indexOfValutaId(0);
// Here -1 is a real currency number with records of its own, not a mark for "not found".
const CatalogueIndex idMinusOne = indexOfValutaId(-1);

// The archive's rate of the currency on the date, or -1 when it holds none.
double archived(ArchiveTable& archive, CatalogueIndex index, QDate date)
{
    // A failed read is logged and then judged by found() like any other, so a test that must tell
    // a failure from a missing record calls LocateCurs itself.
    const ArchiveRead read = archive.LocateCurs(index, date);
    if (!read.isOk())
        qWarning("%s", qPrintable(read.message()));
    // The -1 cannot be mistaken for a rate, since store refuses negative figures.
    return read.found() ? read.rate() : -1;
}

// Builds one raw record as the file holds it: a flag byte, then the three fields at full width
// with nothing between them.
QByteArray rateRecord(int id, QDate date, double curs)
{
    // The blank marks a record that is not deleted. Number 840 becomes "840.000000000", 13
    // characters, padded on the left to 18; with the date's 8 and the rate's 18 a record takes 1 +
    // 18 + 8 + 18 = 45 bytes.
    return ' ' + QByteArray::number(id, 'f', 9).rightJustified(18) + date.toString("yyyyMMdd").toLatin1() +
           QByteArray::number(curs, 'f', 9).rightJustified(18);
}

// A level-7 archive of `count` daily US dollar rates from 1 January 2007.
QByteArray level7Archive(int count)
{
    // Day 0 gets 26.000 and day 299 gets 26.299, so each date has its own rate and a lookup that
    // lands on the wrong record shows up.
    QList<QByteArray> records;
    for (int day = 0; day < count; ++day)
        records.append(rateRecord(840, QDate(2007, 1, 1).addDays(day), 26 + day / 1000.0));
    // The widths here must agree with those rateRecord pads to, or the fields would be read from
    // the wrong offsets.
    return Level7Table::bytes({{"VALUTAID", 'N', 18, 9}, {"CURSDATE", 'D', 8, 0}, {"CURS", 'N', 18, 9}},
                              records);
}

// Makes a file read-only for everyone, root included (a read-only bind mount over it), or by
// its mode where the mount is not allowed; undone at the end.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString& path) : m_path(QFile::encodeName(path))
    {
        // The file is bound onto itself first, because the kernel ignores MS_RDONLY while making a
        // bind mount; the remount below is what applies it.
        m_mounted = mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (m_mounted)
            mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        else
            QFile::setPermissions(path, QFileDevice::ReadOwner);
    }
    ~ReadOnlyFile()
    {
        // The mount goes first, since permissions cannot be changed through a read-only mount.
        // MNT_DETACH lets it go even if something still has the file open.
        if (m_mounted)
            umount2(m_path.constData(), MNT_DETACH);
        QFile::setPermissions(QFile::decodeName(m_path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Whether even this process cannot write it.
    bool holds() const { return m_mounted || geteuid() != 0; }

private:
    // Kept as encoded bytes because mount and umount2 take plain C strings, and the destructor
    // needs the same path again.
    QByteArray m_path;
    // Tells the destructor whether there is a mount to undo. It also counts in holds(), because
    // root passes over mode bits but not over a read-only mount.
    bool m_mounted = false;
};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a _data partner once for
// each row. As init comes before each of those runs, rows share no archive files.
class TestArchiveTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstStartCreatesTableAndIndex();
    void locateCurs_data();
    void locateCurs();
    void storeAllKeepsOneRecordADate_data();
    void storeAllKeepsOneRecordADate();
    void deletedIndexIsRebuiltWithEveryRate();
    void level7TableIsConvertedAtOpen();
    void unusableArchiveStaysClosedAndUntouched_data();
    void unusableArchiveStaysClosedAndUntouched();
    void walkEditAndDeleteOfOneCurrency();
    void refusesWhatIsNotARate_data();
    void refusesWhatIsNotARate();
    void storeKeepsOneRecordPerDate_data();
    void storeKeepsOneRecordPerDate();
    void level7TableStaysWhenItsCopyCannotBeWritten_data();
    void level7TableStaysWhenItsCopyCannotBeWritten();
    void unwritableIndexIsKeptInMemory_data();
    void unwritableIndexIsKeptInMemory();
    void tableShortenedUnderTheArchiveFailsEachOperation();

private:
    // Holds the archive folder of the current row; replacing the pointer deletes the previous
    // folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lives as long as the test object, because TMPDIR goes on pointing into it from one test to
    // the next.
    std::unique_ptr<QTemporaryDir> m_temp;
    // Ends with a slash, so that file names can be appended directly.
    QString m_folder;
};

void TestArchiveTable::initTestCase()
{
    // The program's temporary folder goes under a folder of this test.
    m_temp = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
}

void TestArchiveTable::init()
{
    // The new folder is made before the old one is deleted, so two successive rows cannot get the
    // same path.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path() + u'/';
}

void TestArchiveTable::firstStartCreatesTableAndIndex()
{
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    QVERIFY(archive.isOpen());
    // The first byte of a table tells its format: 0x03 for the one the archive writes, 0x04 for
    // level 7.
    QCOMPARE(uchar(readAll(m_folder + "Valuta.DBF").at(0)), 0x03);
    QVERIFY(QFile::exists(m_folder + "Valuta.DBF"));
    QVERIFY(QFile::exists(m_folder + "VALUTA.CDX"));
    const QList<DbfField> fields = archiveFile(m_folder)->fields();
    QCOMPARE(fields.size(), 3);
    // Each column is folded into one string, so that a mismatch shows the whole layout at once:
    // name VALUTAID, type N, length 18 and 9 decimals give "VALUTAIDN18.9".
    const QList<QByteArray> described = {
        fields[0].name + fields[0].type + QByteArray::number(fields[0].length) + "." +
            QByteArray::number(fields[0].decimals),
        fields[1].name + fields[1].type + QByteArray::number(fields[1].length),
        fields[2].name + fields[2].type + QByteArray::number(fields[2].length) + "." +
            QByteArray::number(fields[2].decimals)};
    QCOMPARE(described, (QList<QByteArray>{"VALUTAIDN18.9", "CURSDATED8", "CURSN18.9"}));
    // An empty table answers a lookup with "none"; it is not an error.
    QCOMPARE(archived(archive, usd, QDate(2007, 3, 6)), -1.0);
}

void TestArchiveTable::locateCurs_data()
{
    QTest::addColumn<CatalogueIndex>("index");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("curs"); // -1 for none

    const QDate march6(2007, 3, 6);
    QTest::newRow("daily currency") << usd << march6 << 26.1234;
    QTest::newRow("number 0") << idZero << march6 << 0.5;
    QTest::newRow("number -1") << idMinusOne << march6.addDays(1) << 3.25;
    // The Australian dollar has a record for 5 March and the US dollar one for 6 March, so a
    // lookup matching the date alone would wrongly find 6 March.
    QTest::newRow("date stored for another currency only") << aud << march6 << -1.0;
    QTest::newRow("no such date") << usd << march6.addDays(-3) << -1.0;
    QTest::newRow("the rouble, which has no records") << CatalogueIndex(RoubleIndex) << march6 << -1.0;
    // Valid indexes end at valutaCount() - 1, so this is the first one outside; it has to give a
    // plain miss, not a failed read.
    QTest::newRow("past the catalogue") << CatalogueIndex(valutaCount()) << march6 << -1.0;
}

void TestArchiveTable::locateCurs()
{
    QFETCH(CatalogueIndex, index);
    QFETCH(QDate, date);
    QFETCH(double, curs);
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    storeRate(archive, 840, QDate(2007, 3, 6), 26.1234);
    storeRate(archive, 0, QDate(2007, 3, 6), 0.5);
    storeRate(archive, -1, QDate(2007, 3, 7), 3.25);
    storeRate(archive, 36, QDate(2007, 3, 5), 20.5);

    const ArchiveRead read = archive.LocateCurs(index, date);
    // Checked in the rows without a rate too: a missing record is a successful read that found
    // nothing.
    QVERIFY(read.isOk());
    QCOMPARE(read.found(), curs >= 0);
    QCOMPARE(read.found() ? read.rate() : -1.0, curs);
    if (read.found())
        QCOMPARE(read.date(), date);
    archive.close();
    // The same record was there before the close, so the miss shows that a closed archive answers
    // nothing from what it held.
    QCOMPARE(archived(archive, usd, QDate(2007, 3, 6)), -1.0);
}

void TestArchiveTable::deletedIndexIsRebuiltWithEveryRate()
{
    {
        // The inner scope destroys this archive before its index file is deleted, so the next one
        // starts from the table alone.
        ArchiveTable archive;
        QVERIFY(archive.open(m_dir->path()));
        // Two currencies take turns for 40 days, giving 80 records, so the rebuilt index has to
        // separate records that lie interleaved in the table.
        for (int day = 0; day < 40; ++day) {
            storeRate(archive, 840, QDate(2007, 1, 1).addDays(day), 26 + day / 100.0);
            storeRate(archive, -1, QDate(2007, 1, 1).addDays(day), 3 + day / 100.0);
        }
    }
    QVERIFY(QFile::remove(m_folder + "VALUTA.CDX"));
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    QVERIFY(QFile::exists(m_folder + "VALUTA.CDX"));
    for (int day = 0; day < 40; ++day) {
        // QCOMPARE allows doubles a tiny relative difference, which absorbs the rounding in sums
        // such as 26 + 39 / 100.0.
        QCOMPARE(archived(archive, usd, QDate(2007, 1, 1).addDays(day)), 26 + day / 100.0);
        QCOMPARE(archived(archive, idMinusOne, QDate(2007, 1, 1).addDays(day)), 3 + day / 100.0);
    }
}

void TestArchiveTable::level7TableIsConvertedAtOpen()
{
    // The flag is the byte in front of the fields: a blank for a live record, '*' for a deleted
    // one.
    const auto record = [](const char* id, const char* date, const char* curs, char flag = ' ') {
        return flag + QByteArray(id).rightJustified(18) + date + QByteArray(curs).rightJustified(18);
    };
    writeAll(m_folder + "Valuta.DBF",
             Level7Table::bytes({{"VALUTAID", 'N', 18, 9}, {"CURSDATE", 'D', 8, 0}, {"CURS", 'N', 18, 9}},
                                {record("840.000000000", "20070306", "26.123400000"),
                                 record("978.000000000", "20070306", "34.000000000", '*'),
                                 record("-1.000000000", "20070227", "3.250000000"),
                                 record("36.000000000", "20070305", "")}));
    // Contents that are no index at all: open must replace them, not try to read them.
    writeAll(m_folder + "VALUTA.CDX", "left by the old program");

    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    QCOMPARE(uchar(readAll(m_folder + "Valuta.DBF").at(0)), 0x03);
    {
        const std::unique_ptr<DbfTable> file = archiveFile(m_folder);
        // Four records went in and the one flagged '*' is left out of the copy, so three remain.
        QCOMPARE(file->physicalRecordCount(), 3u);
        // The record without a rate is copied as it is: its rate stays empty.
        bool found = file->first();
        // Searches by currency number so as not to depend on where conversion put the record;
        // found turns false if the walk ends without it.
        while (found && file->asInteger(file->fieldIndex("VALUTAID")) != 36)
            found = file->next();
        QVERIFY(found);
        QVERIFY(file->isNull(file->fieldIndex("CURS")));
    }
    QCOMPARE(archived(archive, usd, QDate(2007, 3, 6)), 26.1234);
    QCOMPARE(archived(archive, idMinusOne, QDate(2007, 2, 27)), 3.25);
    // Asks just whether the record is found, as its rate is empty and there is no figure to
    // compare.
    QVERIFY(archive.LocateCurs(aud, QDate(2007, 3, 5)).found());
    // The 978 record was deleted in the old table, and conversion must not bring it back.
    QCOMPARE(archived(archive, indexOfValutaId(978), QDate(2007, 3, 6)), -1.0);
    // The temporary copy used for the conversion must be gone once open has returned.
    QVERIFY(!QFile::exists(m_temp->path() + QStringLiteral("/kovrida-%1/TMP.dbf").arg(getuid())));

    // The converted table takes new rates like any other.
    storeRate(archive, 978, QDate(2007, 3, 7), 34.5);
    archive.close();
    backdateIndex(m_folder);
    QVERIFY(archive.open(m_dir->path()));
    // The index left by close must be accepted as it stands: opening again may not rewrite it, and
    // the rate added after the conversion must still be found.
    QVERIFY(!indexWritten(m_folder));
    QCOMPARE(archived(archive, indexOfValutaId(978), QDate(2007, 3, 7)), 34.5);
}

void TestArchiveTable::unusableArchiveStaysClosedAndUntouched_data()
{
    QTest::addColumn<QByteArray>("table");
    // An empty table stands for the case where the path to open is not a folder; the test branches
    // on that.
    QTest::newRow("folder is a file") << QByteArray();
    // The length is given because the bytes include zeros, at which a plain C string would end.
    QTest::newRow("damaged table") << QByteArray("\x03\x7e\x0c\x0f\xff\xff\xff\x00\x81\x00\x2d\x00", 12);
    // Changing the first byte to 0x03 takes the table off the level-7 path, so it has to be
    // refused for its columns and not converted.
    QTest::newRow("another program's table")
        << Level7Table::bytes({{"NAME", 'C', 10, 0}}, {QByteArray(" Something ")}).replace(0, 1, "\x03");
}

void TestArchiveTable::unusableArchiveStaysClosedAndUntouched()
{
    QFETCH(QByteArray, table);
    QString folder = m_dir->path();
    if (table.isEmpty()) {
        folder = m_dir->filePath("not-a-folder");
        writeAll(folder, "x");
    } else {
        writeAll(m_folder + "Valuta.DBF", table);
    }
    ArchiveTable archive;
    QVERIFY(!archive.open(folder));
    QVERIFY(!archive.isOpen());
    QCOMPARE(archived(archive, usd, QDate(2007, 3, 6)), -1.0);
    // A refused table may hold somebody else's data, so it is compared byte for byte.
    if (!table.isEmpty())
        QCOMPARE(readAll(m_folder + "Valuta.DBF"), table);
    QVERIFY(!QFile::exists(m_folder + "VALUTA.CDX"));
}

void TestArchiveTable::walkEditAndDeleteOfOneCurrency()
{
    {
        ArchiveTable archive;
        QVERIFY(archive.open(m_dir->path()));
        storeRate(archive, 840, QDate(2007, 3, 6), 26.1);
        storeRate(archive, 36, QDate(2007, 3, 6), 20.5);
        storeRate(archive, 840, QDate(2007, 3, 7), 26.2);
        storeRate(archive, 840, QDate(2007, 3, 8), 26.3);

        QCOMPARE(archive.remove(usd, QDate(2007, 3, 7)).outcome, ArchiveTable::StoreResult::Outcome::Removed);
        // The date is named: another currency's record of it stays, and a second delete finds none.
        QCOMPARE(archive.remove(usd, QDate(2007, 3, 7)).outcome, ArchiveTable::StoreResult::Outcome::Absent);
        // The Australian dollar has a record for 6 March but none for the 7th, so there is nothing
        // of its own to remove.
        QCOMPARE(archive.remove(aud, QDate(2007, 3, 7)).outcome, ArchiveTable::StoreResult::Outcome::Absent);
        QCOMPARE(archive.store(usd, QDate(2007, 3, 8), 26.35, ArchiveTable::Existing::Replace).outcome,
                 ArchiveTable::StoreResult::Outcome::Replaced);
    }
    // A second archive on the same folder shows that the removal and the edit reached the disk.
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    QList<QPair<QDate, double>> seen;
    QVERIFY(archive.forEachRecordOf(usd,
                                    [&seen](QDate date, double curs) {
                                        seen.append({date, curs});
                                    })
                .isOk());
    // The walk must give the US dollar's records by date, without the removed 7 March, the
    // Australian record between them, or the old 26.3.
    QCOMPARE(seen, (QList<QPair<QDate, double>>{{QDate(2007, 3, 6), 26.1}, {QDate(2007, 3, 8), 26.35}}));
    QCOMPARE(archived(archive, usd, QDate(2007, 3, 7)), -1.0);
    QCOMPARE(archived(archive, aud, QDate(2007, 3, 6)), 20.5);
    // A reader may not delete.
    archive.close();
    QVERIFY(archive.openForReading(m_dir->path()));
    // The record exists, as the walk has just shown, so Closed comes from the read-only opening
    // and not from a miss.
    QCOMPARE(archive.remove(usd, QDate(2007, 3, 6)).outcome, ArchiveTable::StoreResult::Outcome::Closed);
}

void TestArchiveTable::refusesWhatIsNotARate_data()
{
    QTest::addColumn<double>("curs");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -26.5;
    // NaN compares false with everything, so a test such as curs <= 0 would let it through.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    // Infinity is greater than zero, so a check for a positive figure is not enough either.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

void TestArchiveTable::refusesWhatIsNotARate()
{
    // Neither a new record nor an edit takes a figure that is not a rate; what was there stays.
    QFETCH(double, curs);
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    storeRate(archive, 840, QDate(2007, 3, 6), 26.1);

    // 7 March has no record, which tries the adding path; 6 March holds 26.1, which tries the
    // replacing path.
    for (const QDate date : {QDate(2007, 3, 7), QDate(2007, 3, 6)}) {
        const ArchiveTable::StoreResult result =
            archive.store(usd, date, curs, ArchiveTable::Existing::Replace);
        QCOMPARE(result.outcome, ArchiveTable::StoreResult::Outcome::Failed);
        QVERIFY2(result.error.contains(QStringLiteral("не является курсом")), qPrintable(result.error));
    }

    // Counted in the file itself: a refused store must not leave a blank or half-made record
    // behind.
    QCOMPARE(archiveFile(m_folder)->physicalRecordCount(), 1u);
    QCOMPARE(archived(archive, usd, QDate(2007, 3, 7)), -1.0);
    QCOMPARE(archived(archive, usd, QDate(2007, 3, 6)), 26.1);
}

void TestArchiveTable::storeKeepsOneRecordPerDate_data()
{
    using Outcome = ArchiveTable::StoreResult::Outcome;
    QTest::addColumn<bool>("replace");
    QTest::addColumn<double>("curs");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<double>("kept");
    // The archive holds 85.4963 for the day.
    QTest::newRow("the service's differing answer") << false << 1.0 << int(Outcome::Kept) << 85.4963;
    QTest::newRow("the service's same answer") << false << 85.4963 << int(Outcome::Same) << 85.4963;
    // Rounded to nine decimals, 85.4963000001 is 85.496300000, the figure already stored, so the
    // outcome is Same and not Kept.
    QTest::newRow("beyond the archive's nine places")
        << false << 85.4963000001 << int(Outcome::Same) << 85.4963;
    QTest::newRow("the user's own change") << true << 85.5 << int(Outcome::Replaced) << 85.5;
}

void TestArchiveTable::storeKeepsOneRecordPerDate()
{
    QFETCH(bool, replace);
    QFETCH(double, curs);
    QFETCH(int, outcome);
    QFETCH(double, kept);
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    QCOMPARE(archive.store(usd, QDate(2025, 4, 1), 85.4963, ArchiveTable::Existing::Keep).outcome,
             ArchiveTable::StoreResult::Outcome::Stored);
    const ArchiveTable::StoreResult result =
        archive.store(usd, QDate(2025, 4, 1), curs,
                      replace ? ArchiveTable::Existing::Replace : ArchiveTable::Existing::Keep);
    // The outcome travels through the data table as an int, hence the cast on both sides.
    QCOMPARE(int(result.outcome), outcome);
    // Holds in the replacing row as well: archived reports the rate found before the call,
    // 85.4963, even when 85.5 has taken its place.
    QCOMPARE(result.archived, 85.4963);
    // Replacing overwrites the record in place; a second record for the date would make the count
    // 2.
    QCOMPARE(archiveFile(m_folder)->physicalRecordCount(), 1u);
    QCOMPARE(archived(archive, usd, QDate(2025, 4, 1)), kept);
}

void TestArchiveTable::level7TableStaysWhenItsCopyCannotBeWritten_data()
{
    QTest::addColumn<bool>("temporaryDiskFull"); // else the archive's disk is full
    QTest::newRow("temporary folder's disk full") << true;
    QTest::newRow("archive folder's disk full") << false;
}

void TestArchiveTable::level7TableStaysWhenItsCopyCannotBeWritten()
{
    QFETCH(bool, temporaryDiskFull);
    SmallDisk disk;
    SMALL_DISK_OR_SKIP(disk);
    // One of the two folders lies on the small disk and the other on the ordinary one, so that
    // each row fails at a different stage of the conversion.
    const QString folder = temporaryDiskFull ? m_dir->path() : disk.path();
    const QString temporaryRoot = temporaryDiskFull ? disk.path() : m_temp->path();
    const QString temporary = temporaryRoot + QStringLiteral("/kovrida-%1/").arg(getuid());
    qputenv("TMPDIR", QFile::encodeName(temporaryRoot));
    QVERIFY(QDir().mkpath(temporary)); // the program's own temporary folder is there already
    // 300 records of 45 bytes make 13,500 bytes before the header.
    const QByteArray level7 = level7Archive(300);
    writeAll(folder + "/Valuta.DBF", level7);
    // Filled last, because the folder and the old table must already be on the disk when its room
    // runs out.
    QVERIFY(disk.fill());

    ArchiveTable archive;
    QVERIFY(archive.open(folder));
    QCOMPARE(uchar(readAll(folder + "/Valuta.DBF").at(0)), 0x04); // still level 7
    // open succeeds although the conversion failed, so conversionError is where a caller learns of
    // it.
    QVERIFY2(archive.conversionError().contains("Valuta.DBF"), qPrintable(archive.conversionError()));
    QVERIFY(readAll(folder + "/Valuta.DBF") == level7);
    // A copy cut short by the full disk must not be left lying in the temporary folder.
    QVERIFY(!QFile::exists(temporary + "TMP.dbf"));
    // The old table serves the run.
    for (int day = 0; day < 300; day += 7)
        QCOMPARE(archived(archive, usd, QDate(2007, 1, 1).addDays(day)), 26 + day / 1000.0);
    archive.close();

    // With room again, the next start converts it.
    disk.release();
    QVERIFY(archive.open(folder));
    // Set back after the second open, so that the retry runs with the same folders as the failed
    // try, and before the small disk goes away with this test.
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    QCOMPARE(uchar(readAll(folder + "/Valuta.DBF").at(0)), 0x03);
    // A successful open clears the error of the earlier one.
    QCOMPARE(archive.conversionError(), QString());
    QCOMPARE(archiveFile(folder)->physicalRecordCount(), 300u);
    QCOMPARE(archived(archive, usd, QDate(2007, 1, 1).addDays(299)), 26 + 299 / 1000.0);
}

void TestArchiveTable::storeAllKeepsOneRecordADate_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<double>("first");  // the rate of 10.01.2026 afterwards
    QTest::addColumn<double>("second"); // of 11.01.2026, which the archive held at 29
    // With Keep the first figure for a date wins: the 10th takes 30 and ignores 32, and the 11th
    // stays at the stored 29 against both 31 and 33.
    QTest::newRow("keep") << false << 30.0 << 29.0;
    // With Replace the last figure wins: the 10th goes from 30 to 32, and the 11th from 29 through
    // 31 to 33.
    QTest::newRow("replace") << true << 32.0 << 33.0;
}

void TestArchiveTable::storeAllKeepsOneRecordADate()
{
    QFETCH(bool, replace);
    QFETCH(double, first);
    QFETCH(double, second);
    const QDate day(2026, 1, 10);
    {
        ArchiveTable archive;
        QVERIFY(archive.open(m_dir->path()));
        QVERIFY(archive.store(usd, day.addDays(1), 29, ArchiveTable::Existing::Keep).written());
        const auto existing = replace ? ArchiveTable::Existing::Replace : ArchiveTable::Existing::Keep;
        // Each date comes twice in the batch, so a figure has to be checked against those earlier
        // in the same call as well as against the table.
        const ArchiveTable::StoreResult result =
            archive.store(usd, {{day, 30}, {day.addDays(1), 31}, {day, 32}, {day.addDays(1), 33}}, existing);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.outcome, ArchiveTable::StoreResult::Outcome::Stored);
        // Five figures were offered for two dates, and two records is the limit the archive keeps.
        QCOMPARE(archiveFile(m_folder)->physicalRecordCount(), 2u);
        QCOMPARE(archived(archive, usd, day), first);
    }
    // Read back by a new start from its index file.
    backdateIndex(m_folder);
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    // An index rewritten at open would hide mistakes in the one the batch left, so the lookups
    // below must run on the latter.
    QVERIFY(!indexWritten(m_folder));
    QCOMPARE(archived(archive, usd, day), first);
    QCOMPARE(archived(archive, usd, day.addDays(1)), second);
}

void TestArchiveTable::unwritableIndexIsKeptInMemory_data()
{
    QTest::addColumn<bool>("folder"); // a folder in the index file's place, else a read-only file
    // A folder cannot be opened for writing as a file, whoever runs the test, so this row needs no
    // mount.
    QTest::newRow("folder-shaped index") << true;
    QTest::newRow("read-only index") << false;
}

void TestArchiveTable::unwritableIndexIsKeptInMemory()
{
    QFETCH(bool, folder);
    {
        ArchiveTable archive;
        QVERIFY(archive.open(m_dir->path()));
        for (int day = 0; day < 40; ++day)
            storeRate(archive, 840, QDate(2007, 1, 1).addDays(day), 26 + day / 100.0);
        // Shows that the warning expected later comes from the obstacle and not from ordinary use.
        QCOMPARE(archive.indexWarning(), QString());
    }
    const QString index = m_folder + "VALUTA.CDX";
    std::unique_ptr<ReadOnlyFile> readOnly;
    if (folder) {
        QVERIFY(QFile::remove(index));
        QVERIFY(QDir().mkdir(index));
    } else {
        readOnly = std::make_unique<ReadOnlyFile>(index);
        if (!readOnly->holds())
            QSKIP("a file cannot be made read-only for root here (no bind mount)");
    }
    {
        ArchiveTable archive;
        QVERIFY(archive.open(m_dir->path()));
        QVERIFY2(archive.indexWarning().contains("VALUTA.CDX"), qPrintable(archive.indexWarning()));
        // 20 January is day 19, hence 26.19; the lookup works although the index file cannot be
        // used for writing.
        QCOMPARE(archived(archive, usd, QDate(2007, 1, 20)), 26.19);
        // This store and the removal below reach the table, while the read-only index file keeps
        // its old contents: it lacks 978 and still lists 3 January.
        storeRate(archive, 978, QDate(2007, 2, 1), 34.5);
        QCOMPARE(archived(archive, indexOfValutaId(978), QDate(2007, 2, 1)), 34.5);
        QCOMPARE(archive.remove(usd, QDate(2007, 1, 3)).outcome, ArchiveTable::StoreResult::Outcome::Removed);
        QCOMPARE(archived(archive, usd, QDate(2007, 1, 3)), -1.0);
    }
    // Once the index can be written again, it is rebuilt with every change of that run.
    readOnly.reset();
    if (folder)
        QVERIFY(QDir().rmdir(index));
    if (!folder)
        backdateIndex(m_folder);
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    QVERIFY(QFile::exists(index));
    // The index on disk is now missing or out of date, so this time open has to write it, unlike
    // in the tests that expect it left alone.
    QVERIFY(indexWritten(m_folder));
    QCOMPARE(archive.indexWarning(), QString());
    QCOMPARE(archived(archive, indexOfValutaId(978), QDate(2007, 2, 1)), 34.5);
    QCOMPARE(archived(archive, usd, QDate(2007, 1, 3)), -1.0);
    // 4 January is day 3, hence 26.03: the neighbour of the removed record must still lead to its
    // own rate.
    QCOMPARE(archived(archive, usd, QDate(2007, 1, 4)), 26.03);
}

void TestArchiveTable::tableShortenedUnderTheArchiveFailsEachOperation()
{
    // Another program cuts the table while the archive has it open: every operation that reads
    // a record says so by its result, none throws, and the archive goes on answering.
    ArchiveTable archive;
    QVERIFY(archive.open(m_dir->path()));
    for (int day = 0; day < 40; ++day)
        storeRate(archive, 840, QDate(2007, 1, 1).addDays(day), 26 + day / 100.0);
    // Only the table is emptied; the archive still has its index entries, which now point at
    // records that cannot be read.
    QVERIFY(QFile::resize(m_folder + "Valuta.DBF", 0));
    const QString reason = QStringLiteral("Не удалось прочитать файл «Valuta.DBF»");
    using Outcome = ArchiveTable::StoreResult::Outcome;

    // 20 January is in the index, so the lookup goes on to the record and meets the failure there.
    const ArchiveRead lookup = archive.LocateCurs(usd, QDate(2007, 1, 20));
    QVERIFY(!lookup.isOk());
    QVERIFY2(lookup.message().contains(reason), qPrintable(lookup.message()));
    const ArchiveTable::StoreResult edited =
        archive.store(usd, QDate(2007, 1, 20), 27, ArchiveTable::Existing::Replace);
    QCOMPARE(edited.outcome, Outcome::Failed);
    QVERIFY2(edited.error.contains(reason), qPrintable(edited.error));
    // The batch mixes a date that has a record with a new one; the unreadable record makes the
    // result of the whole call Failed.
    const ArchiveTable::StoreResult batch = archive.store(
        usd, {{QDate(2007, 1, 20), 27}, {QDate(2007, 3, 1), 28}}, ArchiveTable::Existing::Replace);
    QCOMPARE(batch.outcome, Outcome::Failed);
    QVERIFY2(batch.error.contains(reason), qPrintable(batch.error));
    const ArchiveTable::StoreResult removed = archive.remove(usd, QDate(2007, 1, 20));
    QCOMPARE(removed.outcome, Outcome::Failed);
    QVERIFY2(removed.error.contains(reason), qPrintable(removed.error));
    // A miss needs no record: it is still a miss.
    QCOMPARE(archived(archive, aud, QDate(2007, 1, 20)), -1.0);
    QVERIFY(archive.isOpen());
}

// Runs without a graphical display. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestArchiveTable)
#include "tst_archivetable.moc"
