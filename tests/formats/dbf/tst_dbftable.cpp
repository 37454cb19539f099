/*
 * Exercises the dBase table code and its separate index file at the level of bytes as well as
 * calls. Tables are made through DbfTable, or directly with DbfWriter where size or odd content
 * matters, then reopened, searched and walked, and the results are compared with the records
 * themselves. Many tests damage a file on disk and restore its checksums, so that one particular
 * check has to notice the fault and either refuse the file or build the index anew. File offsets
 * and entry sizes are written out by hand here, so a change of the file format has to be followed
 * in these tests.
 */
#include "FileBytes.h"
#include "Level7Table.h"
#include "formats/dbf/DbfIndexFile.h"
#include "formats/dbf/DbfIndexHeader.h"
#include "formats/dbf/DbfKeyExpression.h"
#include "formats/dbf/DbfRecordWalk.h"
#include "formats/dbf/DbfStreamHash.h"
#include "formats/dbf/DbfTable.h"
#include "formats/dbf/DbfWriter.h"
#include "formats/dbf/PositionalFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The last member is the field's offset in the record. It stays 0 here, and code that needs real
// offsets, such as refusalOf, works them out from the lengths.
const QList<DbfField> rateFields = {
    {"VALUTAID", 'N', 18, 9, 0}, {"CURSDATE", 'D', 8, 0, 0}, {"CURS", 'N', 18, 9, 0}};
// Eleven bytes: the currency number right-justified in three places, then the date as yyyyMMdd.
// Byte order is therefore currency first and date second, which lets one currency be found by a
// three-byte prefix.
const QString keyExpression = QStringLiteral("STR(VALUTAID,3)+DTOS(CURSDATE)");
// 32 bytes of fixed header, 32 for each of three field descriptors and the terminator: 129.
constexpr int HeaderLength = 32 + 3 * 32 + 1;
// The deletion flag and the three fields: 1 + 18 + 8 + 18 = 45.
constexpr int RecordLength = 1 + 18 + 8 + 18;

// Pads on the left to the width of a numeric field. Text longer than 18 characters is not cut and
// would shift the fields after it.
QByteArray numberText(const char* text)
{
    return QByteArray(text).rightJustified(18, ' ');
}

// Field bytes of one rate record, deletion flag first.
QByteArray rateRecord(const char* id, const char* date, const char* curs, char flag = ' ')
{
    // The text is taken as given, so a test can write a short date, a blank rate or a number
    // without decimals. DbfWriter::writeRecord takes the fields without the flag, which is why its
    // callers skip the first byte.
    return flag + numberText(id) + QByteArray(date) + numberText(curs);
}

// Posts one complete record. With an index open on the table, the post also brings the index up to
// date, which many tests here rely on.
void appendRate(DbfTable& table, int id, QDate date, double curs)
{
    table.append();
    table.setInteger(0, id);
    table.setDate(1, date);
    table.setFloat(2, curs);
    table.post();
}

// Builds the same eleven bytes as keyExpression: 36 on 6 March 2007 gives " 3620070306". An empty
// date leaves the bare currency prefix.
QByteArray key(int id, const char* date)
{
    return QByteArray::number(id).rightJustified(3, ' ') + date;
}

} // namespace

class TestDbfTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void createdTableHasDbase4Layout();
    void recordsPersistAfterEditAndDelete();
    void readsForeignFieldTypes();
    void badFilesFailAndStayUntouched_data();
    void badFilesFailAndStayUntouched();
    void headerThatCannotBeReadFails_data();
    void headerThatCannotBeReadFails();
    void bytesOfAnUnfinishedAppendAreNotDamage();
    void indexFollowsAppendEditAndDelete();
    void longIndexLogIsMergedAtOpen();
    void datedWalkGivesOnlyThatPrefixInFileOrder();
    void locateFindsTheFirstOfManyEqualKeys();
    void indexAgreesWithTheRecords_data();
    void indexAgreesWithTheRecords();
    void datedKeyCheckAgreesWithTheKey_data();
    void datedKeyCheckAgreesWithTheKey();
    void groupFillingMoreDaysThanItsValuesIsRebuilt();
    void largeIndexIsBuiltInKeyOrder();
    void indexOfManyCurrenciesAgreesWithTheRecords();
    void batchOfManyChangesIsWrittenOrDroppedWhole_data();
    void batchOfManyChangesIsWrittenOrDroppedWhole();
    void indexRebuiltWhenMissingDamagedOrStale_data();
    void indexRebuiltWhenMissingDamagedOrStale();
    void indexCutWhileItIsReadIsRefused_data();
    void indexCutWhileItIsReadIsRefused();
    void level7TableIsReadAndCopiedToLevel4();
    void fileShortenedUnderAReaderGivesAReadError_data();
    void fileShortenedUnderAReaderGivesAReadError();
    void indexThatDisagreesWithTheTableIsRebuilt();
    void sparseTableOfZerosIsDamage();
    void readerUsesAMatchingIndexFileAndNeverWritesIt_data();
    void readerUsesAMatchingIndexFileAndNeverWritesIt();

private:
    // A table of 22 rates and its index file: the body holds 21 of them, the log one.
    void makeIndexedTable();

    QString m_path;
    QString m_indexPath;
    // Owns the folder that holds both paths. Replacing it removes the old folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDbfTable::init()
{
    // Runs before each data row, so a table or an index left by one row is not there for the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("Valuta.DBF"));
    m_indexPath = m_dir->filePath(QStringLiteral("VALUTA.CDX"));
}

void TestDbfTable::createdTableHasDbase4Layout()
{
    DbfTable::create(m_path, rateFields);
    const QByteArray bytes = readAll(m_path);
    // An empty table is its header and the end-of-file mark, 130 bytes.
    QCOMPARE(bytes.size(), HeaderLength + 1);
    QCOMPARE(uchar(bytes[0]), 0x03);
    // The record count is at offset 4 in four bytes, then the header length at 8 and the record
    // length at 10 in two bytes each, all little-endian.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), 0u);
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 8), HeaderLength);
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 10), RecordLength);
    // The second descriptor starts after the fixed header and the first one, at 32 + 32. Within a
    // descriptor the name takes 11 zero-padded bytes, the type is at 11, the length at 16 and the
    // decimals at 17.
    const char* second = bytes.constData() + 64;
    QCOMPARE(QByteArray(second, 11), QByteArray("CURSDATE\0\0\0", 11));
    QCOMPARE(second[11], 'D');
    QCOMPARE(int(second[16]), 8);
    QCOMPARE(int(bytes[32 + 16]), 18);
    QCOMPARE(int(bytes[32 + 17]), 9);
    QCOMPARE(bytes[HeaderLength - 1], '\x0D');
    QCOMPARE(bytes[HeaderLength], '\x1A');

    // An existing file is never replaced.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DbfTable::create(m_path, {{"OTHER", 'C', 5, 0, 0}}));
    // The refused call must not have touched the file before it threw.
    QCOMPARE(readAll(m_path), bytes);
}

void TestDbfTable::recordsPersistAfterEditAndDelete()
{
    DbfTable::create(m_path, rateFields);
    {
        // The table is closed at the end of this block, before the file's bytes are read and
        // compared.
        DbfTable table;
        table.open(m_path);
        appendRate(table, 840, QDate(2007, 3, 6), 26.1234);
        // One unit of the last of nine decimals, next to a negative number.
        appendRate(table, -1, QDate(1999, 12, 31), 0.000000001);
        // A leap day, and a rate that fills 17 of the 18 places once it is padded to nine
        // decimals.
        appendRate(table, 0, QDate(2024, 2, 29), 1234567.890123);
        table.append();
        table.setInteger(0, 36);
        table.post(); // date and rate left empty

        QVERIFY(table.goTo(0));
        table.edit();
        table.setFloat(2, 27.5);
        table.post();
        QVERIFY(table.goTo(1));
        table.deleteRecord();
        // Record 1 was deleted under the cursor, and the cursor moves on to the next live record
        // without a call to next.
        QCOMPARE(table.recordNumber(), 2u); // on the next live record
        QVERIFY(!table.goTo(1));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, table.setFloat(2, 1)); // not editing
        table.edit();
        // With nine decimals this number needs 13 + 1 + 9 = 23 characters. The setter refuses it
        // and the record stays in editing, so the edit has to be cancelled.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, table.setFloat(2, 1e12)); // wider than 18
        table.cancel();
    }
    const QByteArray bytes = readAll(m_path);
    // The deleted record keeps its place and is still counted: 129 + 4 * 45 + 1 = 310 bytes.
    QCOMPARE(bytes.size(), HeaderLength + 4 * RecordLength + 1);
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), 4u);
    QCOMPARE(bytes.mid(HeaderLength, RecordLength), rateRecord("840.000000000", "20070306", "27.500000000"));
    // Deletion only sets the flag byte, so the records behind it keep their numbers.
    QCOMPARE(bytes.at(HeaderLength + RecordLength), '*');
    // Fields not set after append are stored as blanks, which is how an empty date or rate is told
    // from a zero.
    QCOMPARE(bytes.mid(HeaderLength + 3 * RecordLength, RecordLength),
             rateRecord("36.000000000", "        ", ""));
    QCOMPARE(bytes.back(), '\x1A');

    DbfTable table;
    table.open(m_path, false);
    QList<qint64> ids;
    // Moves over live records only, so the -1 of the deleted record is missing from the list.
    for (bool live = table.first(); live; live = table.next())
        ids.append(table.asInteger(0));
    QCOMPARE(ids, (QList<qint64>{840, 0, 36}));
    QVERIFY(table.goTo(2));
    QCOMPARE(table.asDate(1), QDate(2024, 2, 29));
    QCOMPARE(table.asFloat(2), 1234567.890123);
    QVERIFY(table.goTo(3));
    // Only isNull tells an empty field from a value: read as a number it gives 0.0, and read as a
    // date an invalid QDate.
    QVERIFY(table.isNull(1) && table.isNull(2));
    QCOMPARE(table.asDate(1), QDate());
    QCOMPARE(table.asFloat(2), 0.0);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, table.append()); // opened read-only
}

