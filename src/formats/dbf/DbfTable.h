#pragma once

#include "formats/dbf/DbfHeader.h"
#include "formats/dbf/DbfIndex.h"
#include "formats/dbf/DbfKeyExpression.h"
#include "formats/dbf/PositionalFile.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A dBase table file: opens level-4 (dBase IV) and level-7 tables, reads and writes their
// records in place, and keeps an optional index file current.
//
// Opening checks the whole header against the file's size and never writes to a file that
// does not pass. Every post goes to the file at once, record bytes first and the header's
// record count after them, so a process killed at any moment leaves a valid table; bytes of an
// unfinished append past the counted records are ignored and overwritten by the next append.
//
// The table is a cursor: navigation runs over the live records in file order, deleted records are
// skipped everywhere, and lookups through the index move it. DbfRecordWalk reads many records at
// once without moving it. Errors are std::runtime_error with a message for the user.
class DbfTable
{
public:
    enum class State
    {
        Browse,
        Edit,
        Insert
    };

    DbfTable();
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Creates an empty level-4 table with these fields (name, type, length, decimals). Throws
    // when the file exists already or cannot be written; an existing file is never touched.
    static void create(const QString& fileName, const QList<DbfField>& fields);
    // A writable table is locked against other writers until it is closed; when another
    // process holds the lock, opening waits for it up to `lockWait` and then throws.
    void open(const QString& fileName, bool writable = true, std::chrono::milliseconds lockWait = {});
    void close();
    bool isActive() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }
    int tableLevel() const { return m_header.level; }
    const QList<DbfField>& fields() const { return m_header.fields; }
    int fieldIndex(const QByteArray& name) const;
    // Records in the file, deleted ones included.
    quint32 physicalRecordCount() const { return m_header.recordCount; }

    // Uses the index file over `expression`, building it from the records when it is missing,
    // damaged or made for another state of the table; when it cannot be written, the index is
    // kept in memory (see indexWarning()). A read-only table uses the file when it matches and
    // otherwise builds its index in memory; it never writes the file. The index carries each
    // record's `valueField` (a numeric field): a dated walk hands it over, and a record an index
    // lookup found reads that field from the index. Throws when the expression or the field does
    // not fit the fields.
    void openIndex(const QString& indexFileName, const QString& expression,
                   const QByteArray& valueField = {});
    // Whether openIndex() had to build the index file from the records.
    bool indexRebuilt() const { return m_indexRebuilt; }
    // Why the index lives in memory only for this run; empty when its file is kept current.
    QString indexWarning() const { return m_index ? m_index->warning() : QString(); }
    // Moves to the first record (in index order) whose key equals `key` exactly; false, and the
    // cursor stays, when there is none.
    bool locateKey(const QByteArray& key);
    // The same for the key of `prefix` followed by DTOS(`date`); through an index whose key ends
    // with a date, without making the key's text, and checked against the record's fields
    // without reading them where they are in this program's form.
    bool locateDated(QByteArrayView prefix, QDate date);
    // The key of the current record.
    QByteArray currentKey() const;

    bool first();
    bool next();
    bool eof() const { return m_eof; }
    // Moves to a live record by its number (0-based); false when there is none.
    bool goTo(quint32 recordNumber);
    quint32 recordNumber() const { return m_recordNumber; }

    bool isNull(int field) const;
    double asFloat(int field) const;
    // Numeric fields round to the nearest whole number, halves to even.
    qint64 asInteger(int field) const;
    QDate asDate(int field) const;
    bool asBoolean(int field) const;
    // The field's bytes less trailing blanks.
    QByteArray asBytes(int field) const;

    State state() const { return m_state; }
    void edit();
    // Starts a new blank record; a pending edit is posted first.
    void append();
    void setFloat(int field, double value);
    void setInteger(int field, qint64 value);
    void setDate(int field, QDate date);
    void setBytes(int field, const QByteArray& bytes);
    void setNull(int field);
    void post();
    void cancel();
    // Marks the current record deleted and moves to the next live one.
    void deleteRecord();

    // Many posts written as one. Between beginBatch() and commitBatch() a post goes to the batch:
    // the new records past the counted ones (which the table ignores until the header counts
    // them), the changed ones kept aside; lookups and walks see the table as it was. The commit
    // writes the rest of the new records, then the changed ones in place, then the header's
    // count once, and updates the index once. When a write fails, the changed records are put
    // back, the file is cut to its old end and the commit throws: the table is as it was.
    // cancelBatch() drops a batch not committed.
    void beginBatch();
    void commitBatch();
    void cancelBatch();

