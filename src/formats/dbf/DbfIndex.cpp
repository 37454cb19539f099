#include "formats/dbf/DbfIndex.h"

#include "formats/dbf/DbfIndexHeader.h"
#include "formats/bytes/LittleEndianBytes.h"
#include "formats/dbf/DbfValue.h"
#include "system/wholefile/WholeFile.h"

#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr int HeaderSize = DbfIndexHeader::Size;
constexpr int GroupSize = 32;
constexpr quint32 RemovalBit = 0x80000000u;
constexpr quint32 SparseFlag = 1;
constexpr qint64 ReadChunkBytes = 256 * 1024;
constexpr size_t SampleStep = 32;
// A group is kept by day number while its span wastes no more than this against its entries.
constexpr quint64 DenseSlack = 64;

// Sorts entries given in record order. They are first spread, in that order, over buckets by
// the key's first two bytes; a bucket whose records were appended in key order, as one
// currency's rates by date are, is then sorted already and only the others are sorted.
void sortEntries(std::vector<DbfIndex::Entry>& entries)
{
    constexpr size_t Buckets = 1 << 16;
    if (entries.size() < Buckets) {
        std::sort(entries.begin(), entries.end());
        return;
    }
    const auto bucketOf = [](const DbfIndex::Entry& entry) { return size_t(entry.high >> 48); };
    std::vector<size_t> starts(Buckets + 1, 0);
    for (const DbfIndex::Entry& entry : entries)
        ++starts[bucketOf(entry) + 1];
    for (size_t bucket = 0; bucket < Buckets; ++bucket)
        starts[bucket + 1] += starts[bucket];
    std::vector<DbfIndex::Entry> spread(entries.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const DbfIndex::Entry& entry : entries)
        spread[next[bucketOf(entry)]++] = entry;
    entries = std::vector<DbfIndex::Entry>();
    for (size_t bucket = 0; bucket < Buckets; ++bucket) {
        const auto first = spread.begin() + qsizetype(starts[bucket]);
        const auto last = spread.begin() + qsizetype(starts[bucket + 1]);
        if (!std::is_sorted(first, last))
            std::sort(first, last);
    }
    entries.swap(spread);
}

// Big-endian words: a key's bytes are the high-order ones, the bytes past it are cleared.
quint64 keepBytes(int bytes)
{
    return bytes >= 8 ? ~0ull : bytes <= 0 ? 0 : ~0ull << (64 - 8 * bytes);
}

// The Julian days a group may span: those of years 1 to 9999, whose dates "yyyymmdd" writes.
const qint32 FirstDay = qint32(QDate(1, 1, 1).toJulianDay());
const qint32 LastDay = qint32(QDate(9999, 12, 31).toJulianDay());

// The Julian day of eight date bytes "yyyymmdd" as one big-endian word; none for blanks or
// what is no date.
std::optional<qint32> dayOfDate(quint64 word)
{
    char bytes[8];
    qToBigEndian(word, bytes);
    return DbfValue::julianDay(bytes);
}

} // namespace

DbfIndex::DbfIndex(int keyLength, const QByteArray& expression, bool endsWithDate)
    : m_keyLength(keyLength), m_stride(keyLength + 4 + 8),
      m_dated(endsWithDate && keyLength >= 8 && keyLength <= 16),
      m_expressionHash(DbfIndexHeader::hash(expression.constData(), expression.size())),
      m_highMask(keepBytes(keyLength)), m_lowMask(keepBytes(keyLength - 8))
{
    if (m_dated)
        m_groupMask = keepBytes(prefixLength());
}

DbfIndex::~DbfIndex() = default;

DbfIndex::Entry DbfIndex::decode(const char* bytes, quint32 recordNumber, double value) const
{
    return {qFromBigEndian<quint64>(bytes) & m_highMask, qFromBigEndian<quint64>(bytes + 8) & m_lowMask,
            recordNumber, value};
}

DbfIndex::Entry DbfIndex::entry(const char* key, quint32 recordNumber, double value) const
{
    uchar padded[16] = {};
    memcpy(padded, key, size_t(m_keyLength));
    return {qFromBigEndian<quint64>(padded), qFromBigEndian<quint64>(padded + 8), recordNumber, value};
}