void TestDbfTable::readsForeignFieldTypes()
{
    const QList<DbfField> fields = {{"NAME", 'C', 10, 0, 0},
                                    {"AMOUNT", 'F', 12, 4, 0},
                                    {"ACTIVE", 'L', 1, 0, 0},
                                    {"COUNT", 'N', 5, 0, 0},
                                    {"DAY", 'D', 8, 0, 0}};
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The writer is given the record count at the start because the header goes out first. The
    // number of writeRecord calls has to match it.
    DbfWriter writer(file, fields, 2);
    // Each part has exactly its field's width, 10 + 12 + 1 + 5 + 8 = 36 bytes, with text padded on
    // the right and numbers on the left.
    writer.writeRecord(QByteArray("Dollar").leftJustified(10) + QByteArray("-12.5000").rightJustified(12) +
                       "T" + QByteArray("42").rightJustified(5) + "20070306");
    // The awkward forms: a blank name, a number with an exponent, a question mark for an undecided
    // logical value and a blank date.
    writer.writeRecord(QByteArray(10, ' ') + QByteArray("1.0E+02").rightJustified(12) + "?" +
                       QByteArray("-7").rightJustified(5) + QByteArray(8, ' '));
    writer.finish();
    file.close();

    DbfTable table;
    table.open(m_path, false);
    QVERIFY(table.first());
    // The padding behind the text is removed.
    QCOMPARE(table.asBytes(0), QByteArray("Dollar"));
    QCOMPARE(table.asFloat(1), -12.5);
    QVERIFY(table.asBoolean(2));
    QCOMPARE(table.asInteger(3), 42);
    QCOMPARE(table.asDate(4), QDate(2007, 3, 6));
    QVERIFY(table.next());
    QVERIFY(table.isNull(0));
    QCOMPARE(table.asFloat(1), 100.0);
    // The question mark reads as false.
    QVERIFY(!table.asBoolean(2));
    QCOMPARE(table.asInteger(3), -7);
    QVERIFY(!table.next());
    QVERIFY(table.eof());
}

void TestDbfTable::badFilesFailAndStayUntouched_data()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DbfWriter writer(buffer, rateFields, 1);
    // Skips the deletion flag, which the writer puts in front of the fields by itself.
    writer.writeRecord(rateRecord("840", "20070306", "26.1234").constData() + 1);
    writer.finish();
    const QByteArray good = buffer.data();
    // Overwrites bytes in place, so the length of the file and the offsets after the change stay
    // as they were. Each row can then spoil one property of an otherwise valid table.
    const auto with = [&good](int offset, const QByteArray& bytes) {
        QByteArray changed = good;
        changed.replace(offset, bytes.size(), bytes);
        return changed;
    };
    const auto le16 = [](quint16 value) {
        QByteArray bytes(2, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    const auto le32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };

    // A valid table of three records. One row lowers its count to 1, which leaves two whole
    // records behind the counted ones.
    QBuffer three;
    three.open(QIODevice::WriteOnly);
    DbfWriter threeWriter(three, rateFields, 3);
    for (const char* date : {"20070306", "20070307", "20070308"})
        threeWriter.writeRecord(rateRecord("840", date, "26.1234").constData() + 1);
    threeWriter.finish();
    // 32 + 256 * 32 + 1 = 8225 bytes of header. The length field is set to match, so the length
    // checks pass and the number of fields is what gets refused.
    QByteArray manyFields = good.left(32) + QByteArray(256 * 32, 'A') + '\x0D';
    qToLittleEndian<quint16>(quint16(manyFields.size()), manyFields.data() + 8);

    // Each row reaches one check, named by its reason.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << QByteArray() << "файл короче заголовка";
    QTest::newRow("shorter than the fixed header") << good.left(20) << "файл короче заголовка";
    QTest::newRow("unknown version") << with(0, "\x30") << "неизвестная версия файла";
    QTest::newRow("memo table") << with(0, "\x8B") << "неизвестная версия файла";
    // 40 bytes cannot hold the fixed 32, one descriptor of 32 and the terminator.
    QTest::newRow("header shorter than one field") << with(8, le16(40)) << "заголовок слишком короток";
    QTest::newRow("header longer than the file") << with(8, le16(5000)) << "заголовок длиннее файла";
    QTest::newRow("record of one byte") << with(10, le16(1)) << "неверная длина записи";
    // The header is said to end one byte early, just before its terminator.
    QTest::newRow("no terminator") << with(8, le16(HeaderLength - 1)) << "нет конца описания полей";
    QTest::newRow("descriptor past the header")
        << with(HeaderLength - 1, " ") << "описание поля выходит за заголовок";
    // The fields add up to 45 bytes with the flag, while the header now says 44.
    QTest::newRow("fields do not add up to the record")
        << with(10, le16(RecordLength - 1)) << "длина записи не совпадает с полями";
    // Promises two records where the file holds one.
    QTest::newRow("more records than the file holds") << with(4, le32(2)) << "файл короче, чем обещает";
    // This count times 45 does not fit in 32 bits, so the size has to be worked out in a wider
    // type or the check could be fooled.
    QTest::newRow("absurd record count") << with(4, le32(0xFFFFFFFF)) << "файл короче, чем обещает";
    QTest::newRow("records past the count") << [&three] {
        QByteArray bytes = three.data();
        qToLittleEndian<quint32>(1, bytes.data() + 4);
        return bytes;
    }() << "в файле больше записей";
    // The flag byte of the first record becomes zero, which is neither a blank nor an asterisk.
    QTest::newRow("zero-filled record")
        << with(HeaderLength, QByteArray(1, '\0')) << "не помечена ни как действующая, ни как удалённая";
    // The terminator stands where the first descriptor should begin.
    QTest::newRow("no fields") << with(32, "\x0D") << "нет ни одного поля";
    QTest::newRow("256 fields") << manyFields << "слишком много полей";
    QTest::newRow("field without a name") << with(32, QByteArray(11, '\0')) << "поле без имени";
    // Eleven characters fill the name bytes and leave no room for a closing zero, so ten is the
    // longest name.
    QTest::newRow("name of eleven characters") << with(32, "VALUTAIDENT") << "слишком длинное имя поля";
    QTest::newRow("blank in a name") << with(32, QByteArray("VALUTA ID\0\0", 11))
                                     << "недопустимый знак в имени поля";
    QTest::newRow("two fields of one name")
        << with(64, QByteArray("VALUTAID\0\0\0", 11)) << "два поля с одним именем";
    QTest::newRow("unknown field type") << with(32 + 11, "Q") << "неизвестный тип поля";
    QTest::newRow("zero-length number")
        << with(32 + 16, QByteArray(1, '\0')) << "неверная длина числового поля";
    QTest::newRow("number of 33 places") << with(32 + 16, "\x21") << "неверная длина числового поля";
    // 0x12 is 18, as many decimals as the field has places, which leaves no room for the point.
    QTest::newRow("as many decimals as places")
        << with(32 + 17, "\x12") << "неверное число знаков после запятой";
    QTest::newRow("date of six characters") << with(64 + 16, "\x06") << "неверная длина поля даты";
    // Six bytes from the type at 11 up to the length at 16: the type becomes C and the length 0.
    QTest::newRow("text of no characters")
        << with(32 + 11, QByteArray("C\0\0\0\0\0", 6)) << "неверная длина текстового поля";
    // Changes the type alone, so the field keeps its 18 places, while a logical field has one.
    QTest::newRow("logical of 18 characters") << with(32 + 11, "L") << "неверная длина логического поля";
}

void TestDbfTable::badFilesFailAndStayUntouched()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    writeAll(m_path, bytes);
    DbfTable table;
    try {
        // A rejected table has to say both why and which file, and both are looked for in the
        // message.
        table.open(m_path);
        QFAIL("a bad file was opened");
    } catch (const std::runtime_error& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(reason) && message.contains("Valuta.DBF"), qPrintable(message));
    }
    // A failed open leaves the object as if no table had been opened: moving gives false, and
    // changing or indexing throws.
    QVERIFY(!table.isActive());
    QVERIFY(!table.first());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, table.append());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, table.openIndex(m_indexPath, keyExpression));
    QCOMPARE(readAll(m_path), bytes);
    // The refused openIndex call must not leave an empty index file behind.
    QVERIFY(!QFile::exists(m_indexPath));
}

void TestDbfTable::headerThatCannotBeReadFails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("reason");
    // A fixed header with a valid version and valid lengths but a count of 0, so that nothing
    // except reading can go wrong.
    QByteArray start(32, '\0');
    start[0] = char(DbfHeader::Level4Version);
    qToLittleEndian<quint16>(HeaderLength, start.data() + 8);
    qToLittleEndian<quint16>(RecordLength, start.data() + 10);
    // The size is that of the file when it was looked at; the device holds what is left to read.
    QTest::newRow("device not open") << start << false << "файл не читается";
    QTest::newRow("cut inside the fixed part") << start.left(20) << true << "начало файла не читается";
    // 72 bytes in all: the fixed 32 arrive, while the 96 bytes of descriptors are cut after 40.
    QTest::newRow("cut inside the descriptors")
        << start + QByteArray(40, 'A') << true << "описание полей не читается";
}

void TestDbfTable::headerThatCannotBeReadFails()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opened);
    QFETCH(QString, reason);
    QBuffer device(&bytes);
    if (opened)
        device.open(QIODevice::ReadOnly);
    try {
        // The size passed in is larger than what the device holds. The checks on lengths therefore
        // pass, and the short read itself has to be noticed.
        DbfHeader::read(device, 4096);
        QFAIL("a header was read");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
    }
}

void TestDbfTable::bytesOfAnUnfinishedAppendAreNotDamage()
{
    DbfTable::create(m_path, rateFields);
    {
        DbfTable table;
        table.open(m_path);
        appendRate(table, 840, QDate(2007, 3, 6), 26.1);
    }
    // An append cut off after part of its record: the header still counts one record.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Offset 174, where the second record would start and where the end-of-file mark stands now.
    QVERIFY(file.seek(HeaderLength + RecordLength));
    // 1 + 18 + 4 + 18 = 41 bytes, less than a record of 45. Bytes behind the counted records are
    // accepted here, whereas two whole records there are refused in the table of bad files.
    file.write(rateRecord("978", "2007", ""));
    file.close();

    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    QCOMPARE(table.physicalRecordCount(), 1u);
    QVERIFY(!table.locateKey(key(978, "20070306")));
    // The new record goes to the place of the leftover bytes and replaces them.
    appendRate(table, 978, QDate(2007, 3, 6), 34.5);
    table.close();
    const QByteArray bytes = readAll(m_path);
    // Nothing of the unfinished append remains: 129 + 2 * 45 + 1 = 220.
    QCOMPARE(bytes.size(), HeaderLength + 2 * RecordLength + 1);
    QCOMPARE(bytes.mid(HeaderLength + RecordLength, RecordLength),
             rateRecord("978.000000000", "20070306", "34.500000000"));
}

