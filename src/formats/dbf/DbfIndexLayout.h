#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QtEndian>
#include <bit>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// A group of the index whose days or values differ from what its checksum recorded.
struct DbfIndexDamaged : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The entries of the index as they lie in memory and in the body of its file, over a fixed-length
// key of up to 16 bytes, ascending, duplicate keys in record order; each entry also carries one
// number of its record (the value), so that a walk over a key prefix needs no record reads.
//
// A key that ends with a date ("yyyymmdd", blank when there is none) after at most 8 bytes is
// split into its part before the date (the group, one currency of a rates table) and the day.
// Each group holds, in day order, the record and the value of each day: by day number for a
// group whose days are dense, one record number per day, or as sorted day and record pairs for
// a sparse one. A lookup of a day is then direct, and a group's values lie together. Whatever
// does not fit that form (a blank date, a second record of a day, every key of an index without
// a date at its end) goes to a sorted run of whole entries beside the groups.
//
// The groups' values and slots are either owned here or read from elsewhere (a map of the
// file): only the pages touched then cost memory. Each group records a checksum of its slots and
// values, checked when the group is first used, so that reading the layout back needs no pass
// over them: a group that fails it throws DbfIndexDamaged.
class DbfIndexLayout
{
public:
    struct Entry
    {
        quint64 high = 0; // key bytes 0..7, big-endian, so that numbers order as the bytes do
        quint64 low = 0;  // key bytes 8..15, zero-padded
        quint32 recordNumber = 0;
        double value = 0; // carried along, not part of the order

        bool operator<(const Entry& other) const
        {
            return high != other.high ? high < other.high
                   : low != other.low ? low < other.low
                                      : recordNumber < other.recordNumber;
        }
        bool sameKey(const Entry& other) const { return high == other.high && low == other.low; }
    };
    struct Group
    {
        quint64 key = 0;       // the key's bytes before the date, big-endian, zero-padded
        qint32 firstDay = 0;   // Julian day of the first slot
        quint32 span = 0;      // days from the first to the last, for a dense group
        quint32 count = 0;     // entries
        bool sparse = false;   // slots are day offset and record pairs rather than one a day
        quint64 slotStart = 0; // the group's first slot in the slot area
        quint64 hash = 0;      // of the group's slots and then its values
        quint64 valueStart = 0;
    };
    // A record the index names for a key, with the value it carries for it.
    struct Hit
    {
        quint32 recordNumber = 0;
        double value = 0;
    };
    // Hands each entry to lay out to its argument, in any order.
    using EntrySource = std::function<void(const std::function<void(const Entry&)>& add)>;

    static constexpr int GroupSize = 40;
    // The Julian days a group may span: those of 1 January 1 to 31 December 9999, the dates
    // "yyyymmdd" writes.
    static constexpr qint32 FirstDay = 1721426;
    static constexpr qint32 LastDay = 5373484;
    // The most slots a body of this many groups can need, whatever it holds.
    static quint64 maxSlotCount(quint32 groupCount);

    // `endsWithDate`: the key's last eight bytes are a date as "yyyymmdd" or blanks.
    DbfIndexLayout(int keyLength, bool endsWithDate);

    int keyLength() const { return m_keyLength; }
    // Bytes of an entry of the run or the log in the file: key, record number, value.
    int stride() const { return m_keyLength + 4 + 8; }
    // Whether keys are split into a group and a day; prefixLength() is the group's length.
    bool isDated() const { return m_dated; }
    int prefixLength() const { return m_keyLength - 8; }

    Entry entry(const char* key, quint32 recordNumber, double value = 0) const;
    // The entry of key bytes followed by at least 16 - keyLength readable bytes of any value.
    Entry decode(const char* bytes, quint32 recordNumber, double value) const;
    void putEntry(const Entry& entry, quint32 storedNumber, char* out) const;
    quint64 groupOf(const Entry& entry) const { return entry.high & m_groupMask; }
    // The group of a prefix of prefixLength() bytes.
    quint64 groupOf(QByteArrayView prefix) const;
    // The Julian day of an entry's date; none for blanks.
    std::optional<qint32> dayOf(const Entry& entry) const;
    Entry datedEntry(quint64 group, qint32 day, quint32 recordNumber, double value) const;

    // Splits entries, in any order, into groups and the sorted run of whole entries, owned here.
    // `expected`, when known, is about how many entries there are: room is then reserved once.
    void layOut(const EntrySource& entries, quint64 expected = 0);
    void clear();

    const std::vector<Group>& groups() const { return m_groups; }
    const std::vector<Entry>& run() const { return m_run; }
    quint64 valueCount() const { return m_valueCount; }
    quint64 slotCount() const { return m_slotCount; }
    // Entries of the groups and the run; those of the run counted as laid out.
    quint64 entryCount() const { return m_valueCount + m_run.size(); }

