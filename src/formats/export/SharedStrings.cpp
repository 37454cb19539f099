/*
 * Collects the distinct strings of a workbook and writes them out as one run of records. add()
 * hands out indexes in order of first use, and writeTo() must come after the last add(), since it
 * writes the totals first. While laying out the strings it notes where each bucket begins, and
 * turns these notes into file positions once the records are in the stream.
 */
#include "formats/export/SharedStrings.h"

#include <algorithm>

namespace {

constexpr quint16 SstType = 0x00FC;
constexpr quint16 ContinueType = 0x003C;
constexpr quint16 ExtSstType = 0x00FF;
// A string's character count and its flags byte.
constexpr qsizetype StringHeader = 3;

struct BucketStart
{
    qsizetype record;
    qsizetype offset; // within the record's body
};

} // namespace

quint32 SharedStrings::add(const QString& text)
{
    // Repeats count too: the SST record gives the number of references beside the number of
    // distinct strings.
    ++m_references;
    const auto found = m_indexes.constFind(text);
    if (found != m_indexes.constEnd())
        return found.value();
    const quint32 index = quint32(m_strings.size());
    m_strings.append(text);
    m_indexes.insert(text, index);
    return index;
}

// 3000 strings give (3000 + 127) / 128 = 24 per bucket, so 125 buckets. The positions written are
// those of the stream, so it must count from the start of the workbook stream.
void SharedStrings::writeTo(BiffStream& stream) const
{
    const qsizetype count = m_strings.size();
    // Excel keeps at most 128 buckets of at least 8 strings.
    const qsizetype perBucket = std::max<qsizetype>(8, (count + 127) / 128);

    QList<BiffRecord> records;
    records.append(BiffRecord(SstType));
    records.last().u32(m_references).u32(quint32(count));
    QList<BucketStart> buckets;

    for (qsizetype i = 0; i < count; ++i) {
        const QString& text = m_strings.at(i);
        // A string's header and its first character must share a record; an empty string needs the
        // 3 header bytes alone.
        const qsizetype needed = StringHeader + (text.isEmpty() ? 0 : 2);
        if (records.last().size() + needed > BiffRecord::MaxBody)
            records.append(BiffRecord(ContinueType));
        // Noted after the choice of record, so that the bucket points to where its first string
        // really starts.
        if (i % perBucket == 0)
            buckets.append({records.size() - 1, records.last().size()});
        records.last().u16(quint16(text.size())).u8(1);
        QStringView rest(text);
        while (!rest.isEmpty()) {
            // Counts whole 2-byte characters; an odd byte left at the end of a record stays
            // unused.
            qsizetype room = (BiffRecord::MaxBody - records.last().size()) / 2;
            if (room == 0) {
                // A string split across records goes on with its flags byte repeated.
                records.append(BiffRecord(ContinueType));
                records.last().u8(1);
                room = (BiffRecord::MaxBody - 1) / 2;
            }
            const qsizetype part = std::min(room, rest.size());
            records.last().characters(rest.first(part));
            rest = rest.sliced(part);
        }
    }

    QList<qint64> recordPositions;
    for (const BiffRecord& record : records)
        recordPositions.append(stream.append(record));

    BiffRecord extSst(ExtSstType);
    extSst.u16(quint16(perBucket));
    for (const BucketStart& bucket : buckets) {
        const qint64 header = 4;
        // Both offsets count from the record's start, its 4-byte header included: the first string
        // follows two 4-byte totals, so its offset is 4 + 8 = 12.
        extSst.u32(quint32(recordPositions.at(bucket.record) + header + bucket.offset))
            .u16(quint16(header + bucket.offset))
            .u16(0);
    }
    stream.append(extSst);
}
