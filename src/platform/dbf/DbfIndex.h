#pragma once

#include "platform/dbf/PositionalFile.h"

#include <QString>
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
// keys in record order. The file holds a sorted run of entries written at build time and a log
// of the entries added and removed since; each change appends to the log and rewrites the
// small header, so its cost does not depend on the size of the table. In memory the sorted run
// is one flat array, the log's changes a small tree beside it.
//
// The header records the table's record count and file stamp, the hash of the key expression
// and checksums of both parts; a change to the table starts by marking the header as being
// updated and ends by writing it clean. A file that is missing, damaged, left mid-update or
// made for another state of the table does not load and is built anew from the records.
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

        auto operator<=>(const Entry&) const = default;
        bool sameKey(const Entry& other) const { return high == other.high && low == other.low; }
    };

    // The expression text is remembered by its hash: an index made for another key is rebuilt.
    DbfIndex(int keyLength, const QByteArray& expression);

    Entry entry(const char* key, quint32 recordNumber) const;

    // Loads the file when it is sound and agrees with `table`; false otherwise (the caller then
    // builds it). A log grown large against the sorted run is merged into a new file.
    bool load(const QString& fileName, const DbfTableState& table);
    // Sorts the entries of all live records and writes a new file; when it cannot be written,
    // the index lives in memory only.
    void build(const QString& fileName, std::vector<Entry> entries, const DbfTableState& table);
    // The same without any file, for a table opened read-only: another program may be writing
    // the index file, which a reader must neither read half-written nor replace.
    void buildInMemory(std::vector<Entry> entries, const DbfTableState& table);
    void close();

    // The first record, in index order, with exactly this key.
    std::optional<quint32> find(const char* key) const;
    // The records whose key starts with `prefix` (at most the key's length), in record order.
    std::vector<quint32> recordsWithKeyPrefix(QByteArrayView prefix) const;
    // All indexed records in index order.
    std::vector<quint32> recordsInOrder() const;
    qsizetype size() const;

    // A change of the table: beginUpdate() before its bytes are written, then the key changes,
    // then endUpdate() with the table's new state. A failed write of the file leaves the index
    // in memory only.
    void beginUpdate();
    void add(const char* key, quint32 recordNumber);
    void remove(const char* key, quint32 recordNumber);
    void endUpdate(const DbfTableState& table);

    // Why the index lives in memory only, for the user; empty while its file is kept current.
    QString warning() const { return m_warning; }

private:
    QByteArray headerBytes(bool updating) const;
    // The entry of key bytes followed by at least 16 - keyLength readable bytes of any value.
    Entry decode(const char* bytes, quint32 recordNumber) const;
    void logChange(const Entry& entry, bool removal);
    void applyAdd(const Entry& entry);
    void applyRemove(const Entry& entry);
    // Writes m_sorted as the whole file, with an empty log; the reason when it cannot.
    QString writeWhole(const QString& fileName);
    QByteArray sortedPiece(size_t first, size_t count) const;
    void keepInMemory(const QString& fileName, const QString& reason);
    bool readWhole(const QString& fileName, const DbfTableState& table);
    std::vector<Entry> entriesInOrder() const;
    // Takes every SampleStep-th entry of the sorted run into m_samples.
    void sampleSorted();
    // The first entry of the sorted run not below `wanted`.
    std::vector<Entry>::const_iterator lowerBound(const Entry& wanted) const;

    int m_keyLength;
    int m_stride;
    quint64 m_expressionHash;
    quint64 m_highMask;
    quint64 m_lowMask;
    PositionalFile m_file;
    std::vector<Entry> m_sorted;
    // A small copy of every SampleStep-th entry, which stays in the processor's cache: a search
    // narrows to one short run of m_sorted before it touches that array.
    std::vector<Entry> m_samples;
    std::set<Entry> m_added;
    std::unordered_set<quint32> m_removed; // records of m_sorted no longer indexed
    DbfTableState m_table;
    quint32 m_logCount = 0;
    quint64 m_sortedHash = 0;
    quint64 m_logHash = 0;
    QByteArray m_pendingLog;
    bool m_writeFailed = false; // the file is no longer written
    QString m_warning;
};