private:
    friend class DbfRecordWalk;

    const DbfField& field(int index) const;
    char* editableField(int index);
    bool load(quint32 recordNumber, bool sequential);
    [[noreturn]] void readFailed() const;
    // Throws for a deletion flag that is neither live nor deleted: the table is damaged.
    void checkFlag(char flag, quint32 recordNumber) const;
    // The bytes of a record, checked, in m_scratch; the cursor does not move.
    const char* recordAt(quint32 recordNumber);
    // Moves to the record the index gave when it is live and `holdsKey`; otherwise rebuilds the
    // index, which disagrees with the table, and returns false.
    template <typename HoldsKey> bool goToIndexed(const DbfIndex::Hit& hit, const HoldsKey& holdsKey);
    // Builds the index anew from the records: its file proved not to match them.
    void indexDisagrees();
    // What `read` gives from the index, read again from an index built anew when a part of the
    // file failed its checksum.
    template <typename Read> auto fromIndex(const Read& read)
    {
        try {
            return read();
        } catch (const DbfIndexDamaged&) {
            indexDisagrees();
            return read();
        }
    }
    // Looks a key up through `find`, and once more after a rebuild when the index disagrees.
    template <typename Find, typename HoldsKey> bool findIndexed(const Find& find, const HoldsKey& holdsKey);
    bool findLive(quint32 from);
    // Hands every live record's bytes (deletion flag first) and number to `visit`, in file
    // order, straight from the read buffer; the cursor does not move.
    void forEachLiveRecord(const std::function<void(const char* record, quint32 recordNumber)>& visit);
    void rebuildIndex(const QString& indexFileName);
    // The value the index carries for record bytes.
    double indexedValue(const char* record) const;
    void writeRecord(quint32 recordNumber);
    void postToBatch();
    // One change a record, in record order.
    void mergeChanges();
    // Writes the new records gathered so far past the counted ones.
    void flushBatchRecords();
    // Puts back the records a failed commit changed and the file's old end.
    void undoBatch(std::size_t rewritten);
    // Puts back the bytes past the counted records and the file's end as they were before the batch.
    void restoreTail();
    void writeHeaderCount(quint32 recordCount);
    DbfTableState tableState() const;

    PositionalFile m_file;
    DbfHeader m_header;
    std::unique_ptr<DbfKeyExpression> m_expression;
    std::unique_ptr<DbfIndex> m_index;
    QString m_indexFileName;
    int m_valueField = -1;
    QByteArray m_record;   // the current record, deletion flag first
    QByteArray m_original; // the record as it was when editing began
    QByteArray m_scratch;
    // The index's value field of the current record while the cursor stands where an index
    // lookup put it: the same number the record's bytes give, unread.
    std::optional<double> m_indexedValue;
    quint32 m_recordNumber = 0;
    quint32 m_savedRecordNumber = 0;
    bool m_eof = true;
    bool m_savedEof = true;
    State m_state = State::Browse;
    bool m_indexRebuilt = false;
    // Records read ahead for sequential walks.
    QByteArray m_readAhead;
    quint32 m_readAheadFirst = 0;
    quint32 m_readAheadCount = 0;
    struct Batch;
    std::unique_ptr<Batch> m_batch;
};
