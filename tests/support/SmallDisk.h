#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of a test's own, for tests of full disks: a size-limited tmpfs mounted on
// a temporary folder and unmounted at the end. Mounting needs the right to mount (root); where
// it is refused, isMounted() is false and skipReason() says why, for QSKIP.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 size = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Fills the free space with the file FillerName, so that no more than `leave` bytes (rounded
    // down to whole pages) stay free.
    bool fill(qint64 leave = 0);
    // Removes the filler.
    void release();

    static const QString FillerName;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_skipReason;
};

#define SMALL_DISK_OR_SKIP(disk)                                                                             \
    if (!(disk).isMounted())                                                                                 \
    QSKIP(qPrintable((disk).skipReason()))
