#pragma once

#include "formats/dbf/DbfStreamHash.h"
#include "formats/dbf/PositionalFile.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

// What an index file must agree with to be used: the table's record count and file stamp.
struct DbfTableState
{
    quint32 recordCount = 0;
    FileStamp stamp;
};

// The program's own index file over a fixed-length key of up to 16 bytes, ascending, duplicate
// keys in record order; each entry also carries one number of its record (the value), so that
// a walk over a key prefix needs no record reads.
//
// A key that ends with a date ("yyyymmdd", blank when there is none) after at most 8 bytes is
// split into its part before the date (the group, one currency of a rates table) and the day.
// Each group holds, in day order, the record and the value of each day: by day number for a
// group whose days are dense, one record number per day, or as sorted day and record pairs for
// a sparse one. A lookup of a day is then direct, and a group's values lie together. Whatever
// does not fit that form (a blank date, a second record of a day, every key of an index without
// a date at its end) goes to a sorted run of whole entries beside the groups.
//
// The file holds those parts as written at build time and a log of the entries added and removed
// since; each change appends to the log and rewrites the small header, so its cost does not
// depend on the size of the table. The groups' days and values are read from a map of the file,
// so that pages never touched cost no memory; the log's changes are a small tree beside them.
//
// The header records the table's record count and file stamp, the hash of the key expression
// and checksums of the body and the log; a change to the table starts by marking the header as
// being updated and ends by writing it clean. A file that is missing, damaged, left mid-update,
// of an earlier form or made for another state of the table does not load and is built anew.
//
// The index is the program's own and can always be rebuilt, so a file that cannot be written
// (read-only, a folder in its place, a full disk) never stops the table: the index then lives
// in memory for the rest of the run, warning() says so, and the next open builds it anew.
class DbfIndex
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

    // The expression text is remembered by its hash: an index made for another key is rebuilt.
    // `endsWithDate`: the key's last eight bytes are a date as "yyyymmdd" or blanks.
    DbfIndex(int keyLength, const QByteArray& expression, bool endsWithDate);
    ~DbfIndex();
    DbfIndex(const DbfIndex&) = delete;
    DbfIndex& operator=(const DbfIndex&) = delete;

    Entry entry(const char* key, quint32 recordNumber, double value = 0) const;

    // Loads the file when it is sound and agrees with `table`; false otherwise (the caller then
    // builds it). A log grown large against the body is merged into a new file.
    bool load(const QString& fileName, const DbfTableState& table);
    // Hands each entry to build from to its argument, in any order.
    using EntrySource = std::function<void(const std::function<void(const Entry&)>& add)>;

    // Lays out the entries of all live records and writes a new file; when it cannot be written,
    // the index lives in memory only.
    void build(const QString& fileName, const EntrySource& entries, const DbfTableState& table);
    // The same without any file, for a table opened read-only: another program may be writing
    // the index file, which a reader must neither read half-written nor replace.
    void buildInMemory(const EntrySource& entries, const DbfTableState& table);
    void close();

    // Whether keys are split into a group and a day; prefixLength() is the group's length.
    bool isDated() const { return m_dated; }
    int prefixLength() const { return m_keyLength - 8; }

    // The first record, in index order, with exactly this key.
    std::optional<quint32> find(const char* key) const;
    // The same for the key of `prefix` (prefixLength() bytes) followed by `date`, found without
    // making the key's text; none for a date without a "yyyymmdd" form. Dated indexes only.
    std::optional<quint32> findDated(QByteArrayView prefix, QDate date) const;
    // Hands over every entry whose key is `prefix` (prefixLength() bytes) followed by a date or
    // blanks, in record order: its record, the date (null for blanks) and its value. Dated
    // indexes only.
    void forEachDated(QByteArrayView prefix,
                      const std::function<void(quint32 recordNumber, QDate date, double value)>& visit) const;
    // All indexed records in index order.
    std::vector<quint32> recordsInOrder() const;
    qsizetype size() const;

    // A change of the table: beginUpdate() before its bytes are written, then the key changes,
    // then endUpdate() with the table's new state. A failed write of the file leaves the index
    // in memory only. A record whose value changed is removed and added again.
    void beginUpdate();
    void add(const char* key, quint32 recordNumber, double value);
    void remove(const char* key, quint32 recordNumber);
    void endUpdate(const DbfTableState& table);

    // Why the index lives in memory only, for the user; empty while its file is kept current.
    QString warning() const { return m_warning; }

