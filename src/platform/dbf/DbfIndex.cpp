/*
 * Keeps fixed-length keys with their record numbers in order, in memory and in a file that is
 * reused while it matches the table. Lookups combine three parts: the sorted array m_sorted, the
 * set m_removed that hides some of its records, and the tree m_added. A file is read by replaying
 * its log through the same applyAdd and applyRemove that live changes use. Changes run as
 * beginUpdate, add or remove, endUpdate; in between they are visible to searches but wait in
 * m_pendingLog for the file. After a failed write m_writeFailed stops further writing while the
 * memory side goes on.
 */
#include "platform/dbf/DbfIndex.h"

#include "platform/bytes/LittleEndianBytes.h"
#include "platform/wholefile/WholeFile.h"

#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Files of the first form ("KVRDIDX1", checksums taken byte by byte) are built anew.
constexpr char Magic[8] = {'K', 'V', 'R', 'D', 'I', 'D', 'X', '2'};
// 72 bytes of fields followed by the 8-byte hash of those fields; readWhole takes each field at a
// fixed offset, so headerBytes must keep the same layout.
constexpr int HeaderSize = 80;
constexpr int FlagsOffset = 12;
constexpr quint32 UpdatingFlag = 1;
// Set in the stored number of a log entry that removes: record 5 is logged as 5 when added and as
// 0x80000005 when removed. Record numbers must therefore stay below 2^31.
constexpr quint32 RemovalBit = 0x80000000u;
constexpr quint64 HashSeed = 0xcbf29ce484222325ull;
constexpr qint64 ReadChunkBytes = 256 * 1024;
constexpr size_t SampleStep = 32;

