#include "formats/dbf/DbfIndexLayout.h"

#include "formats/bytes/LittleEndianBytes.h"
#include "formats/dbf/DbfStreamHash.h"
#include "formats/dbf/DbfValue.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

using Entry = DbfIndexLayout::Entry;

constexpr quint32 SparseFlag = 1;
constexpr size_t SampleStep = 32;
constexpr quint64 RankBlock = 16;
// A group is kept by day number while its span wastes no more than this against its entries.
constexpr quint64 DenseSlack = 64;
// The entries a group gathers before room for the rest of its share is reserved.
constexpr quint64 ShareShown = 1024;

// Sorts entries given in record order. They are first spread, in that order, over buckets by
// the key's first two bytes; a bucket whose records were appended in key order, as one
// currency's rates by date are, is then sorted already and only the others are sorted.
void sortEntries(std::vector<Entry>& entries)
{
    constexpr size_t Buckets = 1 << 16;
    if (entries.size() < Buckets) {
        std::sort(entries.begin(), entries.end());
        return;
    }
    const auto bucketOf = [](const Entry& entry) { return size_t(entry.high >> 48); };
    std::vector<size_t> starts(Buckets + 1, 0);
    for (const Entry& entry : entries)
        ++starts[bucketOf(entry) + 1];
    for (size_t bucket = 0; bucket < Buckets; ++bucket)
        starts[bucket + 1] += starts[bucket];
    std::vector<Entry> spread(entries.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const Entry& entry : entries)
        spread[next[bucketOf(entry)]++] = entry;
    entries = std::vector<Entry>();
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

// The Julian day of eight date bytes "yyyymmdd" as one big-endian word; none for blanks or
// what is no date.
std::optional<qint32> dayOfDate(quint64 word)
{
    char bytes[8];
    qToBigEndian(word, bytes);
    return DbfValue::julianDay(bytes);
}

} // namespace

quint64 DbfIndexLayout::maxSlotCount(quint32 groupCount)
{
    return 4 * quint64(LastDay) * (quint64(groupCount) + 1);
}

DbfIndexLayout::DbfIndexLayout(int keyLength, bool endsWithDate)
    : m_keyLength(keyLength), m_dated(endsWithDate && keyLength >= 8 && keyLength <= 16),
      m_highMask(keepBytes(keyLength)), m_lowMask(keepBytes(keyLength - 8))
{
    if (m_dated)
        m_groupMask = keepBytes(prefixLength());
}

quint64 DbfIndexLayout::groupOf(QByteArrayView prefix) const
{
    // Gathered byte by byte in a register: a short copy into a word read whole would make the
    // processor wait for the copy to reach memory.
    quint64 word = 0;
    const qsizetype length = qMin<qsizetype>(prefix.size(), 8);
    for (qsizetype i = 0; i < length; ++i)
        word |= quint64(uchar(prefix[i])) << (56 - 8 * i);
    return word & m_groupMask;
}

DbfIndexLayout::Entry DbfIndexLayout::decode(const char* bytes, quint32 recordNumber, double value) const
{
    return {qFromBigEndian<quint64>(bytes) & m_highMask, qFromBigEndian<quint64>(bytes + 8) & m_lowMask,
            recordNumber, value};
}

DbfIndexLayout::Entry DbfIndexLayout::entry(const char* key, quint32 recordNumber, double value) const
{
    uchar padded[16] = {};
    memcpy(padded, key, size_t(m_keyLength));
    return {qFromBigEndian<quint64>(padded), qFromBigEndian<quint64>(padded + 8), recordNumber, value};
}

void DbfIndexLayout::putEntry(const Entry& entry, quint32 storedNumber, char* out) const
{
    uchar padded[16];
    qToBigEndian(entry.high, padded);
    qToBigEndian(entry.low, padded + 8);
    memcpy(out, padded, size_t(m_keyLength));
    qToLittleEndian<quint32>(storedNumber, out + m_keyLength);
    qToLittleEndian<quint64>(std::bit_cast<quint64>(entry.value), out + m_keyLength + 4);
}