void TestDbfTable::indexFollowsAppendEditAndDelete()
{
    DbfTable::create(m_path, rateFields);
    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    // There was no index file yet, so opening one on an empty table counts as a rebuild.
    QVERIFY(table.indexRebuilt());
    appendRate(table, 840, QDate(2007, 3, 6), 1); // 0
    appendRate(table, 36, QDate(2007, 3, 6), 2);  // 1
    appendRate(table, 840, QDate(2007, 3, 6), 3); // 2, same key as 0
    appendRate(table, -1, QDate(2007, 3, 7), 4);  // 3
    appendRate(table, 840, QDate(2007, 3, 1), 5); // 4

    QVERIFY(table.locateKey(key(840, "20070306")));
    QCOMPARE(table.recordNumber(), 0u); // the first of equal keys
    QVERIFY(table.locateKey(key(-1, "20070307")));
    // Number -1 takes two of its three places, so the key starts with one blank.
    QCOMPARE(table.currentKey(), QByteArray(" -120070307"));
    QVERIFY(!table.locateKey(key(36, "20070307")));
    QCOMPARE(table.recordNumber(), 3u); // a miss leaves the cursor

    QVERIFY(table.locateKey(key(840, "20070306")));
    // Removes the first of two equal keys. The index must then give record 2 for the same key, not
    // a miss.
    table.deleteRecord();
    QVERIFY(table.locateKey(key(840, "20070306")));
    QCOMPARE(table.recordNumber(), 2u);
    table.edit();
    // Changing a key field has to take the old key out of the index and put the new one in.
    table.setDate(1, QDate(2007, 3, 9));
    table.post();
    QVERIFY(!table.locateKey(key(840, "20070306")));
    QVERIFY(table.locateKey(key(840, "20070309")));
    table.close();

    // Reopened: the changes were kept in the index file, nothing is rebuilt.
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    // Each change was also written to the index file as it was made, so the file still matches the
    // table.
    QVERIFY(!table.indexRebuilt());
    QVERIFY(!table.locateKey(key(840, "20070306")));
    QVERIFY(table.locateKey(key(840, "20070309")));
    QCOMPARE(table.asFloat(2), 3.0);
    QVERIFY(table.locateKey(key(840, "20070301")));
    QCOMPARE(table.recordNumber(), 4u);
    QVERIFY(table.locateKey(key(36, "20070306")));
    QVERIFY(table.locateKey(key(-1, "20070307")));
}

void TestDbfTable::longIndexLogIsMergedAtOpen()
{
    DbfTable::create(m_path, rateFields);
    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    constexpr int count = 1500; // past the point where the log is merged into the sorted run
    // A hundred currencies with fifteen days each, written day by day.
    for (int n = 0; n < count; ++n)
        appendRate(table, n % 100, QDate(2000, 1, 1).addDays(n / 100), n);
    // This is record 7, the first day of currency 7. With it gone the group can start a day later,
    // so no empty slot is left in the merged file.
    QVERIFY(table.locateKey(key(7, "20000101")));
    table.deleteRecord();
    table.close();
    const qint64 header = 112;
    // The size of one entry in the run and in the log. The expected sizes are 112 + 1501 * 23 =
    // 34635 bytes before the merge and 112 + 100 * 40 + 1499 * 12 = 22100 after it.
    const qint64 stride = 11 + 4 + 8; // key, record number, rate
    const qint64 logged = QFileInfo(m_indexPath).size();
    QCOMPARE(logged, header + (count + 1) * stride); // every append and the deletion, one entry each

    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    // Merging the log works on the index file's own entries and does not count as a rebuild.
    QVERIFY(!table.indexRebuilt());
    // Merged: one group a currency, and a day slot and a rate for each live record.
    QCOMPARE(QFileInfo(m_indexPath).size(), header + 100 * 40 + (count - 1) * (4 + 8));
    QVERIFY(!table.locateKey(key(7, "20000101")));
    for (int n = 0; n < count; ++n) {
        if (n == 7)
            continue;
        QVERIFY(table.locateKey(
            key(n % 100, QDate(2000, 1, 1).addDays(n / 100).toString("yyyyMMdd").toLatin1())));
        QCOMPARE(table.asFloat(2), double(n));
    }
    // Opens once more, now from the merged file, to show that what the merge wrote is accepted.
    table.close();
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    QVERIFY(!table.indexRebuilt());
}

namespace {

// What the index hands over for one currency's key prefix: record number, date and rate.
QStringList walkOf(DbfTable& table, int id)
{
    // The empty date makes a bare three-byte prefix of the key, so all entries of that currency
    // are asked for. The text form lets a failed comparison show which record differs.
    QStringList seen;
    for (const DbfRecordWalk::DatedValue& dated : DbfRecordWalk(table).datedValues(key(id, "")))
        seen.append(QStringLiteral("%1 %2 %3")
                        .arg(dated.recordNumber)
                        .arg(dated.date().toString(Qt::ISODate))
                        .arg(dated.value));
    return seen;
}

} // namespace

void TestDbfTable::datedWalkGivesOnlyThatPrefixInFileOrder()
{
    DbfTable::create(m_path, rateFields);
    DbfTable table;
    table.open(m_path);
    // The third argument names the field whose values are kept beside the keys. datedValues needs
    // it, as the last check of this test shows.
    table.openIndex(m_indexPath, keyExpression, "CURS");
    appendRate(table, 840, QDate(2007, 3, 9), 1); // 0: dates out of order in the file
    appendRate(table, 36, QDate(2007, 3, 6), 2);  // 1
    appendRate(table, 840, QDate(2007, 3, 6), 3); // 2
    appendRate(table, 84, QDate(2007, 3, 6), 4);  // 3: " 84" is no prefix of "840"
    appendRate(table, 840, QDate(2007, 3, 7), 5); // 4
    // Ordered by record number, although the dates run 9, 6, 7 March.
    const QStringList first = {"0 2007-03-09 1", "2 2007-03-06 3", "4 2007-03-07 5"};
    QCOMPARE(walkOf(table, 840), first);
    table.close();

    // Reopened, with the entries in the file's body, then changed again: a deletion, a record
    // moved to another currency, a new one, and a rate edited in place.
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression, "CURS");
    QVERIFY(!table.indexRebuilt());
    // Gives the same list as before the reopening, although the entries now come from the file.
    QCOMPARE(walkOf(table, 840), first);
    QVERIFY(table.locateKey(key(840, "20070306")));
    table.deleteRecord();
    QVERIFY(table.locateKey(key(36, "20070306")));
    table.edit();
    // Moves record 1 from currency 36 to 840. It has to leave one walk and appear in the other at
    // its place in file order, between records 0 and 4.
    table.setInteger(0, 840);
    table.post();
    QVERIFY(table.locateKey(key(840, "20070307")));
    table.edit();
    // The key does not change here, so the index has to notice a new rate even when the entry
    // stays where it is.
    table.setFloat(2, 5.5);
    table.post();
    appendRate(table, 840, QDate(2007, 3, 1), 6); // 5
    const QStringList changed = {"0 2007-03-09 1", "1 2007-03-06 2", "4 2007-03-07 5.5", "5 2007-03-01 6"};
    QCOMPARE(walkOf(table, 840), changed);
    QCOMPARE(walkOf(table, 36), QStringList());
    QCOMPARE(walkOf(table, 84), QStringList{"3 2007-03-06 4"});
    table.close();

    // The changes were logged with their rates; an index over another value field is rebuilt.
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression, "CURS");
    QVERIFY(!table.indexRebuilt());
    QCOMPARE(walkOf(table, 840), changed);
    // The value field is part of what identifies an index file. With another one the stored
    // numbers would be wrong, so the file is not reused, and the values are now currency numbers.
    table.openIndex(m_indexPath, keyExpression, "VALUTAID");
    QVERIFY(table.indexRebuilt());
    QCOMPARE(walkOf(table, 84), QStringList{"3 2007-03-06 84"});
    // Without a value field the index has no rates to hand over, and the walk throws instead of
    // giving zeros.
    table.openIndex(m_indexPath, keyExpression);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, walkOf(table, 840));
}

void TestDbfTable::locateFindsTheFirstOfManyEqualKeys()
{
    // Equal keys over more than one stretch of the sorted run, behind a smaller key.
    DbfTable::create(m_path, rateFields);
    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    // Records 0 to 99 share one key. A binary search can land anywhere among them and has to go
    // back to the first.
    for (int n = 0; n < 100; ++n)
        appendRate(table, 840, QDate(2007, 3, 6), n);
    // The smallest key is in the last record, so sorting has to move it in front of the hundred
    // others.
    appendRate(table, 36, QDate(2007, 3, 6), 100);
    table.close();
    // Forces a build from the records. Otherwise the entries would come from the log of the
    // appends.
    QFile::remove(m_indexPath);
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    QVERIFY(table.indexRebuilt());
    QVERIFY(table.locateKey(key(840, "20070306")));
    QCOMPARE(table.recordNumber(), 0u);
    table.deleteRecord();
    QVERIFY(table.locateKey(key(840, "20070306")));
    QCOMPARE(table.recordNumber(), 1u);
    QVERIFY(table.locateKey(key(36, "20070306")));
    QCOMPARE(table.recordNumber(), 100u);
    // Two misses: a date after the last one of a known currency, and a currency above all others.
    QVERIFY(!table.locateKey(key(840, "20070307")));
    QVERIFY(!table.locateKey(key(999, "20070306")));
}

namespace {

// Checks every lookup and every walk of the index against the table's live records: each key
// finds its first record, each currency's walk gives its records with dates and rates in file
// order; days around and between the records miss.
void verifyIndex(DbfTable& table)
{
    // What the index should say, gathered from the records' bytes without using the index.
    QMap<QByteArray, quint32> firstOfKey;
    QMap<QByteArray, double> rateOfKey; // of the first record of the key
    QMap<int, QStringList> byCurrency;
    // Starts with a currency that is not in the tables checked here.
    QList<std::pair<int, QDate>> misses{{999, QDate(2007, 3, 6)}};
    DbfRecordWalk walk(table);
    walk.forEachLiveRecord([&](const char* record, quint32 number) {
        const int id = int(walk.floatIn(record, 0));
        const QDate date = walk.dateIn(record, 1);
        // A record without a date still has a key, with eight blanks in the date's place.
        const QByteArray k = key(id, date.isValid() ? date.toString("yyyyMMdd").toLatin1() : "        ");
        // The walk goes by record number, so the first record met with a key is the one a lookup
        // must return.
        if (!firstOfKey.contains(k)) {
            firstOfKey[k] = number;
            rateOfKey[k] = walk.floatIn(record, 2);
        }
        // Undated records are listed too, with an empty date text, so the walk of the index has to
        // hand them over as well.
        byCurrency[id].append(QStringLiteral("%1 %2 %3")
                                  .arg(number)
                                  .arg(date.toString(Qt::ISODate))
                                  .arg(walk.floatIn(record, 2)));
        // The neighbours of each date may be days that do exist. The check below therefore
        // compares with firstOfKey and does not simply expect a miss.
        if (date.isValid())
            misses.append({{id, date.addDays(-1)}, {id, date.addDays(1)}});
    });
    for (auto it = firstOfKey.begin(); it != firstOfKey.end(); ++it) {
        QVERIFY2(table.locateKey(it.key()), it.key().constData());
        QCOMPARE(table.recordNumber(), it.value());
        // The rate is compared as well as the number, because after a lookup it may come from the
        // index and not from the record.
        QCOMPARE(table.asFloat(2), rateOfKey[it.key()]);
        // Blanks do not parse as a date, so undated keys are looked up by their bytes only.
        const QDate date = QDate::fromString(QString::fromLatin1(it.key().mid(3)), "yyyyMMdd");
        if (date.isValid()) {
            QVERIFY(table.locateDated(it.key().left(3), date));
            QCOMPARE(table.recordNumber(), it.value());
            QCOMPARE(table.asFloat(2), rateOfKey[it.key()]);
        }
    }
    for (const auto& [id, date] : misses) {
        const QByteArray k = key(id, date.toString("yyyyMMdd").toLatin1());
        QCOMPARE(table.locateKey(k), firstOfKey.contains(k));
        QCOMPARE(table.locateDated(k.left(3), date), firstOfKey.contains(k));
    }
    for (auto it = byCurrency.begin(); it != byCurrency.end(); ++it)
        QCOMPARE(walkOf(table, it.key()), it.value());
}

} // namespace

