#include "formats/dbf/DbfHeader.h"

#include <QIODevice>
#include <QSet>
#include <QtEndian>
#include <stdexcept>

namespace {

constexpr int Level4Size = 32;
constexpr int Level4DescriptorSize = 32;
constexpr int Level7Size = 68;
constexpr int Level7DescriptorSize = 48;
constexpr int Level4NameLength = 10;
constexpr int Level7NameLength = 32;
constexpr int MaxFields = 255;
constexpr int MaxNumericLength = 32;

[[noreturn]] void fail(const char* reason)
{
    throw std::runtime_error(
        QStringLiteral("Файл не является таблицей dBase: %1.").arg(QString::fromUtf8(reason)).toStdString());
}

// The reason a field name cannot be used, or nullptr.
const char* nameProblem(const QByteArray& name, int maxLength)
{
    if (name.isEmpty()) // guard: name-empty
        return "поле без имени";
    if (name.size() > maxLength) // guard: name-length
        return "слишком длинное имя поля";
    for (char c : name) {
        if (c <= ' ' || c > '~') // guard: name-character
            return "недопустимый знак в имени поля";
    }
    return nullptr;
}

// The reason a field cannot be used, or nullptr.
const char* fieldProblem(const DbfField& field)
{
    if (!QByteArrayView("CNFDL").contains(field.type)) // guard: field-type
        return "неизвестный тип поля";
    switch (field.type) {
    case 'C':
        if (field.length < 1 || field.length > 255) // guard: text-length
            return "неверная длина текстового поля";
        break;
    case 'N':
    case 'F':
        if (field.length < 1 || field.length > MaxNumericLength) // guard: number-length
            return "неверная длина числового поля";
        if (field.decimals < 0 || field.decimals >= field.length) // guard: number-decimals
            return "неверное число знаков после запятой";
        break;
    case 'D':
        if (field.length != 8) // guard: date-length
            return "неверная длина поля даты";
        break;
    case 'L':
        if (field.length != 1) // guard: logical-length
            return "неверная длина логического поля";
        break;
    }
    return nullptr;
}

// Checks names, types and lengths, and lays the fields out one after another.
int layOut(QList<DbfField>& fields, int nameLength)
{
    if (fields.isEmpty()) // guard: no-fields
        fail("нет ни одного поля");
    if (fields.size() > MaxFields) // guard: many-fields
        fail("слишком много полей");
    QSet<QByteArray> names;
    int offset = 1;
    for (DbfField& field : fields) {
        const char* problem = nameProblem(field.name, nameLength);
        if (!problem)
            problem = fieldProblem(field);
        if (problem) // guard: field
            fail(problem);
        const QByteArray upper = field.name.toUpper();
        if (names.contains(upper)) // guard: name-twice
            fail("два поля с одним именем");
        names.insert(upper);
        if (field.type == 'C')
            field.decimals = 0;
        field.offset = offset;
        offset += field.length;
    }
    return offset;
}

QByteArray nameFromBytes(const char* bytes, int size)
{
    const int length = int(qstrnlen(bytes, size));
    return QByteArray(bytes, length);
}

} // namespace

