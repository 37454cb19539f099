#pragma once

#include "formats/dbf/PositionalFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The fixed start of the index file: its form, the state of the table it was made for, the sizes
// of its parts and their checksums. The order of the fields is stated once, for writing and
// reading alike; the header's own checksum closes it.
struct DbfIndexHeader
{
    static constexpr int Size = 112;

    quint32 keyLength = 0;
    bool updating = false; // a change of the table was begun and not finished
    quint32 recordCount = 0;
    quint32 groupCount = 0;
    quint32 runCount = 0;
    quint32 logCount = 0;
    FileStamp tableStamp;
    quint64 expressionHash = 0;
    quint64 slotCount = 0;
    quint64 valueCount = 0;
    quint64 bodyHash = 0; // of the groups and the run
    quint64 logHash = 0;

    QByteArray encode() const;
    // The header in `bytes`; none when they are not a header of this form or fail its checksum,
    // and then `refusal`, when given, says why.
    static std::optional<DbfIndexHeader> decode(QByteArrayView bytes, QString* refusal = nullptr);

    // FNV-1a, for the header and the key expression.
    static quint64 hash(const char* data, qint64 size);
};