void TestDbfTable::indexAgreesWithTheRecords_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("built and written") << "built";
    QTest::newRow("read from its file") << "loaded";
    QTest::newRow("table opened read-only") << "readonly";
    QTest::newRow("index file not writable") << "unwritable";
}

void TestDbfTable::indexAgreesWithTheRecords()
{
    // A daily currency with a missing day, a monthly one written newest first, two records of one
    // key, a record without a date and a negative currency number, interleaved in the file.
    QFETCH(QString, how);
    {
        // Written directly as a file, so the index is built from the records in one go and not by
        // a series of appends.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QList<QByteArray> records;
        // Goes from December 2007 back to January 2000 with rates from 20 to 115, so dates fall as
        // record numbers rise.
        for (int n = 0; n < 96; ++n) {
            const QByteArray monthly = QDate(2007, 12, 1).addMonths(-n).toString("yyyyMMdd").toLatin1();
            records.append(rateRecord("36", monthly, QByteArray::number(20 + n).constData()));
            // Nineteen daily records from 1 to 20 March, without the 10th.
            if (n < 20 && n != 9) {
                const QByteArray daily = QDate(2007, 3, 1).addDays(n).toString("yyyyMMdd").toLatin1();
                records.append(rateRecord("840", daily, QByteArray::number(26 + n).constData()));
            }
        }
        // Records of 6, 5 and 6 March: the two equal keys are apart in the file, and the first of
        // them has rate 1.
        records.append(rateRecord("978", "20070306", "1"));
        records.append(rateRecord("978", "20070305", "3"));
        records.append(rateRecord("978", "20070306", "2"));
        records.append(rateRecord("124", "        ", "7"));
        records.append(rateRecord("-1", "20070306", "8"));
        DbfWriter writer(file, rateFields, quint32(records.size()));
        for (const QByteArray& record : records)
            writer.writeRecord(record.constData() + 1);
        writer.finish();
    }
    if (how == "loaded") {
        // Builds the index file and closes it, so that the table opened next finds it ready.
        DbfTable table;
        table.open(m_path);
        table.openIndex(m_indexPath, keyExpression, "CURS");
    } else if (how == "unwritable") {
        // A folder at the index path keeps the file from being written. The index then works from
        // memory and leaves a warning.
        QVERIFY(QDir().mkdir(m_indexPath));
    }
    DbfTable table;
    table.open(m_path, how != "readonly");
    table.openIndex(m_indexPath, keyExpression, "CURS");
    QCOMPARE(table.indexRebuilt(), how != "loaded");
    // A reader also builds its index without a file, but as it does not try to write one there is
    // no warning.
    QCOMPARE(table.indexWarning().isEmpty(), how != "unwritable");
    verifyIndex(table);
    // A table opened for reading cannot take the changes below.
    if (how == "readonly")
        return;

    // Changes: the first of two equal keys deleted, a monthly rate edited, the missing day added,
    // a date cleared.
    QVERIFY(table.locateDated("978", QDate(2007, 3, 6)));
    // The other record of 6 March has to become the first of its key.
    table.deleteRecord();
    // The prefix has to be padded to three places, as it stands in the key.
    QVERIFY(table.locateDated(" 36", QDate(2005, 6, 1)));
    table.edit();
    table.setFloat(2, 99.5);
    table.post();
    QCOMPARE(table.asFloat(2), 99.5); // the record's new rate, not the one the index gave
    appendRate(table, 840, QDate(2007, 3, 10), 35);
    QVERIFY(table.locateDated("840", QDate(2007, 3, 20)));
    table.edit();
    // The key becomes the currency with a blank date, so the entry leaves the dated ones but stays
    // in the currency's walk.
    table.setNull(1);
    table.post();
    verifyIndex(table);
    table.close();

    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression, "CURS");
    // The changes were saved with the index file in the other cases. Where it could not be
    // written, the index is built again from the records.
    QCOMPARE(table.indexRebuilt(), how == "unwritable");
    verifyIndex(table);
}

void TestDbfTable::datedKeyCheckAgreesWithTheKey_data()
{
    // A record's currency number as the field holds it, and a key's prefix asked for; the check
    // must say what making the record's key and comparing it says.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("this program's form") << QByteArray("840.000000000") << QByteArray("840");
    QTest::newRow("another number") << QByteArray("840.000000000") << QByteArray("841");
    QTest::newRow("a shorter number's digits") << QByteArray("84.000000000") << QByteArray("840");
    QTest::newRow("a longer number") << QByteArray("8400.000000000") << QByteArray("840");
    QTest::newRow("no decimals") << QByteArray("7") << QByteArray("  7");
    QTest::newRow("negative") << QByteArray("-1.000000000") << QByteArray(" -1");
    QTest::newRow("zero") << QByteArray("0.000000000") << QByteArray("  0");
    QTest::newRow("negative zero") << QByteArray("-0.000000000") << QByteArray("  0");
    QTest::newRow("rounded up") << QByteArray("839.600000000") << QByteArray("840");
    QTest::newRow("rounded down") << QByteArray("840.400000000") << QByteArray("840");
    // The number is rounded to a whole one for the key, and this row and the next ask for both
    // neighbours of the same half.
    QTest::newRow("half away from zero") << QByteArray("840.500000000") << QByteArray("841");
    QTest::newRow("not the half below") << QByteArray("840.500000000") << QByteArray("840");
    QTest::newRow("leading zero in the field") << QByteArray("0840.000") << QByteArray("840");
    QTest::newRow("leading zero asked") << QByteArray("084.000") << QByteArray("084");
    QTest::newRow("plus sign") << QByteArray("+840.000") << QByteArray("840");
    QTest::newRow("blank field") << QByteArray("") << QByteArray("  0");
    QTest::newRow("not a number") << QByteArray("8x0.000") << QByteArray("  0");
    // STR gives asterisks when a number does not fit its width. The next row has the same
    // asterisks in the field itself.
    QTest::newRow("too wide for the key") << QByteArray("1234.000") << QByteArray("***");
    QTest::newRow("asterisks in the field") << QByteArray("***") << QByteArray("***");
    QTest::newRow("digits after the point's zeros") << QByteArray("840.0001") << QByteArray("840");
}

void TestDbfTable::datedKeyCheckAgreesWithTheKey()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, prefix);
    // The fields where a record's bytes hold them, past the deletion flag.
    const DbfKeyExpression expression(
        keyExpression, {{"VALUTAID", 'N', 18, 9, 1}, {"CURSDATE", 'D', 8, 0, 19}, {"CURS", 'N', 18, 9, 27}});
    const QDate date(2007, 3, 6);
    // The date asked for, the day after it and no date at all. The last two must not match
    // whatever the number field holds.
    for (const QByteArray& dateBytes :
         {QByteArray("20070306"), QByteArray("20070307"), QByteArray("        ")}) {
        const QByteArray record = rateRecord(field.constData(), dateBytes.constData(), "26.5");
        // Left unfilled because keyOf writes all of its bytes.
        QByteArray made(expression.keyLength(), Qt::Uninitialized);
        expression.keyOf(record.constData(), made.data());
        // The quick check on the raw record has to give the same answer as building the eleven
        // bytes and comparing them.
        QCOMPARE(expression.hasDatedKey(record.constData(), prefix.constData(), qint32(date.toJulianDay())),
                 made == prefix + "20070306");
    }
}

void TestDbfTable::largeIndexIsBuiltInKeyOrder()
{
    // Enough records for the build to sort by buckets of the key's first bytes: currencies
    // sharing a bucket (840 and 843, 975 and 978), one written by ascending dates, one by
    // descending dates, and equal keys that must stay in record order.
    const int ids[] = {840, 36, 978, 843, 5, 975, 124};
    constexpr int count = 70000;
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        DbfWriter writer(file, rateFields, count);
        for (int n = 0; n < count; ++n) {
            const int id = ids[n % 7];
            // Currency 975 goes from day 9999 down to 0. Currency 5 changes its day every 70
            // records and so has ten equal keys a day. The others go up by a day at each turn.
            const int day = id == 975 ? (count - n) / 7 : id == 5 ? n / 70 : n / 7;
            // The rate holds n, the record's own number, which is read back later to check the
            // order of equal keys.
            const QByteArray record =
                rateRecord(QByteArray::number(id).constData(),
                           QDate(2000, 1, 1).addDays(day).toString("yyyyMMdd").toLatin1(),
                           QByteArray::number(n).constData())
                    .mid(1);
            writer.writeRecord(record.constData());
        }
        writer.finish();
    }
    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    QVERIFY(table.indexRebuilt());
    QBuffer copy;
    QVERIFY(copy.open(QIODevice::WriteOnly));
    // The copy is written in index order, so its physical order shows the order in which the build
    // sorted the entries.
    QCOMPARE(DbfRecordWalk(table).copyTo(copy), quint32(count));
    writeAll(m_dir->filePath("copy.dbf"), copy.data());
    DbfTable ordered;
    // Opened without an index, so first and next follow the file.
    ordered.open(m_dir->filePath("copy.dbf"), false);
    QByteArray previousKey;
    qint64 previousNumber = -1;
    int seen = 0;
    for (bool live = ordered.first(); live; live = ordered.next(), ++seen) {
        const QByteArray next =
            key(int(ordered.asInteger(0)), ordered.asDate(1).toString("yyyyMMdd").toLatin1());
        const qint64 number = ordered.asInteger(2);
        // Keys may repeat, but within one key the record numbers must rise. An unstable sort would
        // fail here.
        QVERIFY2(previousKey < next || (previousKey == next && previousNumber < number),
                 qPrintable(QStringLiteral("record %1 after %2").arg(number).arg(previousNumber)));
        previousKey = next;
        previousNumber = number;
    }
    // Ensures that the loop has seen every record and did not stop early.
    QCOMPARE(seen, count);
}