    // The body's parts in the file's form, in file order: groups, values, slots, run.
    QByteArray groupBytes() const;
    QByteArrayView valueBytes() const { return {m_values, qsizetype(m_valueCount) * 8}; }
    QByteArrayView slotBytes() const { return {m_slots, qsizetype(m_slotCount) * 4}; }
    QByteArray runBytes() const;

    // Reads the groups back, checked so that every slot and value a group names lies within
    // these counts, which they must fill; false for groups no layout makes. A damaged file that
    // passed its checksum then gives wrong answers at worst, never a read out of bounds.
    bool readGroups(const QByteArray& bytes, quint64 slotCount, quint64 valueCount);
    // Appends an entry read back to the run; false when it is not above the last.
    bool readRunEntry(const Entry& entry);
    void reserveRun(size_t count) { m_run.reserve(count); }
    // The values and slots of the groups read back lie at these addresses, which stay valid
    // until ownArrays() or clear().
    void useArrays(const char* valueArea, const char* slotArea);
    // Room for the values and slots read back, to be filled through the pointers given.
    void ownArrays(char*& valueArea, char*& slotArea);
    // Copies the values and slots used from elsewhere into memory of its own.
    void ownArrays();
    bool ownsArrays() const;
    // Ends reading back: readies the groups and the run for lookups.
    void finishRun() { prepareLookups(); }

    // Lookups in the body as laid out, entries removed since included. They throw
    // DbfIndexDamaged for a group that fails its checksum.
    const Group* findGroup(quint64 key) const;
    std::optional<Hit> findInGroup(quint64 group, qint32 day) const;
    // Hands each entry of a group's days, in day order, to visit(day, recordNumber, value).
    template <typename Visit> void forEachInGroup(const Group& group, Visit&& visit) const
    {
        checkGroup(group);
        if (group.sparse) {
            for (quint32 i = 0; i < group.count; ++i)
                visit(qint32(qMin<qint64>(qint64(group.firstDay) + slot(group.slotStart + 2 * quint64(i)),
                                          LastDay)),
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
    // The first entry of the run not below `wanted`.
    std::vector<Entry>::const_iterator lowerBound(const Entry& wanted) const;

private:
    // One day of a group as the layout gathers it.
    struct DayEntry
    {
        qint32 day;
        quint32 recordNumber;
        double value;
    };

    // The key's eight date bytes as one big-endian word.
    quint64 dateWord(const Entry& entry) const;
    void appendGroup(quint64 key, const std::vector<DayEntry>& days);
    quint32 slot(quint64 index) const { return qFromLittleEndian<quint32>(m_slots + index * 4); }
    double valueAt(quint64 index) const
    {
        return std::bit_cast<double>(qFromLittleEndian<quint64>(m_values + index * 8));
    }
    // Readies the lookups of a body laid out or read back: the table of groups by key, every
    // SampleStep-th entry of the run in m_samples, no value ranks yet.
    void prepareLookups();
    // Where the value of a dense group's filled slot at `offset` lies among the group's values.
    quint64 valueIndexOf(const Group& group, quint64 offset) const;
    quint64 hashOf(const Group& group) const;
    // Checks a group read back against its checksum the first time it is used.
    void checkGroup(const Group& group) const;

    int m_keyLength;
    bool m_dated;
    quint64 m_highMask;
    quint64 m_lowMask;
    quint64 m_groupMask = 0;
    std::vector<Group> m_groups;
    // Indexes into m_groups by their key's hash, open-addressed, -1 where there is none: a
    // lookup goes to its group directly rather than searching the groups.
    std::vector<qint32> m_groupTable;
    int m_groupShift = 64;
    // For each dense group, made when its first value is looked up: how many of its slots are
    // filled before each block of RankBlock slots, so that a day's value is found by counting
    // within one block only.
    mutable std::vector<std::vector<quint32>> m_ranks;
    // Whether each group read back has been checked; empty for a layout made here.
    mutable std::vector<bool> m_unchecked;
    // The groups' values (doubles) and slots (32-bit numbers), little-endian as in the file:
    // either elsewhere (useArrays()) or in the two arrays below.
    const char* m_values = nullptr;
    const char* m_slots = nullptr;
    quint64 m_valueCount = 0;
    quint64 m_slotCount = 0;
    QByteArray m_ownValues;
    QByteArray m_ownSlots;
    std::vector<Entry> m_run;
    // A small copy of every SampleStep-th entry of the run, which stays in the processor's
    // cache: a search narrows to one short stretch of m_run before it touches that array.
    std::vector<Entry> m_samples;
};
