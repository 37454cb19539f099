/*
 * Mounts a size-limited tmpfs over a temporary folder and fills it on demand. The constructor
 * either mounts or records a reason to skip. fill() writes a filler file until no space is left
 * and then cuts it back; release() deletes it. The destructor unmounts before the folder member
 * removes itself.
 */
#include "SmallDisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

const QString SmallDisk::FillerName = QStringLiteral("filler");

SmallDisk::SmallDisk(qint64 size)
{
    const QByteArray target = QFile::encodeName(m_dir.path());
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0700";
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder for the small disk");
    } else if (mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_skipReason = QStringLiteral("a small tmpfs cannot be mounted here (%1): full-disk tests need root")
                           .arg(QString::fromLocal8Bit(strerror(errno)));
    } else {
        m_mounted = true;
    }
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is open.
    if (m_mounted)
        umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill(qint64 leave)
{
    if (!m_mounted)
        return false;
    const QByteArray name = QFile::encodeName(filePath(FillerName));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    qint64 size = lseek(fd, 0, SEEK_END);
    for (;;) {
        const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
        if (written <= 0)
            break;
        size += written;
    }
    const bool full = errno == ENOSPC;
    // With 4096-byte pages, a filler of 262144 bytes and a leave of 5000 is cut to 257144 bytes,
    // which still take 63 of 64 pages: 4096 bytes come free.
    const bool ok = full && ftruncate(fd, qMax<qint64>(0, size - leave)) == 0;
    ::close(fd);
    return ok;
}

void SmallDisk::release()
{
    QFile::remove(filePath(FillerName));
}