private:
    struct Group
    {
        quint64 key = 0;       // the key's bytes before the date, big-endian, zero-padded
        qint32 firstDay = 0;   // Julian day of the first slot
        quint32 span = 0;      // days from the first to the last, for a dense group
        quint32 count = 0;     // entries
        bool sparse = false;   // slots are day offset and record pairs rather than one a day
        quint64 slotStart = 0; // the group's first slot in the slot area
        quint64 valueStart = 0;
    };
    // One day of a group as the build gathers it.
    struct DayEntry
    {
        qint32 day;
        quint32 recordNumber;
        double value;
    };

    QByteArray headerBytes(bool updating) const;
    // The entry of key bytes followed by at least 16 - keyLength readable bytes of any value.
    Entry decode(const char* bytes, quint32 recordNumber, double value) const;
    void putEntry(const Entry& entry, quint32 storedNumber, char* out) const;
    quint64 groupOf(const Entry& entry) const { return entry.high & m_groupMask; }
    // The key's eight date bytes as one big-endian word.
    quint64 dateWord(const Entry& entry) const;
    // The Julian day of an entry's date; none for blanks.
    std::optional<qint32> dayOf(const Entry& entry) const;
    Entry datedEntry(quint64 group, qint32 day, quint32 recordNumber, double value) const;

    // Splits entries, in any order, into groups and the sorted run of whole entries, in memory.
    void layOut(const EntrySource& entries);
    void appendGroup(quint64 key, const std::vector<DayEntry>& days);
    const Group* findGroup(quint64 key) const;
    std::optional<quint32> findInGroup(quint64 group, qint32 day) const;
    // Lowers `found` to the first live record with the key of `wanted` in the run and the log.
    void findInRunAndLog(const Entry& wanted, std::optional<quint32>& found) const;
    // The entries of a group's days, in day order, the removed ones included.
    void
    forEachInGroup(const Group& group,
                   const std::function<void(qint32 day, quint32 recordNumber, double value)>& visit) const;
    quint32 slot(quint64 index) const;
    double valueAt(quint64 index) const;
    // Throws when a read of the file's map met the end of a file shortened by another program.
    void checkMap() const;
    bool isRemoved(quint32 recordNumber) const
    {
        return !m_removed.empty() && m_removed.contains(recordNumber);
    }

    void logChange(const Entry& entry, bool removal);
    void applyAdd(const Entry& entry);
    void applyRemove(const Entry& entry);
    // Writes the body as the whole file, with an empty log; the reason when it cannot.
    QString writeWhole(const QString& fileName);
    QByteArray groupBytes() const;
    QByteArray runBytes() const;
    // Opens the written file for the log and reads the groups' days and values from its map.
    bool openFile(const QString& fileName);
    // Copies what is read from the file's map into memory, before the file is let go.
    void ownMappedParts();
    void keepInMemory(const QString& fileName, const QString& reason);
    bool readWhole(const QString& fileName, const DbfTableState& table);
    bool readGroups(const QByteArray& bytes, quint64 slotCount, quint64 valueCount);
    std::vector<Entry> entriesInOrder() const;
    // Takes every SampleStep-th entry of the run into m_samples.
    void sampleRun();
    // The first entry of the run not below `wanted`.
    std::vector<Entry>::const_iterator lowerBound(const Entry& wanted) const;

    int m_keyLength;
    int m_stride;
    bool m_dated;
    quint64 m_expressionHash;
    quint64 m_highMask;
    quint64 m_lowMask;
    quint64 m_groupMask = 0;
    PositionalFile m_file;
    std::vector<Group> m_groups;
    // The groups' values (doubles) and slots (32-bit numbers), little-endian as in the file:
    // either in the file's map or in the two arrays below.
    const char* m_values = nullptr;
    const char* m_slots = nullptr;
    quint64 m_valueCount = 0;
    quint64 m_slotCount = 0;
    QByteArray m_ownValues;
    QByteArray m_ownSlots;
    bool m_mapped = false;
    std::vector<Entry> m_run;
    // A small copy of every SampleStep-th entry of the run, which stays in the processor's
    // cache: a search narrows to one short stretch of m_run before it touches that array.
    std::vector<Entry> m_samples;
    std::set<Entry> m_added;
    std::unordered_set<quint32> m_removed; // records of the body no longer indexed
    DbfTableState m_table;
    quint32 m_logCount = 0;
    quint64 m_bodyHash = 0;
    DbfStreamHash m_logHash;
    QByteArray m_pendingLog;
    bool m_writeFailed = false; // the file is no longer written
    QString m_warning;
};