void DbfIndex::putEntry(const Entry& entry, quint32 storedNumber, char* out) const
{
    uchar padded[16];
    qToBigEndian(entry.high, padded);
    qToBigEndian(entry.low, padded + 8);
    memcpy(out, padded, size_t(m_keyLength));
    qToLittleEndian<quint32>(storedNumber, out + m_keyLength);
    qToLittleEndian<quint64>(std::bit_cast<quint64>(entry.value), out + m_keyLength + 4);
}

quint64 DbfIndex::dateWord(const Entry& entry) const
{
    const int before = prefixLength();
    return before == 0   ? entry.high
           : before == 8 ? entry.low
                         : entry.high << (8 * before) | entry.low >> (64 - 8 * before);
}

std::optional<qint32> DbfIndex::dayOf(const Entry& entry) const
{
    return dayOfDate(dateWord(entry));
}

DbfIndex::Entry DbfIndex::datedEntry(quint64 group, qint32 day, quint32 recordNumber, double value) const
{
    char key[24] = {};
    qToBigEndian(group, key);
    DbfValue::formatDate(QDate::fromJulianDay(day), key + prefixLength());
    return entry(key, recordNumber, value);
}

// ---- the body in memory

quint32 DbfIndex::slot(quint64 index) const
{
    return qFromLittleEndian<quint32>(m_slots + index * 4);
}

double DbfIndex::valueAt(quint64 index) const
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(m_values + index * 8));
}

void DbfIndex::appendGroup(quint64 key, const std::vector<DayEntry>& days)
{
    Group group;
    group.key = key;
    group.firstDay = days.front().day;
    group.span = quint32(days.back().day - days.front().day + 1);
    group.count = quint32(days.size());
    group.sparse = group.span > 2 * quint64(group.count) + DenseSlack;
    group.slotStart = m_ownSlots.size() / 4;
    group.valueStart = m_ownValues.size() / 8;
    const qsizetype slotBytes = qsizetype(group.sparse ? 2 * quint64(group.count) : group.span) * 4;
    const qsizetype slotsAt = m_ownSlots.size();
    m_ownSlots.resize(slotsAt + slotBytes, '\0');
    const qsizetype valuesAt = m_ownValues.size();
    m_ownValues.resize(valuesAt + qsizetype(days.size()) * 8);
    char* slotsOut = m_ownSlots.data() + slotsAt;
    char* valuesOut = m_ownValues.data() + valuesAt;
    for (size_t i = 0; i < days.size(); ++i) {
        const quint32 offset = quint32(days[i].day - group.firstDay);
        if (group.sparse) {
            qToLittleEndian<quint32>(offset, slotsOut + i * 8);
            qToLittleEndian<quint32>(days[i].recordNumber, slotsOut + i * 8 + 4);
        } else {
            qToLittleEndian<quint32>(days[i].recordNumber + 1, slotsOut + qsizetype(offset) * 4);
        }
        qToLittleEndian<quint64>(std::bit_cast<quint64>(days[i].value), valuesOut + i * 8);
    }
    m_groups.push_back(group);
}