quint64 DbfIndexLayout::dateWord(const Entry& entry) const
{
    const int before = prefixLength();
    return before == 0   ? entry.high
           : before == 8 ? entry.low
                         : entry.high << (8 * before) | entry.low >> (64 - 8 * before);
}

std::optional<qint32> DbfIndexLayout::dayOf(const Entry& entry) const
{
    return dayOfDate(dateWord(entry));
}

DbfIndexLayout::Entry DbfIndexLayout::datedEntry(quint64 group, qint32 day, quint32 recordNumber,
                                                 double value) const
{
    char key[24] = {};
    qToBigEndian(group, key);
    DbfValue::formatDate(QDate::fromJulianDay(day), key + prefixLength());
    return entry(key, recordNumber, value);
}

void DbfIndexLayout::appendGroup(quint64 key, const std::vector<DayEntry>& days)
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
    DbfStreamHash hash;
    hash.add(slotsOut, slotBytes);
    hash.add(valuesOut, qsizetype(days.size()) * 8);
    group.hash = hash.result();
    m_groups.push_back(group);
}

quint64 DbfIndexLayout::hashOf(const Group& group) const
{
    DbfStreamHash hash;
    const quint64 slotCount = group.sparse ? 2 * quint64(group.count) : group.span;
    hash.add(m_slots + group.slotStart * 4, qint64(slotCount) * 4);
    hash.add(m_values + group.valueStart * 8, qint64(group.count) * 8);
    return hash.result();
}

void DbfIndexLayout::checkGroup(const Group& group) const
{
    const size_t at = size_t(&group - m_groups.data());
    if (m_unchecked.empty() || !m_unchecked[at])
        return;
    if (hashOf(group) != group.hash)
        throw DbfIndexDamaged("a group of the index fails its checksum");
    m_unchecked[at] = false;
}