// FNV-1a, continued over consecutive pieces.
quint64 hashBytes(const char* data, qint64 size, quint64 hash = HashSeed)
{
    for (qint64 i = 0; i < size; ++i) {
        hash ^= uchar(data[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The checksum of the entries: each entry's key words and stored record number mixed in turn, so
// that it costs a few multiplications an entry rather than one a byte, and the same entries give
// the same sum however they were read or written.
quint64 mixEntry(quint64 hash, quint64 high, quint64 low, quint32 stored)
{
    for (const quint64 word : {high, low, quint64(stored)}) {
        hash = (hash ^ word) * 0x100000001b3ull;
        // Multiplication carries changes only towards the high bits; the shift brings them back
        // down, so that the next word meets them in the low bits too.
        hash ^= hash >> 29;
    }
    return hash;
}

// Sorts entries given in record order. They are first spread, in that order, over buckets by
// the key's first two bytes; a bucket whose records were appended in key order, as one
// currency's rates by date are, is then sorted already and only the others are sorted.
void sortEntries(std::vector<DbfIndex::Entry>& entries)
{
    // One bucket for each value of two bytes. With fewer entries than buckets, the counting passes
    // would cost more than they spare.
    constexpr size_t Buckets = 1 << 16;
    if (entries.size() < Buckets) {
        std::sort(entries.begin(), entries.end());
        return;
    }
    const auto bucketOf = [](const DbfIndex::Entry& entry) { return size_t(entry.high >> 48); };
    std::vector<size_t> starts(Buckets + 1, 0);
    // Counts go one slot up, so that the running sum turns them into start positions: bucket sizes
    // 2, 0, 3 give starts 0, 2, 2, 5.
    for (const DbfIndex::Entry& entry : entries)
        ++starts[bucketOf(entry) + 1];
    for (size_t bucket = 0; bucket < Buckets; ++bucket)
        starts[bucket + 1] += starts[bucket];
    std::vector<DbfIndex::Entry> spread(entries.size());
    // A separate write position for each bucket; starts must stay unchanged, as it bounds the
    // buckets in the last loop.
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const DbfIndex::Entry& entry : entries)
        spread[next[bucketOf(entry)]++] = entry;
    // Frees the input array before the buckets are sorted; clear() alone would keep its storage.
    entries = std::vector<DbfIndex::Entry>();
    for (size_t bucket = 0; bucket < Buckets; ++bucket) {
        const auto first = spread.begin() + qsizetype(starts[bucket]);
        const auto last = spread.begin() + qsizetype(starts[bucket + 1]);
        // Sorting inside the buckets is enough, because the bucket number is the highest part of
        // the compared value.
        if (!std::is_sorted(first, last))
            std::sort(first, last);
    }
    entries.swap(spread);
}

} // namespace

DbfIndex::DbfIndex(int keyLength, const QByteArray& expression)
    : m_keyLength(keyLength), m_stride(keyLength + 4),
      m_expressionHash(hashBytes(expression.constData(), expression.size()))
{
    // Big-endian words: a key's bytes are the high-order ones, the bytes past it are cleared.
    const auto keep = [](int bytes) {
        // Shifting a 64-bit value by 64 is undefined, so whole and empty words are cases of their
        // own. A 10-byte key keeps all of the high word and, with keep(2), the top 16 bits of the
        // low one.
        return bytes >= 8 ? ~0ull : bytes <= 0 ? 0 : ~0ull << (64 - 8 * bytes);
    };
    m_highMask = keep(keyLength);
    m_lowMask = keep(keyLength - 8);
}

// Reads 16 bytes whatever the key length; the masks clear what belongs to the stored number and
// the following entries. The result equals what entry() makes of the same key, so both can be
// compared.
DbfIndex::Entry DbfIndex::decode(const char* bytes, quint32 recordNumber) const
{
    return {qFromBigEndian<quint64>(bytes) & m_highMask, qFromBigEndian<quint64>(bytes + 8) & m_lowMask,
            recordNumber};
}

// Reads exactly m_keyLength bytes, at most 16, and needs no room after them, unlike decode().
DbfIndex::Entry DbfIndex::entry(const char* key, quint32 recordNumber) const
{
    uchar padded[16] = {};
    memcpy(padded, key, size_t(m_keyLength));
    return {qFromBigEndian<quint64>(padded), qFromBigEndian<quint64>(padded + 8), recordNumber};
}

namespace {

// Writes keyLength + 4 bytes, one stride. The stored number is passed apart from the entry because
// a log entry may carry RemovalBit in it.
void putEntry(const DbfIndex::Entry& entry, int keyLength, quint32 storedNumber, char* out)
{
    uchar padded[16];
    qToBigEndian(entry.high, padded);
    qToBigEndian(entry.low, padded + 8);
    memcpy(out, padded, size_t(keyLength));
    qToLittleEndian<quint32>(storedNumber, out + keyLength);
}

} // namespace

// Describes the members as they are now, so counts, hashes and m_table must be brought up to date
// before the call.
QByteArray DbfIndex::headerBytes(bool updating) const
{
    LittleEndianBytes header;
    header.bytes(QByteArrayView(Magic, sizeof Magic)).u32(quint32(m_keyLength));
    header.u32(updating ? UpdatingFlag : 0).u32(m_table.recordCount).u32(quint32(m_sorted.size()));
    header.u32(m_logCount).zeros(4).i64(m_table.stamp.size).i64(m_table.stamp.modifiedNs);
    header.u64(m_expressionHash).u64(m_sortedHash).u64(m_logHash);
    // Covers the 72 bytes gathered so far; a header written only in part fails this check in
    // readWhole.
    header.u64(hashBytes(header.data().constData(), header.size()));
    Q_ASSERT(header.size() == HeaderSize);
    return header.data();
}

// Fills the members while it reads and may return false halfway, so the caller must discard them
// with close(), as load() does.
bool DbfIndex::readWhole(const QString& fileName, const DbfTableState& table)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(HeaderSize);
    if (header.size() != HeaderSize)
        return false;
    const char* h = header.constData();
    if (memcmp(h, Magic, sizeof Magic) != 0 || qFromLittleEndian<quint64>(h + 72) != hashBytes(h, 72))
        return false;
    // A set flag means that an update began and did not finish. The other fields tie the file to
    // this key and to this state of the table.
    if (qFromLittleEndian<quint32>(h + 8) != quint32(m_keyLength) ||
        qFromLittleEndian<quint32>(h + FlagsOffset) != 0 ||
        qFromLittleEndian<quint32>(h + 16) != table.recordCount ||
        qFromLittleEndian<qint64>(h + 32) != table.stamp.size ||
        qFromLittleEndian<qint64>(h + 40) != table.stamp.modifiedNs ||
        qFromLittleEndian<quint64>(h + 48) != m_expressionHash)
        return false;
    const quint32 sortedCount = qFromLittleEndian<quint32>(h + 20);
    const quint32 logCount = qFromLittleEndian<quint32>(h + 24);
    // The size must match exactly: with an 8-byte key, 1000 sorted and 3 logged entries it is 80 +
    // 1003 * 12 = 12116 bytes. Log bytes appended without a finished header thus also rule the
    // file out.
    if (sortedCount > table.recordCount || logCount > RemovalBit ||
        file.size() != HeaderSize + (qint64(sortedCount) + logCount) * m_stride)
        return false;

    // Read in pieces, so that the file is never held whole beside the array made from it; each
    // piece has room for a whole 16-byte key word past its last entry.
    m_sorted.clear();
    m_sorted.reserve(sortedCount);
    m_added.clear();
    m_removed.clear();
    m_table = table;
    quint64 sortedHash = HashSeed;
    quint64 logHash = HashSeed;
    const quint32 chunk = quint32(ReadChunkBytes / m_stride);
    QByteArray piece(qint64(chunk) * m_stride + 16, '\0');
    for (quint32 done = 0; done < sortedCount + logCount;) {
        const bool inLog = done >= sortedCount;
        // A piece never crosses from the sorted run into the log, so one checksum serves the whole
        // piece.
        const quint32 count = qMin(chunk, inLog ? sortedCount + logCount - done : sortedCount - done);
        if (file.read(piece.data(), qint64(count) * m_stride) != qint64(count) * m_stride)
            return false;
        quint64& hash = inLog ? logHash : sortedHash;
        for (quint32 i = 0; i < count; ++i) {
            const char* bytes = piece.constData() + qint64(i) * m_stride;
            const quint32 stored = qFromLittleEndian<quint32>(bytes + m_keyLength);
            // The bit is masked off only in the log. In the sorted run it stays part of the number
            // and has to pass the range check below.
            const Entry next = decode(bytes, inLog ? stored & ~RemovalBit : stored);
            hash = mixEntry(hash, next.high, next.low, stored);
            if (next.recordNumber >= table.recordCount)
                return false;
            if (!inLog) {
                // Strictly ascending, so a repeated entry is refused as well; the binary searches
                // and the merge depend on this order.
                if (!m_sorted.empty() && !(m_sorted.back() < next))
                    return false;
                m_sorted.push_back(next);
            } else if (stored & RemovalBit) {
                // Changes must be replayed in file order, since an entry may be added, removed and
                // added again.
                applyRemove(next);
            } else {
                applyAdd(next);
            }
        }
        done += count;
    }
    // The sums are known only after the last entry, when the members are already filled; a
    // mismatch still rejects all of it.
    if (sortedHash != qFromLittleEndian<quint64>(h + 56) || logHash != qFromLittleEndian<quint64>(h + 64))
        return false;
    m_sortedHash = sortedHash;
    m_logHash = logHash;
    m_logCount = logCount;
    return true;
}

// On false the index is left closed and empty, ready for build(). On true the file stays open for
// later updates.
bool DbfIndex::load(const QString& fileName, const DbfTableState& table)
{
    close();
    if (!readWhole(fileName, table)) {
        close();
        return false;
    }
    // With 80000 sorted entries the log may reach 11024 entries before it is merged.
    if (m_logCount > 1024 + m_sorted.size() / 8) {
        // Merge the log into a new sorted run, so that loading stays one pass over a flat array.
        m_sorted = entriesInOrder();
        // Must follow the merge: writeWhole drops m_added and m_removed, whose changes are by then
        // in m_sorted.
        if (!writeWhole(fileName).isEmpty()) {
            close();
            return false;
        }
    }
    if (!m_file.open(fileName, true)) {
        close();
        return false;
    }
    // Samples are copies, so they are taken once m_sorted has its final content.
    sampleSorted();
    return true;
}

// The memory side is completed first, so searches work whether or not the file can be written.
void DbfIndex::build(const QString& fileName, std::vector<Entry> entries, const DbfTableState& table)
{
    buildInMemory(std::move(entries), table);
    QString reason = writeWhole(fileName);
    if (reason.isEmpty() && !m_file.open(fileName, true))
        reason = m_file.errorString();
    if (!reason.isEmpty())
        keepInMemory(fileName, reason);
}

void DbfIndex::buildInMemory(std::vector<Entry> entries, const DbfTableState& table)
{
    close();
    sortEntries(entries);
    m_table = table;
    m_sorted = std::move(entries);
    sampleSorted();
}

// Once the flag is set, beginUpdate and endUpdate return early, while add and remove still change
// the memory side. Only close() resets it.
void DbfIndex::keepInMemory(const QString& fileName, const QString& reason)
{
    m_file.close();
    m_writeFailed = true;
    m_warning = QStringLiteral("Индекс «%1» не удалось записать (%2): он ведётся в памяти до конца работы "
                               "программы и будет построен заново при следующем запуске.")
                    .arg(QFileInfo(fileName).fileName(), reason);
}

// The buffer may start uninitialized because each putEntry fills one whole stride.
QByteArray DbfIndex::sortedPiece(size_t first, size_t count) const
{
    QByteArray piece(qsizetype(count) * m_stride, Qt::Uninitialized);
    for (size_t i = 0; i < count; ++i) {
        const Entry& sorted = m_sorted[first + i];
        putEntry(sorted, m_keyLength, sorted.recordNumber, piece.data() + qsizetype(i) * m_stride);
    }
    return piece;
}

// Discards the logged changes, so they must already be merged into m_sorted; m_table must be set
// too, as the header records it.
QString DbfIndex::writeWhole(const QString& fileName)
{
    m_added.clear();
    m_removed.clear();
    m_logCount = 0;
    m_logHash = HashSeed;
    m_file.close();

    // The header, written first, holds the checksum of the sorted run.
    const size_t chunk = size_t(ReadChunkBytes / m_stride);
    m_sortedHash = HashSeed;
    // Mixes the same words in the same order as readWhole, which must arrive at the same sum.
    for (const Entry& sorted : m_sorted)
        m_sortedHash = mixEntry(m_sortedHash, sorted.high, sorted.low, sorted.recordNumber);
    WholeFile file(fileName);
    if (!file.open())
        return file.errorString();
    file.write(headerBytes(false));
    for (size_t first = 0; !file.failed() && first < m_sorted.size(); first += chunk)
        file.write(sortedPiece(first, qMin(chunk, m_sorted.size() - first)));
    return file.commit() ? QString() : file.errorString();
}

// Returns to the state of a new index, but keeps the key length, masks and expression hash, so the
// object can be loaded or built again.
void DbfIndex::close()
{
    m_file.close();
    m_sorted.clear();
    m_sorted.shrink_to_fit();
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_added.clear();
    m_removed.clear();
    m_pendingLog.clear();
    m_logCount = 0;
    m_sortedHash = m_logHash = HashSeed;
    m_table = {};
    m_writeFailed = false;
    m_warning.clear();
}

void DbfIndex::sampleSorted()
{
    m_samples.clear();
    m_samples.reserve(m_sorted.size() / SampleStep + 1);
    for (size_t i = 0; i < m_sorted.size(); i += SampleStep)
        m_samples.push_back(m_sorted[i]);
}

// For 100 entries the samples are entries 0, 32, 64 and 96. A value between entries 32 and 64
// gives next = 2 and a search of 32 to 63; if all of those are below it, the result is entry 64,
// which is right.
std::vector<DbfIndex::Entry>::const_iterator DbfIndex::lowerBound(const Entry& wanted) const
{
    // Every sample before `next` is below `wanted` and the one at `next` is not: the entry
    // sought lies between the two.
    const size_t next =
        size_t(std::lower_bound(m_samples.begin(), m_samples.end(), wanted) - m_samples.begin());
    const auto first = m_sorted.begin() + qsizetype(next == 0 ? 0 : (next - 1) * SampleStep);
    const auto last =
        next == m_samples.size() ? m_sorted.end() : m_sorted.begin() + qsizetype(next * SampleStep);
    return std::lower_bound(first, last, wanted);
}

std::optional<quint32> DbfIndex::find(const char* key) const
{
    // Record number 0 sorts before any other with the same key, so the lower bound is the first
    // duplicate.
    const Entry wanted = entry(key, 0);
    std::optional<quint32> found;
    for (auto it = lowerBound(wanted); it != m_sorted.end() && it->sameKey(wanted); ++it) {
        if (m_removed.empty() || !m_removed.contains(it->recordNumber)) {
            found = it->recordNumber;
            break;
        }
    }
    // The tree may hold the same key with a lower record number than the array, and the lowest one
    // wins.
    const auto added = m_added.lower_bound(wanted);
    if (added != m_added.end() && added->sameKey(wanted) && (!found || added->recordNumber < *found))
        found = added->recordNumber;
    return found;
}

std::vector<quint32> DbfIndex::recordsWithKeyPrefix(QByteArrayView prefix) const
{
    // All keys with the prefix lie between it padded with the lowest bytes and with the highest.
    const size_t length = size_t(qMin<qsizetype>(prefix.size(), m_keyLength));
    char lowest[16] = {};
    char highest[16];
    memset(highest, 0xFF, sizeof highest);
    memcpy(lowest, prefix.data(), length);
    memcpy(highest, prefix.data(), length);
    // For a 4-byte key the prefix AB gives the bounds AB 00 00 and AB FF FF; entry() ignores the
    // filler past the key length. An empty prefix selects all records.
    const Entry low = entry(lowest, 0);
    // The largest record number keeps duplicates of the highest key inside the range.
    const Entry high = entry(highest, std::numeric_limits<quint32>::max());
    std::vector<quint32> records;
    for (auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), low);
         it != m_sorted.end() && !(high < *it); ++it) {
        if (m_removed.empty() || !m_removed.contains(it->recordNumber))
            records.push_back(it->recordNumber);
    }
    for (auto it = m_added.lower_bound(low); it != m_added.end() && !(high < *it); ++it)
        records.push_back(it->recordNumber);
    // Records are mostly appended in key order, so this is seldom more than one pass.
    if (!std::is_sorted(records.begin(), records.end()))
        std::sort(records.begin(), records.end());
    return records;
}