void DbfIndex::layOut(const EntrySource& entries)
{
    m_groups.clear();
    m_run.clear();
    m_ownValues.clear();
    m_ownSlots.clear();
    m_mapped = false;
    if (!m_dated) {
        entries([this](const Entry& next) { m_run.push_back(next); });
        sortEntries(m_run);
    } else {
        // Entries are spread over their groups in the order given, through a small hash table of
        // group keys; each group's days, given mostly by date already, are then sorted where
        // they are not. A table of a few currencies needs no sort of all its entries.
        std::vector<quint64> keys;
        std::vector<std::vector<DayEntry>> days;
        std::vector<qint32> table(64, -1);
        const auto indexOf = [&](quint64 key) {
            for (size_t at = size_t((key * 0x9e3779b97f4a7c15ull) >> 40) & (table.size() - 1);;
                 at = (at + 1) & (table.size() - 1)) {
                if (table[at] < 0) {
                    table[at] = qint32(keys.size());
                    keys.push_back(key);
                    days.emplace_back();
                    return size_t(table[at]);
                }
                if (keys[size_t(table[at])] == key)
                    return size_t(table[at]);
            }
        };
        quint64 lastKey = 0;
        size_t last = std::numeric_limits<size_t>::max();
        // Records written together mostly share their date: the last one is kept.
        quint64 lastDate = 0;
        std::optional<qint32> day = dayOfDate(lastDate);
        quint64 count = 0;
        entries([&](const Entry& next) {
            ++count;
            if (const quint64 date = dateWord(next); date != lastDate) {
                lastDate = date;
                day = dayOfDate(date);
            }
            if (!day) {
                m_run.push_back(next);
                return;
            }
            const quint64 key = groupOf(next);
            if (last == std::numeric_limits<size_t>::max() || key != lastKey) {
                if (keys.size() * 2 >= table.size()) {
                    // Grown: the keys placed anew in a table twice the size.
                    table.assign(table.size() * 2, -1);
                    std::vector<quint64> placed;
                    placed.swap(keys);
                    std::vector<std::vector<DayEntry>> moved;
                    moved.swap(days);
                    for (size_t i = 0; i < placed.size(); ++i) {
                        indexOf(placed[i]);
                        days.back() = std::move(moved[i]);
                    }
                }
                last = indexOf(key);
                lastKey = key;
            }
            days[last].push_back({*day, next.recordNumber, next.value});
        });
        m_ownValues.reserve(qsizetype(count) * 8);
        m_ownSlots.reserve(qsizetype(count) * 4);

        std::vector<size_t> order(keys.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
        const auto byDay = [](const DayEntry& a, const DayEntry& b) {
            return a.day != b.day ? a.day < b.day : a.recordNumber < b.recordNumber;
        };
        for (const size_t i : order) {
            std::vector<DayEntry>& list = days[i];
            if (!std::is_sorted(list.begin(), list.end(), byDay))
                std::sort(list.begin(), list.end(), byDay);
            // A day's later records go to the run.
            size_t kept = 0;
            for (const DayEntry& dated : list) {
                if (kept > 0 && list[kept - 1].day == dated.day)
                    m_run.push_back(datedEntry(keys[i], dated.day, dated.recordNumber, dated.value));
                else
                    list[kept++] = dated;
            }
            list.resize(kept);
            appendGroup(keys[i], list);
            list = std::vector<DayEntry>();
        }
        std::sort(m_run.begin(), m_run.end());
    }
    m_values = m_ownValues.constData();
    m_slots = m_ownSlots.constData();
    m_valueCount = quint64(m_ownValues.size() / 8);
    m_slotCount = quint64(m_ownSlots.size() / 4);
    sampleRun();
}

const DbfIndex::Group* DbfIndex::findGroup(quint64 key) const
{
    const auto found =
        std::lower_bound(m_groups.begin(), m_groups.end(), key,
                         [](const Group& group, quint64 wanted) { return group.key < wanted; });
    return found != m_groups.end() && found->key == key ? &*found : nullptr;
}

std::optional<quint32> DbfIndex::findInGroup(quint64 key, qint32 day) const
{
    const Group* group = findGroup(key);
    if (!group || day < group->firstDay)
        return std::nullopt;
    const quint64 offset = quint64(day - group->firstDay);
    std::optional<quint32> record;
    if (!group->sparse) {
        if (offset < group->span) {
            if (const quint32 stored = slot(group->slotStart + offset))
                record = stored - 1;
        }
    } else {
        quint64 low = 0, high = group->count;
        while (low < high) {
            const quint64 middle = (low + high) / 2;
            if (slot(group->slotStart + 2 * middle) < offset)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < group->count && slot(group->slotStart + 2 * low) == offset)
            record = slot(group->slotStart + 2 * low + 1);
    }
    checkMap();
    if (record && isRemoved(*record))
        return std::nullopt;
    return record;
}

void DbfIndex::checkMap() const
{
    if (!m_file.mapIntact())
        throw std::runtime_error(
            QStringLiteral("Не удалось прочитать индекс «%1»: файл укорочен или заменён другой программой.")
                .arg(QFileInfo(m_file.fileName()).fileName())
                .toStdString());
}

void DbfIndex::forEachInGroup(
    const Group& group,
    const std::function<void(qint32 day, quint32 recordNumber, double value)>& visit) const
{
    if (group.sparse) {
        for (quint32 i = 0; i < group.count; ++i)
            visit(qint32(
                      qMin<qint64>(qint64(group.firstDay) + slot(group.slotStart + 2 * quint64(i)), LastDay)),
                  slot(group.slotStart + 2 * quint64(i) + 1), valueAt(group.valueStart + i));
        return;
    }
    // The count bounds the values read, whatever the slot area of a damaged file holds.
    quint32 taken = 0;
    for (quint32 offset = 0; offset < group.span && taken < group.count; ++offset) {
        if (const quint32 stored = slot(group.slotStart + offset))
            visit(group.firstDay + qint32(offset), stored - 1, valueAt(group.valueStart + taken++));
    }
}

void DbfIndex::sampleRun()
{
    m_samples.clear();
    m_samples.reserve(m_run.size() / SampleStep + 1);
    for (size_t i = 0; i < m_run.size(); i += SampleStep)
        m_samples.push_back(m_run[i]);
}

std::vector<DbfIndex::Entry>::const_iterator DbfIndex::lowerBound(const Entry& wanted) const
{
    // Every sample before `next` is below `wanted` and the one at `next` is not: the entry
    // sought lies between the two.
    const size_t next =
        size_t(std::lower_bound(m_samples.begin(), m_samples.end(), wanted) - m_samples.begin());
    const auto first = m_run.begin() + qsizetype(next == 0 ? 0 : (next - 1) * SampleStep);
    const auto last = next == m_samples.size() ? m_run.end() : m_run.begin() + qsizetype(next * SampleStep);
    return std::lower_bound(first, last, wanted);
}

// ---- the file

QByteArray DbfIndex::headerBytes(bool updating) const
{
    DbfIndexHeader header;
    header.keyLength = quint32(m_keyLength);
    header.updating = updating;
    header.recordCount = m_table.recordCount;
    header.groupCount = quint32(m_groups.size());
    header.runCount = quint32(m_run.size());
    header.logCount = m_logCount;
    header.tableStamp = m_table.stamp;
    header.expressionHash = m_expressionHash;
    header.slotCount = m_slotCount;
    header.valueCount = m_valueCount;
    header.bodyHash = m_bodyHash;
    header.logHash = m_logHash.result();
    return header.encode();
}

QByteArray DbfIndex::groupBytes() const
{
    LittleEndianBytes bytes;
    for (const Group& group : m_groups) {
        bytes.u64(group.key).i32(group.firstDay).u32(group.span).u32(group.count);
        bytes.u32(group.sparse ? SparseFlag : 0).u64(group.slotStart);
    }
    return bytes.data();
}

QByteArray DbfIndex::runBytes() const
{
    QByteArray bytes(qsizetype(m_run.size()) * m_stride, Qt::Uninitialized);
    for (size_t i = 0; i < m_run.size(); ++i)
        putEntry(m_run[i], m_run[i].recordNumber, bytes.data() + qsizetype(i) * m_stride);
    return bytes;
}

bool DbfIndex::readGroups(const QByteArray& bytes, quint64 slotCount, quint64 valueCount)
{
    // Checked so that every slot and value a group names lies in the file: a damaged file that
    // passed its checksum gives wrong answers at worst, never a read out of bounds.
    m_groups.clear();
    m_groups.reserve(size_t(bytes.size() / GroupSize));
    quint64 slotTotal = 0, valueTotal = 0;
    for (qsizetype at = 0; at < bytes.size(); at += GroupSize) {
        const char* b = bytes.constData() + at;
        Group group;
        group.key = qFromLittleEndian<quint64>(b);
        group.firstDay = qFromLittleEndian<qint32>(b + 8);
        group.span = qFromLittleEndian<quint32>(b + 12);
        group.count = qFromLittleEndian<quint32>(b + 16);
        const quint32 flags = qFromLittleEndian<quint32>(b + 20);
        group.sparse = flags == SparseFlag;
        group.slotStart = qFromLittleEndian<quint64>(b + 24);
        group.valueStart = valueTotal;
        if ((flags & ~SparseFlag) != 0 || group.count == 0 || group.slotStart != slotTotal ||
            (group.key & ~m_groupMask) != 0 || (!m_groups.empty() && m_groups.back().key >= group.key) ||
            group.firstDay < FirstDay || group.span == 0 ||
            qint64(group.firstDay) + group.span - 1 > LastDay || group.count > group.span)
            return false;
        slotTotal += group.sparse ? 2 * quint64(group.count) : group.span;
        valueTotal += group.count;
        if (slotTotal > slotCount || valueTotal > valueCount)
            return false;
        m_groups.push_back(group);
    }
    return slotTotal == slotCount && valueTotal == valueCount;
}

bool DbfIndex::readWhole(const QString& fileName, const DbfTableState& table)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<DbfIndexHeader> read = DbfIndexHeader::decode(file.read(HeaderSize));
    if (!read)
        return false;
    const DbfIndexHeader& header = *read;
    if (header.keyLength != quint32(m_keyLength) || header.updating ||
        header.recordCount != table.recordCount || !(header.tableStamp == table.stamp) ||
        header.expressionHash != m_expressionHash)
        return false;
    const quint32 groupCount = header.groupCount;
    const quint32 runCount = header.runCount;
    const quint32 logCount = header.logCount;
    const quint64 slotCount = header.slotCount;
    const quint64 valueCount = header.valueCount;
    if (groupCount > table.recordCount || runCount > table.recordCount || valueCount > table.recordCount ||
        logCount > RemovalBit || slotCount > 4 * quint64(LastDay) * (quint64(groupCount) + 1) ||
        (!m_dated && (groupCount != 0 || slotCount != 0 || valueCount != 0)))
        return false;
    const qint64 slotsAt = HeaderSize + qint64(groupCount) * GroupSize + qint64(valueCount) * 8;
    const qint64 runAt = slotsAt + qint64(slotCount) * 4;
    const qint64 logAt = runAt + qint64(runCount) * m_stride;
    if (file.size() != logAt + qint64(logCount) * m_stride)
        return false;

    close();
    m_table = table;
    DbfStreamHash body;
    const QByteArray groups = file.read(qint64(groupCount) * GroupSize);
    if (groups.size() != qint64(groupCount) * GroupSize || !readGroups(groups, slotCount, valueCount))
        return false;
    body.add(groups.constData(), groups.size());
    m_slotCount = slotCount;
    m_valueCount = valueCount;

    // The values and slots are only checked here, read in pieces rather than kept: they are used
    // from the file's map, and only the pages touched later cost memory.
    QByteArray piece(ReadChunkBytes, Qt::Uninitialized);
    for (qint64 done = file.pos(); done < runAt;) {
        const qint64 count = qMin<qint64>(ReadChunkBytes, runAt - done);
        if (file.read(piece.data(), count) != count)
            return false;
        body.add(piece.constData(), count);
        done += count;
    }

    // The run and the log are read into memory; both are short unless the key has no date.
    const qint64 chunk = ReadChunkBytes / m_stride;
    m_run.reserve(runCount);
    for (quint32 done = 0; done < runCount + logCount;) {
        const bool inLog = done >= runCount;
        const quint32 count =
            quint32(qMin<qint64>(chunk, inLog ? runCount + logCount - done : runCount - done));
        if (file.read(piece.data(), qint64(count) * m_stride) != qint64(count) * m_stride)
            return false;
        if (inLog)
            m_logHash.add(piece.constData(), qint64(count) * m_stride);
        else
            body.add(piece.constData(), qint64(count) * m_stride);
        for (quint32 i = 0; i < count; ++i) {
            const char* bytes = piece.constData() + qint64(i) * m_stride;
            const quint32 stored = qFromLittleEndian<quint32>(bytes + m_keyLength);
            const double value = std::bit_cast<double>(qFromLittleEndian<quint64>(bytes + m_keyLength + 4));
            char key[24] = {};
            memcpy(key, bytes, size_t(m_keyLength));
            const Entry next = decode(key, inLog ? stored & ~RemovalBit : stored, value);
            if (next.recordNumber >= table.recordCount)
                return false;
            if (!inLog) {
                if (!m_run.empty() && !(m_run.back() < next))
                    return false;
                m_run.push_back(next);
            } else if (stored & RemovalBit) {
                applyRemove(next);
            } else {
                applyAdd(next);
            }
        }
        done += count;
    }
    if (body.result() != header.bodyHash || m_logHash.result() != header.logHash)
        return false;
    m_bodyHash = body.result();
    m_logCount = logCount;
    return true;
}

