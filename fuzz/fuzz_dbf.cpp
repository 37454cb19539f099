// Feeds arbitrary bytes to the dBase engine as a table file (first byte even) or as the index
// file of a small valid table (first byte odd): opening, walking every record and every field,
// building or loading the index and looking keys up must never crash.
#include "formats/dbf/DbfRecordWalk.h"
#include "formats/dbf/DbfTable.h"
#include "system/userdirs/PrivateFolder.h"

#include <QBuffer>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

void writeFile(const QString& fileName, const char* data, qint64 size)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data, size);
}

void walk(DbfTable& table)
{
    for (bool live = table.first(); live; live = table.next()) {
        for (int field = 0; field < table.fields().size(); ++field) {
            (void)table.isNull(field);
            (void)table.asFloat(field);
            (void)table.asInteger(field);
            (void)table.asDate(field);
            (void)table.asBoolean(field);
            (void)table.asBytes(field);
        }
    }
}

// An index over the first numeric and the first date field, when the table has both.
QString keyExpression(const DbfTable& table)
{
    QByteArray number, date;
    for (const DbfField& field : table.fields()) {
        if (number.isEmpty() && (field.type == 'N' || field.type == 'F'))
            number = field.name;
        if (date.isEmpty() && field.type == 'D')
            date = field.name;
    }
    if (number.isEmpty() || date.isEmpty())
        return {};
    return QStringLiteral("STR(%1,3)+DTOS(%2)").arg(QString::fromLatin1(number), QString::fromLatin1(date));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString folder = GetTempDir();
    static const QString tableName = folder + QStringLiteral("fuzz-Valuta.DBF");
    static const QString indexName = folder + QStringLiteral("fuzz-VALUTA.CDX");
    if (size == 0)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    const qint64 length = qint64(size) - 1;
    QFile::remove(indexName);
    if ((data[0] & 1) == 0) {
        writeFile(tableName, bytes, length);
    } else {
        QFile::remove(tableName);
        const QList<DbfField> fields = {
            {"VALUTAID", 'N', 18, 9, 0}, {"CURSDATE", 'D', 8, 0, 0}, {"CURS", 'N', 18, 9, 0}};
        DbfTable::create(tableName, fields);
        DbfTable table;
        table.open(tableName);
        for (int day = 1; day <= 3; ++day) {
            table.append();
            table.setInteger(0, 840);
            table.setDate(1, QDate(2007, 3, day));
            table.setFloat(2, day);
            table.post();
        }
        table.close();
        writeFile(indexName, bytes, length);
    }
    DbfTable table;
    try {
        table.open(tableName);
    } catch (const std::runtime_error&) {
        return 0; // not a table: the documented refusal
    }
    try {
        walk(table);
        const QString expression = keyExpression(table);
        if (!expression.isEmpty()) {
            table.openIndex(indexName, expression);
            (void)table.locateKey("84020070302");
            QList<QByteArray> keys;
            for (bool live = table.first(); live; live = table.next())
                keys.append(table.currentKey());
            for (const QByteArray& key : keys) {
                if (!table.locateKey(key))
                    abort(); // every live record must be found by its own key
            }
            QBuffer copy;
            copy.open(QIODevice::WriteOnly);
            DbfRecordWalk(table).copyTo(copy);
        }
    } catch (const std::runtime_error&) {
        // a field without a level-4 form, an unreadable file: refused with a message
    }
    return 0;
}