// Merges two ordered sequences in one pass. m_removed is applied to the array only: a record
// removed from there and added again lives in the tree and must not be hidden.
std::vector<DbfIndex::Entry> DbfIndex::entriesInOrder() const
{
    std::vector<Entry> merged;
    merged.reserve(size_t(size()));
    auto added = m_added.begin();
    for (const Entry& sorted : m_sorted) {
        if (!m_removed.empty() && m_removed.contains(sorted.recordNumber))
            continue;
        for (; added != m_added.end() && *added < sorted; ++added)
            merged.push_back(*added);
        merged.push_back(sorted);
    }
    // Tree entries above the last kept array entry are still waiting here, or all of them when the
    // array is empty.
    merged.insert(merged.end(), added, m_added.end());
    return merged;
}

std::vector<quint32> DbfIndex::recordsInOrder() const
{
    std::vector<quint32> records;
    const std::vector<Entry> merged = entriesInOrder();
    records.reserve(merged.size());
    for (const Entry& entry : merged)
        records.push_back(entry.recordNumber);
    return records;
}

// Holds because m_removed contains only records of m_sorted.
qsizetype DbfIndex::size() const
{
    return qsizetype(m_sorted.size() - m_removed.size() + m_added.size());
}

void DbfIndex::applyAdd(const Entry& entry)
{
    m_added.insert(entry);
}