void TestDbfTable::indexOfManyCurrenciesAgreesWithTheRecords()
{
    // More currencies than the build's first table of groups holds, one rate a day each, day by
    // day as an archive grows; long enough for the build to reserve each currency's share. One
    // currency starts late, one is quoted every third day, one is written newest first.
    constexpr int currencies = 40, days = 1200;
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QList<QByteArray> records;
        for (int day = 0; day < days; ++day) {
            for (int c = 0; c < currencies; ++c) {
                // Currency 1 has nothing in the first 600 days, and currency 2 has a rate only on
                // days divisible by three.
                if ((c == 1 && day < days / 2) || (c == 2 && day % 3 != 0))
                    continue;
                // Currency 3 gets day 1199 first and day 0 last.
                const int shown = c == 3 ? days - 1 - day : day;
                const QByteArray date = QDate(1990, 1, 1).addDays(shown).toString("yyyyMMdd").toLatin1();
                // The rate tells both currency and day, so a value put into the wrong group or
                // slot shows up: currency 2 on day 3 has 20003.
                records.append(rateRecord(QByteArray::number(100 + 7 * c).constData(), date,
                                          QByteArray::number(c * 10000 + shown).constData()));
            }
        }
        DbfWriter writer(file, rateFields, quint32(records.size()));
        for (const QByteArray& record : records)
            writer.writeRecord(record.constData() + 1);
        writer.finish();
    }
    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression, "CURS");
    QVERIFY(table.indexRebuilt());
    verifyIndex(table);
}

void TestDbfTable::batchOfManyChangesIsWrittenOrDroppedWhole_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("committed") << true;
    QTest::newRow("cancelled") << false;
}

void TestDbfTable::batchOfManyChangesIsWrittenOrDroppedWhole()
{
    // Every record of a large table changed in one batch, found through the index as an import
    // finds them, and the first hundred changed twice: more changed records than one block of
    // the batch keeps, more lookups than it reads through the map before it lets the pages go.
    QFETCH(bool, commit);
    constexpr int count = 30000;
    // 30000 days from here end in 2032. Record n is n days after this date and has rate n.
    const QDate first(1950, 1, 1);
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        DbfWriter writer(file, rateFields, count);
        for (int n = 0; n < count; ++n)
            writer.writeRecord(rateRecord("840", first.addDays(n).toString("yyyyMMdd").toLatin1(),
                                          QByteArray::number(n).constData())
                                   .constData() +
                               1);
        writer.finish();
    }
    const QByteArray before = readAll(m_path);
    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression, "CURS");
    table.beginBatch();
    // The last hundred turns go back to records 0 to 99, which already have a change waiting in
    // the batch.
    for (int n = 0; n < count + 100; ++n) {
        QVERIFY(table.locateDated("840", first.addDays(n % count)));
        // Holds on the second visit too: the waiting 0.5 is not seen before the commit.
        QCOMPARE(table.asFloat(2), double(n % count)); // the table as it was
        table.edit();
        // The first change adds 0.5 and the second 0.75 to the original number, so a record shows
        // which of the two was kept.
        table.setFloat(2, n % count + (n < count ? 0.5 : 0.75));
        table.post();
    }
    if (!commit) {
        table.cancelBatch();
        // The waiting changes were held outside the file, so after the cancel it is the same byte
        // for byte.
        QCOMPARE(readAll(m_path), before);
    } else {
        table.commitBatch();
    }
    // After a commit record 5 holds 5.75 and record 500 holds 500.5. After a cancel each record
    // holds its own number.
    const auto expected = [&](int n) { return !commit ? n : n + (n < 100 ? 0.75 : 0.5); };
    // The first turn looks at the table that ran the batch, the second at what a new open reads
    // from the files.
    for (int reopened = 0; reopened < 2; ++reopened) {
        DbfRecordWalk walk(table);
        const std::vector<DbfRecordWalk::DatedValue> dated = walk.datedValues("840");
        QCOMPARE(int(dated.size()), count);
        for (const DbfRecordWalk::DatedValue& value : dated) {
            QCOMPARE(value.date(), first.addDays(value.recordNumber));
            QCOMPARE(value.value, expected(int(value.recordNumber)));
        }
        // Reads the rates from the records themselves, while the loop above took them from the
        // index. Both have to agree.
        walk.forEachLiveRecord([&](const char* record, quint32 number) {
            QCOMPARE(walk.floatIn(record, 2), expected(int(number)));
        });
        QVERIFY(table.locateDated("840", first.addDays(count - 1)));
        QCOMPARE(table.asFloat(2), expected(count - 1));
        table.close();
        table.open(m_path);
        table.openIndex(m_indexPath, keyExpression, "CURS");
        // Committed or cancelled, the batch must leave an index file that matches the table.
        QVERIFY(!table.indexRebuilt());
    }
}

void TestDbfTable::indexRebuiltWhenMissingDamagedOrStale_data()
{
    // Each row reaches one check of the index file, named by the reason the reader gives; resealed
    // rows keep every checksum right, so that only the check they name can refuse the file. No
    // reason: the file is read, and a damaged group is found when it is first used.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "файл не открывается";
    QTest::newRow("shorter than its header") << "stub"
                                             << "файл короче заголовка";
    // An empty reason means that the reader accepts the file. The checksum of the body leaves out
    // values and slots, so this fault shows up later.
    QTest::newRow("byte of the values flipped") << "flipbody"
                                                << "";
    QTest::newRow("byte of the run flipped") << "fliprun"
                                             << "неверная контрольная сумма групп и ряда";
    QTest::newRow("byte of the log flipped") << "fliplog"
                                             << "неверная контрольная сумма журнала";
    QTest::newRow("header checksum") << "headersum"
                                     << "неверная контрольная сумма заголовка";
    QTest::newRow("cut short") << "truncate"
                               << "длина файла не совпадает с заголовком";
    QTest::newRow("bytes past the log") << "longer"
                                        << "длина файла не совпадает с заголовком";
    QTest::newRow("table grown by another program") << "grow"
                                                    << "сделан для другого числа записей";
    QTest::newRow("record changed by another program") << "rewrite"
                                                       << "таблица с тех пор изменена";
    QTest::newRow("made for another key") << "otherkey"
                                          << "сделан для другого ключа";
    QTest::newRow("file of the second form") << "secondform"
                                             << "файл другого вида";
    // The counterpart of the resealed rows: with nothing changed the file has to be accepted, or a
    // refusal in the other rows would prove nothing.
    QTest::newRow("resealed as it was") << "asitwas"
                                        << "";
    QTest::newRow("left mid-update, resealed") << "updating"
                                               << "изменение таблицы не было закончено";
    QTest::newRow("flag of a later form, resealed") << "laterflag"
                                                    << "неизвестные флаги заголовка";
    QTest::newRow("key of another length, resealed") << "keylength"
                                                     << "ключ другой длины";
    QTest::newRow("another record count, resealed") << "recordcount"
                                                    << "сделан для другого числа записей";
    QTest::newRow("another change time of the table, resealed") << "changetime"
                                                                << "таблица с тех пор изменена";
    QTest::newRow("more groups than records") << "groupcount"
                                              << "групп больше, чем записей в таблице";
    QTest::newRow("longer run than the table") << "runcount"
                                               << "в ряду больше элементов, чем записей в таблице";
    QTest::newRow("more values than records") << "valuecount"
                                              << "значений больше, чем записей в таблице";
    QTest::newRow("log longer than it can be") << "logcount"
                                               << "журнал длиннее возможного";
    QTest::newRow("more slots than groups can have") << "slotcount"
                                                     << "ячеек больше, чем может быть у групп";
    // A group of dates makes sense only if the key ends with a date, so it cannot be kept for a
    // key of the currency alone.
    QTest::newRow("groups of dates for a key without one, resealed") << "undated"
                                                                     << "группы по датам у ключа без даты";
    QTest::newRow("log names a record past the table, resealed") << "logrecord"
                                                                 << "запись за концом таблицы";
    QTest::newRow("group of an unknown form, resealed") << "groupflags"
                                                        << "неверные группы";
    QTest::newRow("group key longer than the prefix, resealed") << "groupkey"
                                                                << "неверные группы";
    QTest::newRow("group past the year 9999, resealed") << "groupdays"
                                                        << "неверные группы";
    QTest::newRow("slot area larger than its groups, resealed") << "slots"
                                                                << "неверные группы";
    QTest::newRow("run out of order, resealed") << "runorder"
                                                << "ряд не по порядку ключей";
}

namespace {

// The index file with `change` made to its header and the checksums of its body (its groups and
// run) and log, as the changed header divides them, and of the header, made right again.
QByteArray resealed(const QByteArray& index, const std::function<void(DbfIndexHeader&)>& change)
{
    DbfIndexHeader header = DbfIndexHeader::decode(index).value();
    change(header);
    // Key, record number and rate of one entry of the run or the log.
    constexpr qint64 stride = 11 + 4 + 8;
    // The header is followed by groups of 40 bytes, values of 8, slots of 4, the run and then the
    // log. All positions come from the counts in the changed header, so those have to fit the
    // bytes passed in.
    const qint64 groupsEnd = DbfIndexHeader::Size + qint64(header.groupCount) * 40;
    const qint64 runAt = groupsEnd + qint64(header.valueCount) * 8 + qint64(header.slotCount) * 4;
    const qint64 bodyEnd = runAt + qint64(header.runCount) * stride;
    DbfStreamHash body;
    body.add(index.constData() + DbfIndexHeader::Size, groupsEnd - DbfIndexHeader::Size);
    // Values and slots are passed over. They are covered by a checksum in their group, which is
    // looked at when the group is first used.
    body.add(index.constData() + runAt, bodyEnd - runAt);
    DbfStreamHash log;
    // The log takes the rest of the file, whatever its count says.
    log.add(index.constData() + bodyEnd, index.size() - bodyEnd);
    header.bodyHash = body.result();
    header.logHash = log.result();
    // The header's own checksum covers the two set above, so encoding has to come last.
    return header.encode() + index.mid(DbfIndexHeader::Size);
}

// The index file with `change` made to its header and only the header's own checksum made right:
// for counts no checksum of the rest could follow.
QByteArray headerChanged(const QByteArray& index, const std::function<void(DbfIndexHeader&)>& change)
{
    DbfIndexHeader header = DbfIndexHeader::decode(index).value();
    change(header);
    // The body and log checksums stay old on purpose: the reader has to refuse the count before it
    // goes on to use it.
    return header.encode() + index.mid(DbfIndexHeader::Size);
}

// The table's state as its writer records it in the index file: its record count and file stamp.
DbfTableState tableState(const QString& tablePath)
{
    PositionalFile file;
    if (!file.open(tablePath, false))
        return {};
    // The count is taken from the table's header at offset 4, the stamp from the open file.
    return {qFromLittleEndian<quint32>(readAll(tablePath).constData() + 4), file.stamp()};
}

// Why the index file's reader refuses the file at `indexPath`, or nothing when it reads it, for
// `table` and the key `expression` over the rate fields, the index made as a table makes it.
QString refusalOf(const QString& indexPath, const DbfTableState& table, const QString& expression,
                  QIODevice* cut = nullptr)
{
    // The key reads fields at their offsets in a record, so these are filled in here: 1, 19 and
    // 27, the first behind the deletion flag.
    QList<DbfField> fields = rateFields;
    for (int i = 0, offset = 1; i < fields.size(); offset += fields[i].length, ++i)
        fields[i].offset = offset;
    const DbfKeyExpression key(expression, fields);
    // The expression with a bar behind it is what the index is identified by when it is opened
    // without a value field.
    const QByteArray made = expression.toUtf8() + '|';
    DbfIndexLayout layout(key.keyLength(), key.endsWithDate());
    DbfIndexFile file(key.keyLength(), DbfIndexHeader::hash(made.constData(), made.size()));
    // The entries of the log are not needed here, only whether the file is accepted.
    const auto logged = [](const DbfIndexLayout::Entry&, bool) {};
    // With a device to read from, the size still comes from the whole file on disk, so the reader
    // meets an end it was not told about.
    const bool read = cut ? file.read(*cut, QFileInfo(indexPath).size(), table, layout, logged)
                          : file.read(indexPath, table, layout, logged);
    return read ? QString() : file.refusal();
}

} // namespace

