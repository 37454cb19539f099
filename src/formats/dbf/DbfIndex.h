#pragma once

#include "formats/dbf/DbfIndexFile.h"
#include "formats/dbf/DbfIndexLayout.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

// The program's own index over a fixed-length key of up to 16 bytes (DbfIndexLayout says how
// its entries lie), kept in its file (DbfIndexFile) and current with the table's changes: the
// entries added and removed since the file's body was laid out are a small tree beside it.
//
// The index is the program's own and can always be rebuilt, so a file that cannot be written
// (read-only, a folder in its place, a full disk) never stops the table: the index then lives
// in memory for the rest of the run, warning() says so, and the next open builds it anew.
class DbfIndex
{
public:
    using Entry = DbfIndexLayout::Entry;
    using EntrySource = DbfIndexLayout::EntrySource;
    using Hit = DbfIndexLayout::Hit;
    // One entry of a key prefix's dated walk: sixteen bytes with nothing to construct, so that a
    // currency's many fill an array at the speed of a copy.
    struct DatedValue
    {
        quint32 recordNumber;
        qint32 day; // Julian day; 0 for a blank date
        double value;

        QDate date() const { return day == 0 ? QDate() : QDate::fromJulianDay(day); }
    };

    // The expression text is remembered by its hash: an index made for another key is rebuilt.
    // `endsWithDate`: the key's last eight bytes are a date as "yyyymmdd" or blanks.
    DbfIndex(int keyLength, const QByteArray& expression, bool endsWithDate);
    ~DbfIndex();
    DbfIndex(const DbfIndex&) = delete;
    DbfIndex& operator=(const DbfIndex&) = delete;

    Entry entry(const char* key, quint32 recordNumber, double value = 0) const
    {
        return m_layout.entry(key, recordNumber, value);
    }

    // Loads the file when it is sound and agrees with `table`; false otherwise (the caller then
    // builds it). For a writer, a log grown large against the body is merged into a new file. A
    // reader leaves the file as it is: a writer appends to it and replaces it whole, neither of
    // which changes the body a reader uses, and a file read while a writer changes it fails its
    // checks.
    bool load(const QString& fileName, const DbfTableState& table, bool writable);
    // Lays out the entries of all live records, given in any order, and writes a new file; when
    // it cannot be written, the index lives in memory only.
    void build(const QString& fileName, const EntrySource& entries, const DbfTableState& table);
    // The same without any file, for a table opened read-only: another program may be writing
    // the index file, which a reader must neither read half-written nor replace.
    void buildInMemory(const EntrySource& entries, const DbfTableState& table);
    void close();

    // Whether keys are split into a group and a day; prefixLength() is the group's length.
    bool isDated() const { return m_layout.isDated(); }
    int prefixLength() const { return m_layout.prefixLength(); }

    // Lookups and walks throw DbfIndexDamaged when a part of the file fails its checksum as it is
    // first used; the index must then be built anew.
    // The first record, in index order, with exactly this key, and the value carried for it.
    std::optional<Hit> find(const char* key) const;
    // The same for the key of `prefix` (prefixLength() bytes) followed by `date`, found without
    // making the key's text; none for a date without a "yyyymmdd" form. Dated indexes only.
    std::optional<Hit> findDated(QByteArrayView prefix, QDate date) const;
    // Every entry whose key is `prefix` (prefixLength() bytes) followed by a date or blanks, in
    // record order. Dated indexes only.
    std::vector<DatedValue> datedValues(QByteArrayView prefix) const;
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
    // Many changes at once, after beginUpdate() and the table's bytes: the entries of `removed`
    // leave the index and those of `added` enter it, in one write of the log.
    void updateMany(const std::vector<Entry>& removed, const std::vector<Entry>& added,
                    const DbfTableState& table);
    // Whether this many changes since the file was laid out are better built anew than logged.
    bool prefersRebuild(quint64 changes) const;

    // Why the index lives in memory only, for the user; empty while its file is kept current.
    QString warning() const { return m_file.warning(); }

private:
    using Group = DbfIndexLayout::Group;

    // A group's days to visit(day, recordNumber, value), a read error first when the file's map
    // met a shortened file.
    template <typename Visit> void walkGroup(const Group& group, Visit&& visit) const;
    // A day of a group in the body, unless its record was removed since.
    std::optional<Hit> findInBody(quint64 group, qint32 day) const;
    // Lowers `found` to the first live record with the key of `wanted` in the run and the log.
    void findInRunAndLog(const Entry& wanted, std::optional<Hit>& found) const;
    std::vector<Entry> entriesInOrder() const;
    bool isRemoved(quint32 recordNumber) const
    {
        return !m_removed.empty() && m_removed.contains(recordNumber);
    }
    void applyAdd(const Entry& entry);
    void applyRemove(const Entry& entry);
    // Writes the layout as a new file, the changes merged into it; false when it cannot.
    QString writeWhole(const QString& fileName);

    DbfIndexLayout m_layout;
    DbfIndexFile m_file;
    std::set<Entry> m_added;
    std::unordered_set<quint32> m_removed; // records of the body no longer indexed
    DbfTableState m_table;
};
