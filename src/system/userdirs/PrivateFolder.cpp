/*
 * Finds folders that belong to the user alone. Each candidate passes through ensure(), or for the
 * run-time folder through similar tests in lockDir(), and the first that holds is returned with a
 * trailing slash. An empty string means that none did.
 */
#include "system/userdirs/PrivateFolder.h"

#include <QDir>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString withSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString userSuffix()
{
    return QStringLiteral("kovrida-%1").arg(getuid());
}

// A private folder under `base`, or an empty string when none can be made safely.
QString privateFolderUnder(const QString& base)
{
    if (base.isEmpty())
        return {};
    const QString path = withSlash(base) + userSuffix();
    return PrivateFolder::ensure(path) ? withSlash(path) : QString();
}

QString homeFallback()
{
    const QString path = QDir::homePath() + QStringLiteral("/.cache/") + userSuffix();
    // The mkdir() in ensure() makes only the last folder of a path, so the parent must exist
    // first.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.cache"));
    return PrivateFolder::ensure(path) ? withSlash(path) : QString();
}

} // namespace

bool PrivateFolder::ensure(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no failure yet: the checks below decide. lstat() does not follow a
    // link, so a link fails the folder test.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    if (lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    // 0755 & 0077 is 0055, so chmod() runs; 0700 gives 0 and is left alone.
    if ((st.st_mode & 0077) != 0 && chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString PrivateFolder::tempDir()
{
    QString dir = privateFolderUnder(qEnvironmentVariable("TMPDIR"));
    if (dir.isEmpty())
        dir = privateFolderUnder(QStringLiteral("/tmp"));
    if (dir.isEmpty())
        dir = homeFallback();
    return dir;
}

QString PrivateFolder::lockDir()
{
    const QString runtime = QStringLiteral("/run/user/%1").arg(getuid());
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(runtime);
    if (lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
        (st.st_mode & 0077) == 0)
        return withSlash(runtime);
    return homeFallback();
}

QString GetTempDir()
{
    return PrivateFolder::tempDir();
}