namespace {

// FNV-1a over bytes.
quint64 fnv(const QByteArray& bytes)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (const char byte : bytes) {
        // A plain char may be signed. Without the cast a byte of 0x80 or more would set all the
        // upper bits of the hash.
        hash ^= uchar(byte);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// An index of the second form, one flat run of keys and record numbers, that the reader of that
// form would take: made for the table state that `index` (of the present form) records, over the
// 840 records of March 2007 numbered from 0 by day.
QByteArray inSecondForm(const QByteArray& index)
{
    // Takes 64 bits at a time and folds the upper bits down after the multiplication, unlike the
    // byte-wise hash above.
    const auto mix = [](quint64 hash, quint64 word) {
        hash = (hash ^ word) * 0x100000001b3ull;
        return hash ^ (hash >> 29);
    };
    QByteArray entries;
    quint64 entriesHash = 0xcbf29ce484222325ull;
    for (quint32 day = 1; day <= 20; ++day) {
        // 11 bytes of key and 4 of record number make 15 bytes an entry, without a rate.
        QByteArray padded = key(840, QDate(2007, 3, int(day)).toString("yyyyMMdd").toLatin1());
        entries += padded;
        entries.append(4, '\0');
        qToLittleEndian<quint32>(day - 1, entries.data() + entries.size() - 4);
        // The entry is stored without padding, and only the hash works on the key filled up to two
        // whole words.
        padded.append(16 - padded.size(), '\0');
        for (const quint64 word : {qFromBigEndian<quint64>(padded.constData()),
                                   qFromBigEndian<quint64>(padded.constData() + 8), quint64(day - 1)})
            entriesHash = mix(entriesHash, word);
    }
    // 80 bytes against the 112 of the present form. The checksums are right for the older form, so
    // the file has to be refused for its kind and not for damage.
    QByteArray header(80, '\0');
    memcpy(header.data(), "KVRDIDX2", 8);
    qToLittleEndian<quint32>(11, header.data() + 8);
    memcpy(header.data() + 16, index.constData() + 16, 4); // the table's record count
    qToLittleEndian<quint32>(20, header.data() + 20);
    memcpy(header.data() + 32, index.constData() + 32, 16); // the table's file stamp
    qToLittleEndian<quint64>(fnv(keyExpression.toUtf8()), header.data() + 48);
    qToLittleEndian<quint64>(entriesHash, header.data() + 56);
    // The start value of the hash, which is what hashing no bytes at all gives.
    qToLittleEndian<quint64>(0xcbf29ce484222325ull, header.data() + 64);
    // Covers the 72 bytes before it and is therefore written last.
    qToLittleEndian<quint64>(fnv(header.left(72)), header.data() + 72);
    return header + entries;
}

} // namespace

void TestDbfTable::indexRebuiltWhenMissingDamagedOrStale()
{
    QFETCH(QString, change);
    makeIndexedTable();
    QByteArray index = readAll(m_indexPath);
    // The one group comes right after the header. Its key is at 0, its first day at 8, its flags
    // at 20 and its own checksum at 32.
    constexpr int groupAt = DbfIndexHeader::Size;
    QByteArray dbf = readAll(m_path);
    QThread::msleep(30); // past the file system's clock tick, as another program's write would be
    QString expression = keyExpression;
    if (change == "missing") {
        QVERIFY(QFile::remove(m_indexPath));
    } else if (change == "stub") {
        // 50 bytes are less than the 112 of the header.
        writeAll(m_indexPath, index.left(50));
    } else if (change == "flipbody") {
        index[groupAt + 40 + 1] = char(index[groupAt + 40 + 1] ^ 0x01); // a rate's bits, past the group
        writeAll(m_indexPath, index);
    } else if (change == "fliprun") {
        // A rate's bits in the run's last entry, the log's one entry after it.
        const qsizetype rate = index.size() - 2 * 23 + 16;
        // The run's last entry starts 46 bytes before the end. Its rate follows 15 bytes of key
        // and record number, so offset 16 is the rate's second byte.
        index[rate] = char(index[rate] ^ 0x01);
        writeAll(m_indexPath, index);
    } else if (change == "fliplog") {
        // The last byte of the rate in the log's one entry.
        index[index.size() - 1] = char(index[index.size() - 1] ^ 0x01);
        writeAll(m_indexPath, index);
    } else if (change == "headersum") {
        // The header ends with its checksum, so this changes the checksum and leaves what it
        // covers alone.
        index[DbfIndexHeader::Size - 1] = char(index[DbfIndexHeader::Size - 1] ^ 0x01);
        writeAll(m_indexPath, index);
    } else if (change == "asitwas") {
        writeAll(m_indexPath, resealed(index, [](DbfIndexHeader&) {}));
    } else if (change == "longer") {
        writeAll(m_indexPath, index + QByteArray(5, '\0'));
    } else if (change == "laterflag") {
        // The flags after the magic and the key length; the header's checksum closes it.
        QByteArray header = resealed(index, [](DbfIndexHeader&) {}).left(DbfIndexHeader::Size);
        // The bit is set in the encoded bytes, after resealing, so the header's checksum has to be
        // worked out again by hand.
        header[12] = char(header[12] | 2);
        qToLittleEndian<quint64>(DbfIndexHeader::hash(header.constData(), DbfIndexHeader::Size - 8),
                                 header.data() + DbfIndexHeader::Size - 8);
        writeAll(m_indexPath, header + index.mid(DbfIndexHeader::Size));
    } else if (change == "updating") {
        writeAll(m_indexPath, resealed(index, [](DbfIndexHeader& header) { header.updating = true; }));
    } else if (change == "keylength") {
        writeAll(m_indexPath, resealed(index, [](DbfIndexHeader& header) { header.keyLength = 12; }));
    } else if (change == "recordcount") {
        writeAll(m_indexPath, resealed(index, [](DbfIndexHeader& header) { header.recordCount = 19; }));
    } else if (change == "groupcount") {
        // One more than the 22 records of the table, the smallest count that is too large. The two
        // rows after this one use the same limit.
        writeAll(m_indexPath, headerChanged(index, [](DbfIndexHeader& header) { header.groupCount = 23; }));
    } else if (change == "runcount") {
        writeAll(m_indexPath, headerChanged(index, [](DbfIndexHeader& header) { header.runCount = 23; }));
    } else if (change == "valuecount") {
        writeAll(m_indexPath, headerChanged(index, [](DbfIndexHeader& header) { header.valueCount = 23; }));
    } else if (change == "logcount") {
        writeAll(m_indexPath,
                 headerChanged(index, [](DbfIndexHeader& header) { header.logCount = 0x80000001; }));
    } else if (change == "slotcount") {
        // One above what the groups could use at most, so the limit itself is not refused.
        writeAll(m_indexPath, headerChanged(index, [](DbfIndexHeader& header) {
                     header.slotCount = DbfIndexLayout::maxSlotCount(header.groupCount) + 1;
                 }));
    } else if (change == "undated") {
        // The file, with its group of dates, made over to a key of the currency alone.
        expression = QStringLiteral("STR(VALUTAID,3)");
        const QByteArray made = expression.toUtf8() + '|';
        writeAll(m_indexPath, headerChanged(index, [&made](DbfIndexHeader& header) {
                     header.keyLength = 3;
                     header.expressionHash = DbfIndexHeader::hash(made.constData(), made.size());
                 }));
    } else if (change == "changetime") {
        // One bit of the time is enough, as stamps have to be equal and not merely close.
        writeAll(m_indexPath,
                 resealed(index, [](DbfIndexHeader& header) { header.tableStamp.changedNs ^= 1; }));
    } else if (change == "logrecord") {
        // The log's entry: key, record number, rate.
        qToLittleEndian<quint32>(22, index.data() + index.size() - 12);
        writeAll(m_indexPath, resealed(index, [](DbfIndexHeader&) {}));
    } else if (change == "groupflags") {
        qToLittleEndian<quint32>(2, index.data() + groupAt + 20);
        writeAll(m_indexPath, resealed(index, [](DbfIndexHeader&) {}));
    } else if (change == "groupkey") {
        index[groupAt] = char(index[groupAt] | 1); // the key's lowest byte, past its three
        writeAll(m_indexPath, resealed(index, [](DbfIndexHeader&) {}));
    } else if (change == "slots" || change == "runorder") {
        const DbfIndexHeader header = DbfIndexHeader::decode(index).value();
        // The two second records, of 18 and 19 March. Swapping the run's entries needs exactly
        // these two.
        QCOMPARE(header.runCount, 2u);
        const qint64 runAt = groupAt + qint64(header.groupCount) * 40 + qint64(header.valueCount) * 8 +
                             qint64(header.slotCount) * 4;
        constexpr int stride = 11 + 4 + 8;
        if (change == "slots") {
            // Adds one slot that belongs to no group and counts it in the header, so that sizes
            // and checksums still agree.
            index.insert(runAt, QByteArray(4, '\0'));
            writeAll(m_indexPath, resealed(index, [](DbfIndexHeader& changed) { ++changed.slotCount; }));
        } else {
            // Exchanges the two entries. The contents stay the same and the checksum is made
            // right, so only the order is wrong.
            const QByteArray first = index.mid(runAt, stride);
            index.replace(runAt, stride, index.mid(runAt + stride, stride));
            index.replace(runAt + stride, stride, first);
            writeAll(m_indexPath, resealed(index, [](DbfIndexHeader&) {}));
        }
    } else if (change == "groupdays") {
        // The group now starts on 26 December 9999, and its days run on past the end of the year.
        qToLittleEndian<qint32>(qint32(QDate(9999, 12, 31).toJulianDay()) - 5, index.data() + groupAt + 8);
        writeAll(m_indexPath, resealed(index, [](DbfIndexHeader&) {}));
    } else if (change == "truncate") {
        writeAll(m_indexPath, index.left(index.size() - 3));
    } else if (change == "secondform") {
        writeAll(m_indexPath, inSecondForm(index));
    } else if (change == "grow") {
        // Takes off the end-of-file mark, adds a record with a new mark and counts 23, as another
        // program would that does not know the index.
        dbf.chop(1);
        dbf += rateRecord("978.000000000", "20070321", "34.000000000") + '\x1A';
        qToLittleEndian<quint32>(23, dbf.data() + 4);
        writeAll(m_path, dbf);
    } else if (change == "rewrite") {
        // Overwrites the currency of record 0, the rate of 1 March. Neither the size nor the count
        // changes, so only the file's stamp gives it away.
        dbf.replace(HeaderLength + 1, 18, numberText("978.000000000"));
        writeAll(m_path, dbf);
    } else if (change == "otherkey") {
        expression = QStringLiteral("DTOS(CURSDATE)+STR(VALUTAID,3)");
    }
    // Has to be asked before the table opens the index, because opening replaces a refused file
    // with a new one.
    QTEST(refusalOf(m_indexPath, tableState(m_path), expression), "reason");

    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, expression);
    // Refused as it is opened; a damaged group only when the group is first used.
    QCOMPARE(table.indexRebuilt(), change != "asitwas" && change != "flipbody");
    // These keys are laid out differently, so the checks on days below do not apply. One lookup in
    // the new layout is enough.
    if (change == "otherkey" || change == "undated") {
        QVERIFY(table.locateKey(change == "otherkey" ? "20070305840" : "840"));
        return;
    }
    // Leaves out 1 March, whose record belongs to another currency in the row that rewrites the
    // table.
    for (int day = 2; day <= 20; ++day)
        QVERIFY(table.locateKey(key(840, QDate(2007, 3, day).toString("yyyyMMdd").toLatin1())));
    // The lookups above used the damaged group, so by now that index has been rebuilt as well.
    QCOMPARE(table.indexRebuilt(), change != "asitwas");
    // Currency 978 exists only where a test put it: on 21 March in the grown table and on 1 March
    // in the rewritten one.
    QCOMPARE(table.locateKey(key(978, change == "grow" ? "20070321" : "20070301")),
             change == "grow" || change == "rewrite");
    table.close();
    table.open(m_path);
    table.openIndex(m_indexPath, expression);
    // What the rebuild wrote is accepted at the next open, so the damage is repaired for good.
    QVERIFY(!table.indexRebuilt());
}