bool DbfIndex::openFile(const QString& fileName)
{
    if (!m_file.open(fileName, true))
        return false;
    const qint64 valuesAt = HeaderSize + qint64(m_groups.size()) * GroupSize;
    const qint64 slotsAt = valuesAt + qint64(m_valueCount) * 8;
    const char* mappedValues = m_file.view(valuesAt, qint64(m_valueCount) * 8);
    const char* mappedSlots = m_file.view(slotsAt, qint64(m_slotCount) * 4);
    if (mappedValues && mappedSlots) {
        m_ownValues = QByteArray();
        m_ownSlots = QByteArray();
        m_values = mappedValues;
        m_slots = mappedSlots;
        m_mapped = true;
        return true;
    }
    // No map: the parts are read into memory.
    if (!m_mapped && m_ownValues.size() == qint64(m_valueCount) * 8 &&
        m_ownSlots.size() == qint64(m_slotCount) * 4)
        return true;
    m_ownValues.resize(qsizetype(m_valueCount) * 8);
    m_ownSlots.resize(qsizetype(m_slotCount) * 4);
    m_mapped = false;
    m_values = m_ownValues.constData();
    m_slots = m_ownSlots.constData();
    return m_file.readAt(valuesAt, m_ownValues.data(), m_ownValues.size()) &&
           m_file.readAt(slotsAt, m_ownSlots.data(), m_ownSlots.size());
}