void DbfIndexLayout::layOut(const EntrySource& entries, quint64 expected)
{
    m_unchecked.clear();
    m_groups.clear();
    m_run.clear();
    m_ownValues.clear();
    m_ownSlots.clear();
    if (!m_dated) {
        entries([this](const Entry& next) { m_run.push_back(next); });
        sortEntries(m_run);
    } else {
        // Entries are spread over their groups in the order given, through a small hash table of
        // group keys; each group's days, given mostly by date already, are then sorted where
        // they are not. A table of a few currencies needs no sort of all its entries.
        std::vector<quint64> keys;
        std::vector<std::vector<DayEntry>> days;
        // A group's bytes lie at the high end of its key, and the product's highest bits depend
        // on all of them: the slot is taken from there.
        int tableBits = 6;
        std::vector<qint32> table(size_t(1) << tableBits, -1);
        const auto indexOf = [&](quint64 key) {
            for (size_t at = size_t((key * 0x9e3779b97f4a7c15ull) >> (64 - tableBits));;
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
                    table.assign(size_t(1) << ++tableBits, -1);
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
            std::vector<DayEntry>& list = days[last];
            // Once a group's share of the entries shows, its part of those expected is reserved,
            // so that a large table's days are not copied again and again as their lists grow.
            if (list.size() == ShareShown && expected > count)
                list.reserve(size_t(ShareShown * expected / count * 9 / 8));
            list.push_back({*day, next.recordNumber, next.value});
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
    prepareLookups();
}

namespace {

// A group key's place in the table: its bits mixed, as the keys of a rates table differ in a few
// bytes of their top only.
size_t groupSlotOf(quint64 key, int shift)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ull;
    key ^= key >> 33;
    return size_t(key >> shift);
}

} // namespace

const DbfIndexLayout::Group* DbfIndexLayout::findGroup(quint64 key) const
{
    if (m_groupTable.empty())
        return nullptr;
    const size_t mask = m_groupTable.size() - 1;
    for (size_t at = groupSlotOf(key, m_groupShift);; at = (at + 1) & mask) {
        const qint32 index = m_groupTable[at];
        // A table left from groups laid out before holds no index past the groups of now.
        if (index < 0 || size_t(index) >= m_groups.size())
            return nullptr;
        if (m_groups[size_t(index)].key == key)
            return &m_groups[size_t(index)];
    }
}

quint64 DbfIndexLayout::valueIndexOf(const Group& group, quint64 offset) const
{
    // A group with a value every day needs no counting; in a damaged file that is not so, the
    // offset still lies within the group's values.
    if (group.count == group.span)
        return group.valueStart + offset;
    if (m_ranks.size() != m_groups.size())
        m_ranks.assign(m_groups.size(), {});
    std::vector<quint32>& ranks = m_ranks[size_t(&group - m_groups.data())];
    if (ranks.empty()) {
        ranks.reserve(size_t((group.span + RankBlock - 1) / RankBlock));
        quint32 filled = 0;
        for (quint64 at = 0; at < group.span; ++at) {
            if (at % RankBlock == 0)
                ranks.push_back(filled);
            filled += slot(group.slotStart + at) != 0 ? 1 : 0;
        }
        // More filled slots than values: the slots of a damaged file would name values past the
        // group's own.
        if (filled != group.count) {
            ranks.clear();
            throw DbfIndexDamaged("a group of the index fills more slots than it has values");
        }
    }
    quint64 rank = ranks[size_t(offset / RankBlock)];
    for (quint64 at = offset - offset % RankBlock; at < offset; ++at)
        rank += slot(group.slotStart + at) != 0 ? 1 : 0;
    return group.valueStart + rank;
}

std::optional<DbfIndexLayout::Hit> DbfIndexLayout::findInGroup(quint64 key, qint32 day) const
{
    const Group* group = findGroup(key);
    if (!group || day < group->firstDay)
        return std::nullopt;
    checkGroup(*group);
    const quint64 offset = quint64(day - group->firstDay);
    if (!group->sparse) {
        if (offset >= group->span)
            return std::nullopt;
        const quint32 stored = slot(group->slotStart + offset);
        if (stored == 0)
            return std::nullopt;
        return Hit{stored - 1, valueAt(valueIndexOf(*group, offset))};
    }
    quint64 low = 0, high = group->count;
    while (low < high) {
        const quint64 middle = (low + high) / 2;
        if (slot(group->slotStart + 2 * middle) < offset)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < group->count && slot(group->slotStart + 2 * low) == offset)
        return Hit{slot(group->slotStart + 2 * low + 1), valueAt(group->valueStart + low)};
    return std::nullopt;
}

void DbfIndexLayout::prepareLookups()
{
    m_groupTable.assign(std::bit_ceil(qMax<size_t>(16, 4 * m_groups.size())), -1);
    m_groupShift = 64 - std::countr_zero(m_groupTable.size());
    const size_t mask = m_groupTable.size() - 1;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        size_t at = groupSlotOf(m_groups[i].key, m_groupShift);
        while (m_groupTable[at] >= 0)
            at = (at + 1) & mask;
        m_groupTable[at] = qint32(i);
    }
    m_ranks.assign(m_groups.size(), {});
    m_samples.clear();
    m_samples.reserve(m_run.size() / SampleStep + 1);
    for (size_t i = 0; i < m_run.size(); i += SampleStep)
        m_samples.push_back(m_run[i]);
}

std::vector<DbfIndexLayout::Entry>::const_iterator DbfIndexLayout::lowerBound(const Entry& wanted) const
{
    // Every sample before `next` is below `wanted` and the one at `next` is not: the entry
    // sought lies between the two.
    const size_t next =
        size_t(std::lower_bound(m_samples.begin(), m_samples.end(), wanted) - m_samples.begin());
    const auto first = m_run.begin() + qsizetype(next == 0 ? 0 : (next - 1) * SampleStep);
    const auto last = next == m_samples.size() ? m_run.end() : m_run.begin() + qsizetype(next * SampleStep);
    return std::lower_bound(first, last, wanted);
}

QByteArray DbfIndexLayout::groupBytes() const
{
    LittleEndianBytes bytes;
    for (const Group& group : m_groups) {
        bytes.u64(group.key).i32(group.firstDay).u32(group.span).u32(group.count);
        bytes.u32(group.sparse ? SparseFlag : 0).u64(group.slotStart).u64(group.hash);
    }
    return bytes.data();
}

QByteArray DbfIndexLayout::runBytes() const
{
    QByteArray bytes(qsizetype(m_run.size()) * stride(), Qt::Uninitialized);
    for (size_t i = 0; i < m_run.size(); ++i)
        putEntry(m_run[i], m_run[i].recordNumber, bytes.data() + qsizetype(i) * stride());
    return bytes;
}

bool DbfIndexLayout::readGroups(const QByteArray& bytes, quint64 slotCount, quint64 valueCount)
{
    // Checked so that every slot and value a group names lies in the file: a damaged file that
    // passed its checksum gives wrong answers at worst, never a read out of bounds.
    m_groups.clear();
    m_groupTable.clear();
    m_ranks.clear();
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
        group.hash = qFromLittleEndian<quint64>(b + 32);
        group.valueStart = valueTotal;
        if ((flags & ~SparseFlag) != 0 || group.count == 0 || group.slotStart != slotTotal ||
            (group.key & ~m_groupMask) != 0 || (!m_groups.empty() && m_groups.back().key >= group.key) ||
            group.firstDay < FirstDay || group.span == 0 ||
            qint64(group.firstDay) + group.span - 1 > LastDay || group.count > group.span)
            return false;
        slotTotal += group.sparse ? 2 * quint64(group.count) : group.span;
        valueTotal += group.count;
        m_groups.push_back(group);
    }
    if (slotTotal != slotCount || valueTotal != valueCount)
        return false;
    m_slotCount = slotCount;
    m_valueCount = valueCount;
    m_unchecked.assign(m_groups.size(), true);
    return true;
}

