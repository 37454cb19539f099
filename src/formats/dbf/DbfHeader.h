#pragma once

#include "formats/dbf/DbfField.h"

#include <QDate>
#include <QList>
#include <QString>

class QIODevice;

// The fixed part of a dBase table file: version, record count, lengths and field descriptors.
struct DbfHeader
{
    static constexpr quint8 Level4Version = 0x03;
    static constexpr quint8 Level7Version = 0x04;
    static constexpr char Terminator = 0x0D;
    static constexpr char EndOfFile = 0x1A;
    static constexpr char LiveFlag = ' ';
    static constexpr char DeletedFlag = '*';
    // Where the record count and the last-update date lie; both levels keep them there.
    static constexpr int UpdateDateOffset = 1;
    static constexpr int RecordCountOffset = 4;

    int level = 4;
    quint32 recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    QList<DbfField> fields;

    // Reads and checks the header of a table file of `fileSize` bytes: version, lengths, every
    // field descriptor and the record count against the size. Throws std::runtime_error with
    // the reason when the file is not a table this engine can read.
    static DbfHeader read(QIODevice& file, qint64 fileSize);

    // A level-4 header for these fields (name, type, length and decimals set); computes the
    // offsets and lengths. Throws when a definition is not valid for a dBase IV table.
    static DbfHeader level4(const QList<DbfField>& fields);

    // The whole level-4 header, descriptors and terminator included.
    QByteArray level4Bytes(QDate lastUpdate) const;

    // The seven bytes from UpdateDateOffset: last-update date and record count.
    static QByteArray updateBytes(QDate lastUpdate, quint32 recordCount);

    qint64 recordOffset(quint32 recordNumber) const
    {
        return headerLength + qint64(recordNumber) * recordLength;
    }
};