void DbfIndex::ownMappedParts()
{
    if (!m_mapped)
        return;
    m_ownValues = QByteArray(m_values, qsizetype(m_valueCount) * 8);
    m_ownSlots = QByteArray(m_slots, qsizetype(m_slotCount) * 4);
    checkMap();
    m_values = m_ownValues.constData();
    m_slots = m_ownSlots.constData();
    m_mapped = false;
}

bool DbfIndex::load(const QString& fileName, const DbfTableState& table)
{
    close();
    if (!readWhole(fileName, table) || !openFile(fileName)) {
        close();
        return false;
    }
    if (m_logCount > 1024 + size_t(size()) / 8) {
        // Merge the log into a new body, so that loading stays one pass over flat arrays.
        const std::vector<Entry> merged = entriesInOrder();
        layOut([&merged](const auto& add) {
            for (const Entry& entry : merged)
                add(entry);
        });
        if (!writeWhole(fileName).isEmpty() || !openFile(fileName)) {
            close();
            return false;
        }
    }
    sampleRun();
    return true;
}

void DbfIndex::build(const QString& fileName, const EntrySource& entries, const DbfTableState& table)
{
    buildInMemory(entries, table);
    QString reason = writeWhole(fileName);
    if (reason.isEmpty() && !openFile(fileName))
        reason = m_file.errorString();
    if (!reason.isEmpty())
        keepInMemory(fileName, reason);
}