// An entry in the tree is simply erased; otherwise it must be in the array, which is not altered,
// and its record is hidden. Changing record 7 from key A to B hides 7 in the array and puts (B, 7)
// in the tree.
void DbfIndex::applyRemove(const Entry& entry)
{
    if (m_added.erase(entry) == 0)
        m_removed.insert(entry.recordNumber);
}

void DbfIndex::logChange(const Entry& entry, bool removal)
{
    const qsizetype at = m_pendingLog.size();
    m_pendingLog.resize(at + m_stride);
    putEntry(entry, m_keyLength, entry.recordNumber | (removal ? RemovalBit : 0), m_pendingLog.data() + at);
}

void DbfIndex::beginUpdate()
{
    // Cleared even when the file is no longer written, as add and remove go on filling it.
    m_pendingLog.clear();
    if (m_writeFailed)
        return;
    const QByteArray updating = headerBytes(true);
    try {
        // Comes before any table change: if the program stops midway, the flag makes readWhole
        // refuse the file.
        m_file.writeAt(0, updating.constData(), HeaderSize);
    } catch (const std::exception& error) {
        keepInMemory(m_file.fileName(), QString::fromUtf8(error.what()));
    }
}

void DbfIndex::add(const char* key, quint32 recordNumber)
{
    const Entry added = entry(key, recordNumber);
    applyAdd(added);
    logChange(added, false);
}

