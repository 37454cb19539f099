#pragma once

#include <QFile>
#include <QString>
#include <chrono>

// What tells a table file's state apart from an earlier one: size, modification time, and the
// file's identity and change time, which no program can set back, so that contents changed under
// the same size and modification time still count as a change.
struct FileStamp
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp&) const = default;
};

// A file read and written at given offsets, without a shared file position, each write going
// to the system at once. A file opened for writing holds an exclusive lock (flock) until it is
// closed, so that no two processes write it at the same time; readers take no lock.
class PositionalFile
{
public:
    PositionalFile() = default;
    // Unmaps as well: a mapping keeps the file, and with it the write lock, alive.
    ~PositionalFile() { close(); }
    PositionalFile(const PositionalFile&) = delete;
    PositionalFile& operator=(const PositionalFile&) = delete;

    // Opens an existing file; false when it cannot be opened as asked. For writing, waits up to
    // `lockWait` while another process holds the lock, and fails when it still does.
    bool open(const QString& fileName, bool writable, std::chrono::milliseconds lockWait = {});
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    bool isWritable() const { return m_writable; }
    QString errorString() const;
    QString fileName() const { return m_file.fileName(); }
    // The underlying device, for sequential reads of the header.
    QFile& device() { return m_file; }

    qint64 size() const;
    FileStamp stamp() const;
    // Reads exactly `length` bytes; false when fewer are there.
    bool readAt(qint64 offset, char* data, qint64 length) const;
    // The bytes at `offset` straight from a read-only map of the file as long as it was at the
    // open (later writes show in it), so that scattered reads need no system call; nullptr when
    // they lie past it or the file could not be mapped: readAt() then reads them.
    const char* view(qint64 offset, qint64 length) const;
    // Lets go of the pages read through view() so far; later reads bring them in again.
    void releaseViewedPages();
    // False once a read through view() has met the end of a file shortened by another program:
    // what it read is zeros, not the file, and the map stays so until the file is closed.
    bool mapIntact() const;
    // Writes all bytes; throws std::runtime_error when the system refuses.
    void writeAt(qint64 offset, const char* data, qint64 length);
    // Cuts the file back to `size` bytes, freeing what lay past it; false when the system refuses.
    bool truncate(qint64 size);

private:
    bool lockForWriting(std::chrono::milliseconds lockWait);

    mutable QFile m_file;
    QString m_errorString;
    bool m_writable = false;
    const char* m_map = nullptr;
    qint64 m_mapSize = 0;
    int m_mapSlot = -1;
};