void DbfIndex::buildInMemory(const EntrySource& entries, const DbfTableState& table)
{
    close();
    m_table = table;
    layOut(entries);
}

void DbfIndex::keepInMemory(const QString& fileName, const QString& reason)
{
    ownMappedParts();
    m_file.close();
    m_writeFailed = true;
    m_warning = QStringLiteral("Индекс «%1» не удалось записать (%2): он ведётся в памяти до конца работы "
                               "программы и будет построен заново при следующем запуске.")
                    .arg(QFileInfo(fileName).fileName(), reason);
}

QString DbfIndex::writeWhole(const QString& fileName)
{
    // Written from memory: the file's map, if any, is let go here.
    ownMappedParts();
    m_file.close();
    m_added.clear();
    m_removed.clear();
    m_logCount = 0;
    m_logHash = DbfStreamHash();

    const QByteArray groups = groupBytes();
    const QByteArray run = runBytes();
    DbfStreamHash body;
    for (const QByteArray* part :
         std::initializer_list<const QByteArray*>{&groups, &m_ownValues, &m_ownSlots, &run})
        body.add(part->constData(), part->size());
    m_bodyHash = body.result();
    WholeFile file(fileName);
    if (!file.open())
        return file.errorString();
    file.write(headerBytes(false));
    for (const QByteArray* part :
         std::initializer_list<const QByteArray*>{&groups, &m_ownValues, &m_ownSlots, &run})
        file.write(*part);
    return file.commit() ? QString() : file.errorString();
}

