#pragma once

#include "formats/dbf/DbfIndexHeader.h"
#include "formats/dbf/DbfIndexLayout.h"
#include "formats/dbf/DbfStreamHash.h"
#include "formats/dbf/PositionalFile.h"

#include <QIODevice>
#include <QString>
#include <functional>

// What an index file must agree with to be used: the table's record count and file stamp.
struct DbfTableState
{
    quint32 recordCount = 0;
    FileStamp stamp;
};

// The index file: its header, the body as the layout lays it out when the file is written, and
// a log of the entries added and removed since. Each change appends to the log and rewrites the
// small header, so that its cost does not depend on the size of the table; a change starts by
// marking the header as being updated and ends by writing it clean. The header records the
// table's state, the hash of the key expression and checksums of the body and the log. A file
// that is missing, damaged, left mid-update, of an earlier form or made for another state of the
// table does not read.
//
// A file that cannot be written (read-only, a folder in its place, a full disk) is let go: the
// index then lives in memory, warning() says so, and the next open builds it anew.
class DbfIndexFile
{
public:
    using Entry = DbfIndexLayout::Entry;

    DbfIndexFile(int keyLength, quint64 expressionHash);

    // Reads the whole file when it is sound and made for `table`: the body into `layout`, and each
    // entry of the log, in order, to `logged`. False otherwise, and refusal() says why.
    bool read(const QString& fileName, const DbfTableState& table, DbfIndexLayout& layout,
              const std::function<void(const Entry& entry, bool removal)>& logged);
    // The same from `file`, at its start, whose size was `fileSize` when it was looked at.
    bool read(QIODevice& file, qint64 fileSize, const DbfTableState& table, DbfIndexLayout& layout,
              const std::function<void(const Entry& entry, bool removal)>& logged);
    // Why the last read() refused the file; empty after one that read it.
    QString refusal() const { return m_refusal; }
    // Opens the file just read or written, for its log when `writable`, and has the layout read
    // its values and slots from the file's map (or a copy, where it cannot be mapped).
    bool open(const QString& fileName, DbfIndexLayout& layout, bool writable);
    // Writes the layout as the whole file, with an empty log; the reason when it cannot.
    QString write(const QString& fileName, DbfIndexLayout& layout, const DbfTableState& table);
    // Lets the file go for the rest of the run, the layout's parts copied into memory first.
    void keepInMemory(DbfIndexLayout& layout, const QString& fileName, const QString& reason);
    void close();

    quint32 logCount() const { return m_logCount; }
    // Why the index lives in memory only, for the user; empty while its file is kept current.
    QString warning() const { return m_warning; }

    // A change of the table: beginUpdate() before its bytes are written, log() for each entry
    // added or removed, endUpdate() with the table's new state. A failed write lets the file go.
    void beginUpdate(DbfIndexLayout& layout, const DbfTableState& table);
    void log(const DbfIndexLayout& layout, const Entry& entry, bool removal);
    void endUpdate(DbfIndexLayout& layout, const DbfTableState& table);

    // Throws when a read of the file's map met the end of a file shortened by another program.
    void checkMap() const;

private:
    QByteArray headerBytes(const DbfIndexLayout& layout, const DbfTableState& table, bool updating) const;
    // Ends a read that refuses the file, for `reason`, with nothing of it kept.
    bool refuse(DbfIndexLayout& layout, const QString& reason);

    int m_keyLength;
    quint64 m_expressionHash;
    PositionalFile m_file;
    quint32 m_logCount = 0;
    quint64 m_bodyHash = 0;
    DbfStreamHash m_logHash;
    QByteArray m_pendingLog;
    bool m_writeFailed = false; // the file is no longer written
    QString m_warning;
    QString m_refusal;
};