DbfHeader DbfHeader::read(QIODevice& file, qint64 fileSize)
{
    if (fileSize < Level4Size) // guard: file-short
        fail("файл короче заголовка");
    if (!file.seek(0)) // guard: seek
        fail("файл не читается");
    const QByteArray start = file.read(Level4Size);
    if (start.size() != Level4Size) // guard: start-read
        fail("начало файла не читается");
    const auto* bytes = reinterpret_cast<const uchar*>(start.constData());

    if (bytes[0] != Level4Version && bytes[0] != Level7Version) // guard: version
        fail("неизвестная версия файла");
    DbfHeader header;
    header.level = bytes[0] == Level4Version ? 4 : 7;
    const int fixedSize = header.level == 4 ? Level4Size : Level7Size;
    const int descriptorSize = header.level == 4 ? Level4DescriptorSize : Level7DescriptorSize;
    const int nameLength = header.level == 4 ? Level4NameLength : Level7NameLength;
    header.recordCount = qFromLittleEndian<quint32>(bytes + RecordCountOffset);
    header.headerLength = qFromLittleEndian<quint16>(bytes + 8);
    header.recordLength = qFromLittleEndian<quint16>(bytes + 10);

    if (header.headerLength < fixedSize + descriptorSize + 1) // guard: header-short
        fail("заголовок слишком короток");
    if (header.headerLength > fileSize) // guard: header-long
        fail("заголовок длиннее файла");
    if (header.recordLength < 2) // guard: record-short
        fail("неверная длина записи");

    // The rest of the header follows the fixed part read above.
    const QByteArray whole = start + file.read(header.headerLength - Level4Size);
    if (whole.size() != header.headerLength) // guard: descriptors-read
        fail("описание полей не читается");

    int position = fixedSize;
    for (;;) {
        if (position >= header.headerLength) // guard: terminator
            fail("нет конца описания полей");
        if (whole.at(position) == Terminator)
            break;
        if (position + descriptorSize > header.headerLength) // guard: descriptor-past
            fail("описание поля выходит за заголовок");
        const char* descriptor = whole.constData() + position;
        DbfField field;
        if (header.level == 4) {
            field.name = nameFromBytes(descriptor, 11);
            field.type = descriptor[11];
            field.length = uchar(descriptor[16]);
            field.decimals = uchar(descriptor[17]);
        } else {
            field.name = nameFromBytes(descriptor, 32);
            field.type = descriptor[32];
            field.length = uchar(descriptor[33]);
            field.decimals = uchar(descriptor[34]);
        }
        header.fields.append(field);
        position += descriptorSize;
    }
    if (layOut(header.fields, nameLength) != header.recordLength) // guard: record-length
        fail("длина записи не совпадает с полями");
    const qint64 recordsEnd = qint64(header.headerLength) + qint64(header.recordCount) * header.recordLength;
    if (recordsEnd > fileSize) // guard: records-end
        fail("файл короче, чем обещает заголовок");
    // Past the counted records lie at most an end mark, or one record whose append was cut short
    // before the count was written. More is records the count does not know of, which appends
    // would overwrite.
    if (fileSize - recordsEnd > header.recordLength + 1) // guard: records-past
        fail("в файле больше записей, чем указано в заголовке");
    return header;
}

DbfHeader DbfHeader::level4(const QList<DbfField>& fields)
{
    DbfHeader header;
    header.level = 4;
    header.fields = fields;
    // At most 255 fields of at most 255 bytes: the length always fits the header's 16 bits.
    static_assert(1 + MaxFields * 255 <= 0xFFFF);
    header.recordLength = layOut(header.fields, Level4NameLength);
    header.headerLength = Level4Size + Level4DescriptorSize * int(header.fields.size()) + 1;
    return header;
}

QByteArray DbfHeader::updateBytes(QDate lastUpdate, quint32 recordCount)
{
    QByteArray bytes(7, '\0');
    if (lastUpdate.isValid()) {
        bytes[0] = char(qBound(0, lastUpdate.year() - 1900, 255));
        bytes[1] = char(lastUpdate.month());
        bytes[2] = char(lastUpdate.day());
    }
    qToLittleEndian<quint32>(recordCount, bytes.data() + 3);
    return bytes;
}

QByteArray DbfHeader::level4Bytes(QDate lastUpdate) const
{
    QByteArray bytes(headerLength, '\0');
    bytes[0] = char(Level4Version);
    bytes.replace(UpdateDateOffset, 7, updateBytes(lastUpdate, recordCount));
    qToLittleEndian<quint16>(quint16(headerLength), bytes.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), bytes.data() + 10);
    int position = Level4Size;
    for (const DbfField& field : fields) {
        char* descriptor = bytes.data() + position;
        memcpy(descriptor, field.name.constData(), size_t(field.name.size()));
        descriptor[11] = field.type;
        descriptor[16] = char(field.length);
        descriptor[17] = char(field.decimals);
        position += Level4DescriptorSize;
    }
    bytes[position] = Terminator;
    return bytes;
}
