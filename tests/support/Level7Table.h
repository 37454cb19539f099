#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

// Bytes of a dBase level-7 table, built by hand the way dBase 7 lays it out: a 68-byte header
// with the language driver name, 48-byte field descriptors, the terminator, a block of field
// properties, the records and the end mark.
namespace Level7Table {

struct Field
{
    QByteArray name;
    char type;
    int length;
    int decimals;
};

// `records` hold the field bytes of each record, deletion flag first.
inline QByteArray bytes(const QList<Field>& fields, const QList<QByteArray>& records)
{
    const QByteArray properties(14, '\0');
    const int headerLength = 68 + 48 * int(fields.size()) + 1 + int(properties.size());
    int recordLength = 1;
    for (const Field& field : fields)
        recordLength += field.length;
    QByteArray header(68, '\0');
    header[0] = 0x04;
    header[1] = char(107);
    header[2] = 3;
    header[3] = 6;
    qToLittleEndian<quint32>(quint32(records.size()), header.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), header.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), header.data() + 10);
    header.replace(32, 8, "DBWINUS0");
    for (const Field& field : fields) {
        QByteArray descriptor(48, '\0');
        descriptor.replace(0, field.name.size(), field.name);
        descriptor[32] = field.type;
        descriptor[33] = char(field.length);
        descriptor[34] = char(field.decimals);
        header += descriptor;
    }
    header += '\x0D';
    header += properties;
    for (const QByteArray& record : records)
        header += record;
    header += '\x1A';
    return header;
}

} // namespace Level7Table