void TestDbfTable::makeIndexedTable()
{
    DbfTable::create(m_path, rateFields);
    {
        DbfTable table;
        table.open(m_path);
        // One currency and one rate a day make a single group of 19 days.
        for (int day = 1; day <= 19; ++day)
            appendRate(table, 840, QDate(2007, 3, day), day);
        // Second records of two days, which go to the run beside the currency's group.
        appendRate(table, 840, QDate(2007, 3, 18), 18.5);
        appendRate(table, 840, QDate(2007, 3, 19), 19.5);
        // Built from the records: 21 in the body; one more in the log after it.
        table.openIndex(m_indexPath, keyExpression);
        // Appended with the index open, so it goes to the log and not into the body.
        appendRate(table, 840, QDate(2007, 3, 20), 20);
    }
}

void TestDbfTable::indexCutWhileItIsReadIsRefused_data()
{
    // The file is as long as its header says when it is looked at, and ends early as it is read.
    QTest::addColumn<QString>("cutIn");
    QTest::addColumn<QString>("reason");
    QTest::newRow("groups") << "groups"
                            << "группы не читаются";
    QTest::newRow("values, before the run") << "values"
                                            << "начало ряда не читается";
    QTest::newRow("run") << "run"
                         << "ряд не читается";
    QTest::newRow("log") << "log"
                         << "журнал не читается";
}

void TestDbfTable::indexCutWhileItIsReadIsRefused()
{
    QFETCH(QString, cutIn);
    makeIndexedTable();
    QByteArray index = readAll(m_indexPath);
    const DbfIndexHeader header = DbfIndexHeader::decode(index).value();
    const qint64 groupsEnd = DbfIndexHeader::Size + qint64(header.groupCount) * 40;
    const qint64 runAt = groupsEnd + qint64(header.valueCount) * 8 + qint64(header.slotCount) * 4;
    const qint64 logAt = runAt + qint64(header.runCount) * (11 + 4 + 8);
    // One group and one entry in the log, so a cut in either part does hit something.
    QCOMPARE(header.groupCount, 1u);
    QCOMPARE(header.logCount, 1u);
    // Each cut takes the last byte of its part. Ending before the run is noticed at the start of
    // the run, because values and slots are not loaded while the file is read.
    const qint64 end = cutIn == "groups"   ? groupsEnd - 1
                       : cutIn == "values" ? runAt - 1
                       : cutIn == "run"    ? logAt - 1
                                           : index.size() - 1;
    index.truncate(end);
    QBuffer cut(&index);
    QVERIFY(cut.open(QIODevice::ReadOnly));
    // The shortened bytes are only in memory. The file on disk stays whole and gives the full
    // size.
    QTEST(refusalOf(m_indexPath, tableState(m_path), keyExpression, &cut), "reason");
}

void TestDbfTable::level7TableIsReadAndCopiedToLevel4()
{
    // Four records in no order, one of them deleted and one without a rate, with the longer
    // descriptors of level 7.
    writeAll(m_path,
             Level7Table::bytes({{"VALUTAID", 'N', 18, 9}, {"CURSDATE", 'D', 8, 0}, {"CURS", 'N', 18, 9}},
                                {rateRecord("840.000000000", "20070306", "26.123400000"),
                                 rateRecord("36.000000000", "20070306", "20.500000000"),
                                 rateRecord("978.000000000", "20070306", "34.000000000", '*'),
                                 rateRecord("36.000000000", "20070301", "")}));
    DbfTable table;
    table.open(m_path);
    QCOMPARE(table.tableLevel(), 7);
    QCOMPARE(table.fields().size(), 3);
    QVERIFY(table.first());
    QCOMPARE(table.asFloat(2), 26.1234);
    // The index sets the order of the copy made below.
    table.openIndex(m_indexPath, keyExpression);

    QBuffer copy;
    copy.open(QIODevice::WriteOnly);
    DbfRecordWalk(table).copyTo(copy);
    table.close();
    // Puts the copy in the place of the level-7 table after that has been closed, and opens it
    // under the same name.
    writeAll(m_path, copy.data());
    table.open(m_path);
    QCOMPARE(table.tableLevel(), 4);
    // The fields are compared as raw text, so a number that was read and formatted anew with a
    // difference would show.
    QList<QByteArray> keys;
    for (bool live = table.first(); live; live = table.next())
        keys.append(table.asBytes(0).trimmed() + "|" + table.asBytes(1) + "|" + table.asBytes(2).trimmed());
    // In index order, the deleted record left out, the empty rate still empty.
    QCOMPARE(keys, (QList<QByteArray>{"36.000000000|20070301|", "36.000000000|20070306|20.500000000",
                                      "840.000000000|20070306|26.123400000"}));

    // A level-7 name longer than dBase IV allows has no level-4 form.
    writeAll(m_path,
             Level7Table::bytes({{"EXCHANGE_RATE", 'N', 18, 9}}, {QByteArray(" ") + numberText("1")}));
    // The name has 13 characters, where level 4 has room for 10. Copying throws and does not
    // shorten the name.
    table.open(m_path);
    QBuffer refused;
    refused.open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DbfRecordWalk(table).copyTo(refused));
}

void TestDbfTable::fileShortenedUnderAReaderGivesAReadError_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("shortened");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("reason");
    // Whole pages past the new end: a read of them through a map would raise SIGBUS.
    QTest::newRow("table emptied under a writer")
        << true << "table" << qint64(0) << "Не удалось прочитать файл «Valuta.DBF»";
    QTest::newRow("table emptied under a reader")
        << false << "table" << qint64(0) << "Не удалось прочитать файл «Valuta.DBF»";
    // 129 + 10 * 45 + 1 = 580 bytes, what is left if an older table of ten records is copied over
    // this one.
    QTest::newRow("older copy over the table")
        << true << "table" << qint64(HeaderLength + 10 * RecordLength + 1)
        << "Не удалось прочитать файл «Valuta.DBF»";
    QTest::newRow("index emptied under a writer")
        << true << "index" << qint64(0) << "Не удалось прочитать индекс «VALUTA.CDX»";
}

void TestDbfTable::fileShortenedUnderAReaderGivesAReadError()
{
    QFETCH(bool, writable);
    QFETCH(QString, shortened);
    QFETCH(qint64, size);
    QFETCH(QString, reason);
    DbfTable::create(m_path, rateFields);
    {
        DbfTable table;
        table.open(m_path);
        table.openIndex(m_indexPath, keyExpression, "CURS");
        // 400 records take about 18 KB, so they go over several memory pages. Shortened to 580
        // bytes, the table has lost the pages of the records looked up later.
        for (int day = 0; day < 400; ++day)
            appendRate(table, 840, QDate(2000, 1, 1).addDays(day), day + 1);
    }
    // Built anew, the index holds its entries in the mapped part of its file.
    QVERIFY(QFile::remove(m_indexPath));
    DbfTable table;
    table.open(m_path, writable);
    table.openIndex(m_indexPath, keyExpression, "CURS");
    // A lookup before the cut shows that the files were good and that the next failure comes from
    // the shortening.
    QVERIFY(table.locateDated("840", QDate(2000, 1, 1).addDays(300)));
    // Works on the path, as another program would, while the table still has the file open.
    QVERIFY(QFile::resize(shortened == "table" ? m_path : m_indexPath, size));
    try {
        // Another record than before, so the answer cannot come from the one the cursor already
        // holds.
        table.locateDated("840", QDate(2000, 1, 1).addDays(350));
        QFAIL("a record was read from a shortened file");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
    }
    table.close();
    // Closing after the error must not write back a header or an index to the file that somebody
    // else shortened.
    QCOMPARE(QFileInfo(shortened == "table" ? m_path : m_indexPath).size(), size);
}