bool DbfIndexLayout::readRunEntry(const Entry& entry)
{
    if (!m_run.empty() && !(m_run.back() < entry))
        return false;
    m_run.push_back(entry);
    return true;
}

void DbfIndexLayout::useArrays(const char* valueArea, const char* slotArea)
{
    m_ownValues = QByteArray();
    m_ownSlots = QByteArray();
    m_values = valueArea;
    m_slots = slotArea;
}

void DbfIndexLayout::ownArrays(char*& valueArea, char*& slotArea)
{
    m_ownValues = QByteArray(qsizetype(m_valueCount) * 8, Qt::Uninitialized);
    m_ownSlots = QByteArray(qsizetype(m_slotCount) * 4, Qt::Uninitialized);
    valueArea = m_ownValues.data();
    slotArea = m_ownSlots.data();
    m_values = m_ownValues.constData();
    m_slots = m_ownSlots.constData();
}

bool DbfIndexLayout::ownsArrays() const
{
    return m_values == m_ownValues.constData() && m_slots == m_ownSlots.constData() &&
           quint64(m_ownValues.size()) == m_valueCount * 8 && quint64(m_ownSlots.size()) == m_slotCount * 4;
}

void DbfIndexLayout::ownArrays()
{
    if (ownsArrays())
        return;
    m_ownValues = QByteArray(m_values, qsizetype(m_valueCount) * 8);
    m_ownSlots = QByteArray(m_slots, qsizetype(m_slotCount) * 4);
    m_values = m_ownValues.constData();
    m_slots = m_ownSlots.constData();
}

void DbfIndexLayout::clear()
{
    m_unchecked.clear();
    m_groups.clear();
    m_groups.shrink_to_fit();
    m_groupTable.clear();
    m_ranks.clear();
    m_values = m_slots = nullptr;
    m_valueCount = m_slotCount = 0;
    m_ownValues = QByteArray();
    m_ownSlots = QByteArray();
    m_run.clear();
    m_run.shrink_to_fit();
    m_samples.clear();
    m_samples.shrink_to_fit();
}
