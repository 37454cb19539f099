/*
 * Maps a program file name to a lock file and tries, without waiting, to take an exclusive flock
 * on it. The open descriptor carries the lock, so it is kept for the object's life and closed in
 * the destructor.
 */
#include "system/instance/InstanceGuard.h"

#include "system/userdirs/PrivateFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// File names have at most 255 bytes; long program names are hashed to stay within that.
QString lockFileName(const QString& programFileName)
{
    const QByteArray encoded = QFile::encodeName(programFileName);
    // Encoded bytes count here, not characters: 101 Cyrillic letters are 202 bytes in UTF-8, so
    // that name becomes 64 hex digits plus ".lock".
    if (encoded.size() <= 200)
        return programFileName + QStringLiteral(".lock");
    return QString::fromLatin1(QCryptographicHash::hash(encoded, QCryptographicHash::Sha256).toHex()) +
           QStringLiteral(".lock");
}

} // namespace

InstanceGuard::InstanceGuard(const QString& programFileName)
{
    const QString dir = PrivateFolder::lockDir();
    if (dir.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(dir + lockFileName(programFileName));
    // Without O_CLOEXEC a program started from this one would inherit the descriptor and keep the
    // lock after this process ends.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        m_anotherCopyRuns = true;
}

InstanceGuard::~InstanceGuard()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString InstanceGuard::instanceName(const QString& programPath)
{
    return QFileInfo(programPath).fileName();
}

QString InstanceGuard::programPath(const char* argv0)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return self.isEmpty() ? QFile::decodeName(argv0) : self;
}