void TestDbfTable::indexThatDisagreesWithTheTableIsRebuilt()
{
    DbfTable::create(m_path, rateFields);
    {
        DbfTable table;
        table.open(m_path);
        for (int day = 1; day <= 20; ++day)
            appendRate(table, 840, QDate(2007, 3, day), day);
    }
    // An index file that agrees with the table's state but names the records the wrong way
    // round, as one made for other contents of the same size and times would.
    PositionalFile file;
    QVERIFY(file.open(m_path, false));
    // The record count and stamp of the real table, so the forged index looks up to date when it
    // is opened.
    const DbfTableState state{20, file.stamp()};
    file.close();
    DbfIndex forged(11, keyExpression.toUtf8() + '|', true);
    forged.build(
        m_indexPath,
        [](const auto& add) {
            // Used only to put entries together in the layout of the index. The entries themselves
            // go to the builder through add.
            DbfIndex entries(11, {}, true);
            // Day d is given record 20 - d where d - 1 is right, so 5 March points at record 15,
            // which holds 16 March.
            for (quint32 day = 1; day <= 20; ++day)
                add(entries.entry(key(840, QDate(2007, 3, int(day)).toString("yyyyMMdd").toLatin1()),
                                  20 - day, day));
        },
        state);
    QVERIFY(forged.warning().isEmpty());
    forged.close();

    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    // Every check at the opening passes, so only a comparison with the record itself can find the
    // mistake.
    QVERIFY(!table.indexRebuilt());
    QVERIFY(table.locateKey(key(840, "20070305")));
    // The lookup saw that the record found has another key, built the index again and searched
    // once more, all in one call.
    QVERIFY(table.indexRebuilt());
    QCOMPARE(table.recordNumber(), 4u);
    for (int day = 1; day <= 20; ++day) {
        QVERIFY(table.locateDated("840", QDate(2007, 3, day)));
        QCOMPARE(table.asFloat(2), double(day));
    }
    table.close();
    // The index written anew is used as it is at the next open.
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression);
    QVERIFY(!table.indexRebuilt());
}

namespace {

// Linux gives the peak in kilobytes. It does not go down again, so the difference of two calls is
// the growth of the peak between them.
qint64 peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// A file extended to 2 GB without being written, whose header counts every record it could
// hold: zeros are no records, and opening stops at the first of them.
void TestDbfTable::sparseTableOfZerosIsDamage()
{
    DbfTable::create(m_path, rateFields);
    {
        DbfTable table;
        table.open(m_path);
        appendRate(table, 840, QDate(2007, 3, 6), 26.1);
    }
    // 47700000 * 45 + 129 = 2146500129 bytes, just below 2 GB.
    constexpr quint32 claimed = 47700000;
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Growing the file this way leaves a hole that reads as zeros and takes up no disk blocks.
    QVERIFY(file.resize(HeaderLength + qint64(claimed) * RecordLength));
    QVERIFY(file.seek(4));
    char count[4];
    qToLittleEndian<quint32>(claimed, count);
    QCOMPARE(file.write(count, 4), 4);
    file.close();
    struct stat st
    {
    };
    QCOMPARE(stat(QFile::encodeName(m_path).constData(), &st), 0);
    // st_blocks counts units of 512 bytes. On a file system without holes the test stops here and
    // does not go on with 2 GB of real data.
    QVERIFY2(qint64(st.st_blocks) * 512 < 1024 * 1024, "the file system made the file whole");
    // Takes only the first 4096 bytes, which hold the header and the real record, because reading
    // the whole file would take up the memory measured below.
    const auto start = [this] {
        QFile table(m_path);
        return table.open(QIODevice::ReadOnly) ? table.read(4096) : QByteArray();
    };
    const QByteArray before = start();
    const QDateTime modified = QFileInfo(m_path).lastModified();

    const qint64 memoryBefore = peakMemoryKb();
    for (const bool writable : {true, false}) {
        DbfTable table;
        table.open(m_path, writable);
        try {
            table.openIndex(m_indexPath, keyExpression, "CURS");
            QFAIL("a table of zeros was indexed");
        } catch (const std::runtime_error& error) {
            // The message counts from 1: record 1 is the real one, and the zeros start at record
            // 2.
            QVERIFY2(QString::fromUtf8(error.what()).contains("запись 2 не помечена"), error.what());
        }
    }
    // 64 MB is far below what entries for all the claimed records would need, so memory must not
    // be set aside by the count in the header.
    QVERIFY2(peakMemoryKb() - memoryBefore < 64 * 1024,
             qPrintable(QString::number(peakMemoryKb() - memoryBefore)));
    // Neither kind of open may try to repair the table: its start and its time are as before, and
    // no index file was made.
    QCOMPARE(start(), before);
    QCOMPARE(QFileInfo(m_path).lastModified(), modified);
    QVERIFY(!QFile::exists(m_indexPath));
}

void TestDbfTable::groupFillingMoreDaysThanItsValuesIsRebuilt()
{
    // The index holds 19 days of 20 for one currency. The table then gains the missing day, and a
    // damaged index, resealed for the table as it now is, fills that day's slot without a value
    // of its own: the value found there would be another day's, so the index is built anew.
    DbfTable::create(m_path, rateFields);
    {
        DbfTable table;
        table.open(m_path);
        for (int day = 1; day <= 20; ++day) {
            // Leaves out 9 March, so the group has an empty slot among its 20 days.
            if (day != 9)
                appendRate(table, 840, QDate(2007, 3, day), day);
        }
        table.openIndex(m_indexPath, keyExpression, "CURS");
        table.close();
        table.open(m_path);
        // Only the table is open here, so the index file is left behind with 19 records.
        appendRate(table, 840, QDate(2007, 3, 9), 9); // record 19; the index file does not see it
    }
    PositionalFile file;
    QVERIFY(file.open(m_path, false));
    const FileStamp stamp = file.stamp();
    file.close();
    QByteArray index = readAll(m_indexPath);
    const DbfIndexHeader header = DbfIndexHeader::decode(index).value();
    QCOMPARE(header.groupCount, 1u);
    QCOMPARE(header.valueCount, 19u);
    // From 1 to 20 March there are 20 slots for 19 values, one of them empty.
    QCOMPARE(header.slotCount, 20u); // one a day: a dense group
    const qsizetype valuesAt = DbfIndexHeader::Size + 40;
    const qsizetype slotsAt = valuesAt + 19 * 8;
    // A slot holds the record number plus one, and the ninth slot is 9 March. Record 19 is indeed
    // that day's record, so a comparison with the table would find nothing wrong.
    qToLittleEndian<quint32>(19 + 1, index.data() + slotsAt + 8 * 4);
    // The group's own checksum runs over its slots first and then its values, and is stored at
    // offset 32 of the group. It has to be right before the body is resealed, because the body's
    // checksum covers the group.
    DbfStreamHash groupHash;
    groupHash.add(index.constData() + slotsAt, 20 * 4);
    groupHash.add(index.constData() + valuesAt, 19 * 8);
    qToLittleEndian<quint64>(groupHash.result(), index.data() + DbfIndexHeader::Size + 32);
    // Takes over the count and stamp of the table with its 20 records, so the file no longer looks
    // out of date.
    writeAll(m_indexPath, resealed(index, [&stamp](DbfIndexHeader& changed) {
                 changed.recordCount = 20;
                 changed.tableStamp = stamp;
             }));

    DbfTable table;
    table.open(m_path);
    table.openIndex(m_indexPath, keyExpression, "CURS");
    QVERIFY(!table.indexRebuilt()); // every checksum holds
    QVERIFY(table.locateDated("840", QDate(2007, 3, 9)));
    QCOMPARE(table.recordNumber(), 19u);
    QCOMPARE(table.asFloat(2), 9.0);
    // The rate above was right because the lookup noticed 20 filled slots over 19 values and
    // rebuilt the index.
    QVERIFY(table.indexRebuilt());
    // The last day comes behind the added slot, where a shifted value would show.
    QVERIFY(table.locateDated("840", QDate(2007, 3, 20)));
    QCOMPARE(table.asFloat(2), 20.0);
}

void TestDbfTable::readerUsesAMatchingIndexFileAndNeverWritesIt_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("used");
    QTest::newRow("as the writer left it") << "clean" << true;
    QTest::newRow("long log, which a writer would merge") << "longlog" << true;
    QTest::newRow("a writer's change under way") << "updating" << false;
    QTest::newRow("table changed since") << "stale" << false;
}

void TestDbfTable::readerUsesAMatchingIndexFileAndNeverWritesIt()
{
    QFETCH(QString, state);
    QFETCH(bool, used);
    DbfTable::create(m_path, rateFields);
    // 1500 entries make the log long enough to be merged when a writer opens the file.
    const int days = state == "longlog" ? 1500 : 20;
    {
        DbfTable writer;
        writer.open(m_path);
        writer.openIndex(m_indexPath, keyExpression, "CURS");
        // The index was opened first, on an empty table, so all of these entries are in the log.
        for (int day = 0; day < days; ++day)
            appendRate(writer, 840, QDate(2000, 1, 1).addDays(day), day + 1);
    }
    if (state == "updating") {
        // Sets the mark of an unfinished change and keeps every checksum right, so the mark alone
        // makes the reader turn the file down.
        writeAll(m_indexPath,
                 resealed(readAll(m_indexPath), [](DbfIndexHeader& header) { header.updating = true; }));
    } else if (state == "stale") {
        QByteArray dbf = readAll(m_path);
        // Gives the first record another currency behind the index's back.
        dbf.replace(HeaderLength + 1, 18, numberText("978.000000000"));
        writeAll(m_path, dbf);
    }
    // Taken after the damage was done, as this is what the reader has to leave unchanged.
    const QByteArray index = readAll(m_indexPath);
    DbfTable reader;
    reader.open(m_path, false);
    reader.openIndex(m_indexPath, keyExpression, "CURS");
    // A reader that cannot use the file builds an index for itself and keeps it out of the folder.
    QCOMPARE(reader.indexRebuilt(), !used);
    // In the stale table the first day belongs to 978, so the search for 840 starts a day later.
    // Every seventh day is enough.
    for (int day = state == "stale" ? 1 : 0; day < days; day += 7) {
        QVERIFY(reader.locateDated("840", QDate(2000, 1, 1).addDays(day)));
        QCOMPARE(reader.asFloat(2), double(day + 1));
    }
    // Found only if the reader went by the changed table and not by the old index file.
    QCOMPARE(reader.locateDated("978", QDate(2000, 1, 1)), state == "stale");
    double sum = 0;
    for (const DbfRecordWalk::DatedValue& dated : DbfRecordWalk(reader).datedValues("840"))
        sum += dated.value;
    // The rates run from 1 to the number of days: 20 days give 210, and 209 when the first one has
    // gone to the other currency.
    QCOMPARE(sum, double(days) * (days + 1) / 2 - (state == "stale" ? 1 : 0));
    reader.close();
    // Compared after closing, so a write put off until then would be caught too.
    QCOMPARE(readAll(m_indexPath), index);
}

QTEST_GUILESS_MAIN(TestDbfTable)
#include "tst_dbftable.moc"