void DbfIndex::close()
{
    m_file.close();
    m_groups.clear();
    m_groups.shrink_to_fit();
    m_values = m_slots = nullptr;
    m_valueCount = m_slotCount = 0;
    m_ownValues = QByteArray();
    m_ownSlots = QByteArray();
    m_mapped = false;
    m_run.clear();
    m_run.shrink_to_fit();
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_added.clear();
    m_removed.clear();
    m_pendingLog.clear();
    m_logCount = 0;
    m_bodyHash = 0;
    m_logHash = DbfStreamHash();
    m_table = {};
    m_writeFailed = false;
    m_warning.clear();
}

// ---- lookups

void DbfIndex::findInRunAndLog(const Entry& wanted, std::optional<quint32>& found) const
{
    if (!m_run.empty()) {
        for (auto it = lowerBound(wanted); it != m_run.end() && it->sameKey(wanted); ++it) {
            if (!isRemoved(it->recordNumber)) {
                if (!found || it->recordNumber < *found)
                    found = it->recordNumber;
                break;
            }
        }
    }
    const auto added = m_added.lower_bound(wanted);
    if (added != m_added.end() && added->sameKey(wanted) && (!found || added->recordNumber < *found))
        found = added->recordNumber;
}

std::optional<quint32> DbfIndex::find(const char* key) const
{
    const Entry wanted = entry(key, 0);
    std::optional<quint32> found;
    if (m_dated) {
        if (const std::optional<qint32> day = dayOf(wanted))
            found = findInGroup(groupOf(wanted), *day);
    }
    findInRunAndLog(wanted, found);
    return found;
}

std::optional<quint32> DbfIndex::findDated(QByteArrayView prefix, QDate date) const
{
    if (!m_dated || prefix.size() != prefixLength() || !date.isValid() || date.year() < 1 ||
        date.year() > 9999)
        return std::nullopt;
    char bytes[8] = {};
    memcpy(bytes, prefix.data(), size_t(prefix.size()));
    const quint64 group = qFromBigEndian<quint64>(bytes);
    const qint32 day = qint32(date.toJulianDay());
    std::optional<quint32> found = findInGroup(group, day);
    if (!m_run.empty() || !m_added.empty())
        findInRunAndLog(datedEntry(group, day, 0, 0), found);
    return found;
}

void DbfIndex::forEachDated(
    QByteArrayView prefix,
    const std::function<void(quint32 recordNumber, QDate date, double value)>& visit) const
{
    if (!m_dated || prefix.size() != prefixLength())
        throw std::logic_error("a dated walk over an index without dates");
    char bytes[8] = {};
    memcpy(bytes, prefix.data(), size_t(prefix.size()));
    const quint64 group = qFromBigEndian<quint64>(bytes);

    // Gathered first and handed over in record order: a group's records are mostly appended by
    // date, so that this is seldom more than one pass.
    struct Dated
    {
        quint32 recordNumber;
        qint32 day; // below every day for a blank date
        double value;
    };
    constexpr qint32 NoDay = std::numeric_limits<qint32>::min();
    std::vector<Dated> all;
    if (const Group* found = findGroup(group)) {
        all.reserve(found->count);
        forEachInGroup(*found, [&](qint32 day, quint32 recordNumber, double value) {
            if (!isRemoved(recordNumber))
                all.push_back({recordNumber, day, value});
        });
    }
    const auto take = [&](const Entry& entry) {
        all.push_back({entry.recordNumber, dayOf(entry).value_or(NoDay), entry.value});
    };
    const Entry low{group, 0, 0, 0};
    for (auto it = std::lower_bound(m_run.begin(), m_run.end(), low);
         it != m_run.end() && groupOf(*it) == group; ++it) {
        if (!isRemoved(it->recordNumber))
            take(*it);
    }
    for (auto it = m_added.lower_bound(low); it != m_added.end() && groupOf(*it) == group; ++it)
        take(*it);
    checkMap();
    const auto byRecord = [](const Dated& a, const Dated& b) { return a.recordNumber < b.recordNumber; };
    if (!std::is_sorted(all.begin(), all.end(), byRecord))
        std::sort(all.begin(), all.end(), byRecord);
    for (const Dated& entry : all)
        visit(entry.recordNumber, entry.day == NoDay ? QDate() : QDate::fromJulianDay(entry.day),
              entry.value);
}

