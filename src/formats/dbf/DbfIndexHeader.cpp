/*
 * Turns an index header into its fixed 112 bytes and back. Both ways pass through one list of
 * fields, driven by a writer that appends or a reader that advances, so the two cannot disagree on
 * order or width. Encoding closes the bytes with a hash of all before it; decoding tests size,
 * magic and that hash before it takes any field.
 */
#include "formats/dbf/DbfIndexHeader.h"

#include <QtEndian>
#include <cstring>

namespace {

// Files of earlier forms ("KVRDIDX1" to "KVRDIDX3") are built anew.
constexpr char Magic[8] = {'K', 'V', 'R', 'D', 'I', 'D', 'X', '4'};
constexpr quint32 UpdatingFlag = 1;
constexpr qsizetype ChecksumAt = DbfIndexHeader::Size - 8;

class Writer
{
public:
    // The member's type sets the width in the file: changing it moves every later field.
    template <typename T> void field(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        m_bytes.append(bytes, sizeof(T));
    }
    QByteArray m_bytes;
};

class Reader
{
public:
    explicit Reader(const char* bytes) : m_at(bytes) {}
    // Does no bounds check; decode() has tested the size beforehand.
    template <typename T> void field(T& value)
    {
        value = qFromLittleEndian<T>(m_at);
        m_at += sizeof(T);
    }

private:
    const char* m_at;
};

// Every field after the magic, in file order; `Io` writes or reads them.
template <typename Header, typename Io> void eachField(Header& header, Io& io, quint32& flags)
{
    io.field(header.keyLength);
    // Passed apart from the header, which holds a bool where the file holds a bit.
    io.field(flags);
    io.field(header.recordCount);
    io.field(header.groupCount);
    io.field(header.runCount);
    io.field(header.logCount);
    io.field(header.tableStamp.size);
    io.field(header.tableStamp.modifiedNs);
    io.field(header.tableStamp.changedNs);
    io.field(header.tableStamp.inode);
    io.field(header.expressionHash);
    io.field(header.slotCount);
    io.field(header.valueCount);
    io.field(header.bodyHash);
    io.field(header.logHash);
}

} // namespace

quint64 DbfIndexHeader::hash(const char* data, qint64 size)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (qint64 i = 0; i < size; ++i) {
        // Without the cast, bytes from 0x80 up could sign-extend and alter the high bits.
        hash ^= uchar(data[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

QByteArray DbfIndexHeader::encode() const
{
    Writer writer;
    writer.m_bytes.append(Magic, sizeof Magic);
    quint32 flags = updating ? UpdatingFlag : 0;
    eachField(*this, writer, flags);
    // 8 bytes of magic and 96 of fields make 104; a new field needs Size raised by its width.
    Q_ASSERT(writer.m_bytes.size() == ChecksumAt);
    writer.field(hash(writer.m_bytes.constData(), ChecksumAt));
    return writer.m_bytes;
}

std::optional<DbfIndexHeader> DbfIndexHeader::decode(QByteArrayView bytes, QString* refusal)
{
    const auto refuse = [refusal](const char* reason) {
        if (refusal)
            *refusal = QString::fromUtf8(reason);
        return std::nullopt;
    };
    if (bytes.size() < Size) // guard: header-short
        return refuse("файл короче заголовка");
    // Tested before the checksum, so that another form is reported as such and not as damage.
    if (memcmp(bytes.data(), Magic, sizeof Magic) != 0) // guard: magic
        return refuse("файл другого вида");
    const quint64 checksum = qFromLittleEndian<quint64>(bytes.data() + ChecksumAt);
    if (checksum != hash(bytes.data(), ChecksumAt)) // guard: header-checksum
        return refuse("неверная контрольная сумма заголовка");
    DbfIndexHeader header;
    Reader reader(bytes.data() + sizeof Magic);
    quint32 flags = 0;
    eachField(header, reader, flags);
    // Flags of 3, say, are refused for bit 1; past here only 0 and 1 remain.
    if ((flags & ~UpdatingFlag) != 0) // guard: flags
        return refuse("неизвестные флаги заголовка");
    header.updating = flags == UpdatingFlag;
    return header;
}
