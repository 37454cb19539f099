/*
 * Gives offset-based access to one file, through system calls or through a guarded memory map.
 * open() takes the write lock first and maps afterwards, because waiting for the lock may end with
 * a different file behind the same name. Reads through view() need a mapIntact() check after the
 * bytes are used, while readAt() reports a short file itself. close() undoes everything and also
 * runs at the start of each open(), so one object can serve several files in turn.
 */
#include "formats/dbf/PositionalFile.h"

#include "formats/dbf/MappedRegions.h"
#include "system/wholefile/FileErrorText.h"

#include <QFileInfo>
#include <QThread>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::chrono::milliseconds LockRetry{100};

// Unbuffered, because the Unix paths read and write the bare handle and a buffer in QFile could
// disagree with them. ExistingOnly keeps ReadWrite from creating a missing file.
QIODevice::OpenMode openMode(bool writable)
{
    return (writable ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::Unbuffered |
           QIODevice::ExistingOnly;
}

} // namespace

bool PositionalFile::open(const QString& fileName, bool writable, std::chrono::milliseconds lockWait)
{
    close();
    m_file.setFileName(fileName);
    if (!m_file.open(openMode(writable)))
        return false;
    if (writable && !lockForWriting(lockWait)) {
        m_file.close();
        return false;
    }
    m_writable = writable;
#ifdef Q_OS_UNIX
    // Only the pages read through view() are brought in; a file that cannot be mapped, or whose
    // map cannot be guarded against the file shrinking, is read with readAt() alone.
    const qint64 length = size();
    // An empty file is left unmapped, since mmap() refuses a length of zero. A failed size query
    // gives -1 and is skipped here as well.
    if (length > 0) {
        void* map = mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, m_file.handle(), 0);
        if (map != MAP_FAILED) {
            m_mapSlot = MappedRegions::add(static_cast<const char*>(map), length);
            if (m_mapSlot < 0) {
                munmap(map, size_t(length));
            } else {
                // Access is scattered, so the kernel is told not to read ahead around each page.
                madvise(map, size_t(length), MADV_RANDOM);
                m_map = static_cast<const char*>(map);
                m_mapSize = length;
            }
        }
    }
#endif
    return true;
}

bool PositionalFile::lockForWriting(std::chrono::milliseconds lockWait)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(m_file.fileName());
    // Whole steps only: a wait of 250 ms gives 2 retries, so three attempts with two sleeps
    // between them. A wait of zero gives a single attempt.
    const qint64 retries = lockWait / LockRetry;
    for (qint64 attempt = 0;; ++attempt) {
        // Non-blocking, so that the time limit is kept by this loop and not by the kernel.
        if (flock(m_file.handle(), LOCK_EX | LOCK_NB) == 0) {
            // The writer before may have replaced the file while this one waited: the lock
            // counts only on the file that now bears the name.
            struct stat opened
            {
            };
            struct stat named
            {
            };
            if (stat(name.constData(), &named) != 0) {
                m_errorString = QStringLiteral("файл удалён другой программой");
                return false;
            }
            // Device and inode together identify a file; the name alone would also match a
            // replacement.
            if (fstat(m_file.handle(), &opened) == 0 && opened.st_dev == named.st_dev &&
                opened.st_ino == named.st_ino)
                return true;
            // Closing drops the lock on the replaced file, and the next round must lock the newly
            // opened one.
            m_file.close();
            if (!m_file.open(openMode(true)))
                return false;
            if (attempt <= retries)
                continue; // the new file at once, without waiting
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            // A file system without locks: the file is used unprotected rather than not at all.
            return true;
        }
        if (attempt >= retries) {
            m_errorString = QStringLiteral("его сейчас записывает другая программа");
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(LockRetry.count()));
    }
#else
    Q_UNUSED(lockWait);
    return true;
#endif
}

QString PositionalFile::errorString() const
{
    // A message set while locking goes first, as QFile knows nothing of that failure. close()
    // clears it, so it can't leak into a later open().
    return m_errorString.isEmpty() ? fileErrorText(m_file) : m_errorString;
}

void PositionalFile::close()
{
#ifdef Q_OS_UNIX
    // The slot goes before the mapping: once unmapped, the addresses may be reused, and the signal
    // handler must not treat them as this file. Slot -1 is ignored.
    MappedRegions::remove(m_mapSlot);
    if (m_map)
        munmap(const_cast<char*>(m_map), size_t(m_mapSize));
#endif
    m_mapSlot = -1;
    m_map = nullptr;
    m_mapSize = 0;
    m_file.close();
    m_writable = false;
    m_errorString.clear();
}

qint64 PositionalFile::size() const
{
    return stamp().size;
}

FileStamp PositionalFile::stamp() const
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    // A failed query returns the default stamp, whose size of -1 differs from that of a real file.
    if (fstat(m_file.handle(), &st) != 0)
        return {};
    // Seconds and nanoseconds are joined in one number: 5 s and 20 ns become 5000000020.
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, quint64(st.st_ino)};
#else
    QFileInfo info(m_file.fileName());
    info.setCaching(false);
    return {info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000,
            info.metadataChangeTime().toMSecsSinceEpoch() * 1000000, 0};
#endif
}

bool PositionalFile::readAt(qint64 offset, char* data, qint64 length) const
{
#ifdef Q_OS_UNIX
    qint64 done = 0;
    while (done < length) {
        // pread() may deliver less than asked, so the loop goes on from `done`. Zero means the end
        // of the file and fails the read, though `data` may be partly filled by then.
        const ssize_t got = pread(m_file.handle(), data + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
#else
    return m_file.seek(offset) && m_file.read(data, length) == length;
#endif
}

const char* PositionalFile::view(qint64 offset, qint64 length) const
{
    // Without a map m_mapSize is 0, so a request for one byte or more yields nullptr.
    return offset >= 0 && length >= 0 && offset + length <= m_mapSize ? m_map + offset : nullptr;
}

void PositionalFile::releaseViewedPages()
{
#ifdef Q_OS_UNIX
    // The map is of the file itself: its pages stay in the system's cache, and the next read of
    // one is a minor fault.
    if (m_map)
        madvise(const_cast<char*>(m_map), size_t(m_mapSize), MADV_DONTNEED);
#endif
}

bool PositionalFile::mapIntact() const
{
    // A file without a map has slot -1 and counts as intact.
    return !MappedRegions::faulted(m_mapSlot);
}

void PositionalFile::writeAt(qint64 offset, const char* data, qint64 length)
{
    // A file opened read-only skips the loop and goes straight to the exception.
    bool ok = m_writable;
#ifdef Q_OS_UNIX
    qint64 done = 0;
    while (ok && done < length) {
        const ssize_t put = pwrite(m_file.handle(), data + done, size_t(length - done), off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        // An error after some rounds leaves the earlier bytes in the file; nothing is rolled back.
        ok = put > 0;
        if (ok)
            done += put;
    }
#else
    ok = ok && m_file.seek(offset) && m_file.write(data, length) == length;
#endif
    if (!ok)
        throw std::runtime_error(QStringLiteral("Не удалось записать файл «%1».")
                                     .arg(QFileInfo(m_file.fileName()).fileName())
                                     .toStdString());
}

bool PositionalFile::truncate(qint64 size)
{
    // On a read-only file this returns false without asking the system.
    return m_writable && m_file.resize(size);
}