std::vector<DbfIndex::Entry> DbfIndex::entriesInOrder() const
{
    std::vector<Entry> all;
    all.reserve(size_t(size()));
    for (const Group& group : m_groups) {
        forEachInGroup(group, [&](qint32 day, quint32 recordNumber, double value) {
            if (!isRemoved(recordNumber))
                all.push_back(datedEntry(group.key, day, recordNumber, value));
        });
    }
    for (const Entry& entry : m_run) {
        if (!isRemoved(entry.recordNumber))
            all.push_back(entry);
    }
    checkMap();
    all.insert(all.end(), m_added.begin(), m_added.end());
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<quint32> DbfIndex::recordsInOrder() const
{
    std::vector<quint32> records;
    const std::vector<Entry> all = entriesInOrder();
    records.reserve(all.size());
    for (const Entry& entry : all)
        records.push_back(entry.recordNumber);
    return records;
}

qsizetype DbfIndex::size() const
{
    return qsizetype(m_valueCount + m_run.size() - m_removed.size() + m_added.size());
}

// ---- changes

void DbfIndex::applyAdd(const Entry& entry)
{
    m_added.erase(entry);
    m_added.insert(entry);
}

void DbfIndex::applyRemove(const Entry& entry)
{
    if (m_added.erase(entry) == 0)
        m_removed.insert(entry.recordNumber);
}

void DbfIndex::logChange(const Entry& entry, bool removal)
{
    const qsizetype at = m_pendingLog.size();
    m_pendingLog.resize(at + m_stride);
    putEntry(entry, entry.recordNumber | (removal ? RemovalBit : 0), m_pendingLog.data() + at);
}

void DbfIndex::beginUpdate()
{
    m_pendingLog.clear();
    if (m_writeFailed)
        return;
    const QByteArray updating = headerBytes(true);
    try {
        m_file.writeAt(0, updating.constData(), HeaderSize);
    } catch (const std::exception& error) {
        keepInMemory(m_file.fileName(), QString::fromUtf8(error.what()));
    }
}

void DbfIndex::add(const char* key, quint32 recordNumber, double value)
{
    const Entry added = entry(key, recordNumber, value);
    applyAdd(added);
    logChange(added, false);
}

void DbfIndex::remove(const char* key, quint32 recordNumber)
{
    const Entry removed = entry(key, recordNumber);
    applyRemove(removed);
    logChange(removed, true);
}

void DbfIndex::endUpdate(const DbfTableState& table)
{
    // After a failed write the file is never declared clean again: the next open rebuilds it.
    if (m_writeFailed)
        return;
    try {
        const qint64 logEnd = HeaderSize + qint64(m_groups.size()) * GroupSize + qint64(m_valueCount) * 8 +
                              qint64(m_slotCount) * 4 + (qint64(m_run.size()) + m_logCount) * m_stride;
        m_file.writeAt(logEnd, m_pendingLog.constData(), m_pendingLog.size());
        m_logHash.add(m_pendingLog.constData(), m_pendingLog.size());
        m_logCount += quint32(m_pendingLog.size() / m_stride);
        m_pendingLog.clear();
        m_table = table;
        const QByteArray clean = headerBytes(false);
        m_file.writeAt(0, clean.constData(), HeaderSize);
    } catch (const std::exception& error) {
        keepInMemory(m_file.fileName(), QString::fromUtf8(error.what()));
    }
}