void DbfIndex::remove(const char* key, quint32 recordNumber)
{
    const Entry removed = entry(key, recordNumber);
    applyRemove(removed);
    logChange(removed, true);
}

// The log entries are written first and the clean header last, so the header never counts entries
// that have not been written.
void DbfIndex::endUpdate(const DbfTableState& table)
{
    // After a failed write the file is never declared clean again: the next open rebuilds it.
    if (m_writeFailed)
        return;
    try {
        // Uses m_logCount from before this update, which makes it the end of the entries already
        // logged.
        const qint64 logEnd = HeaderSize + (qint64(m_sorted.size()) + m_logCount) * m_stride;
        m_file.writeAt(logEnd, m_pendingLog.constData(), m_pendingLog.size());
        for (qsizetype at = 0; at < m_pendingLog.size(); at += m_stride) {
            const char* bytes = m_pendingLog.constData() + at;
            const quint32 stored = qFromLittleEndian<quint32>(bytes + m_keyLength);
            // entry() is used since the buffer has no spare bytes after its last key for decode().
            // The stored number keeps RemovalBit, as it does in readWhole's sum.
            const Entry logged = entry(bytes, stored);
            m_logHash = mixEntry(m_logHash, logged.high, logged.low, stored);
        }
        m_logCount += quint32(m_pendingLog.size() / m_stride);
        m_pendingLog.clear();
        // Must precede headerBytes, which takes the table's new count and stamp from here.
        m_table = table;
        const QByteArray clean = headerBytes(false);
        m_file.writeAt(0, clean.constData(), HeaderSize);
    } catch (const std::exception& error) {
        keepInMemory(m_file.fileName(), QString::fromUtf8(error.what()));
    }
}
