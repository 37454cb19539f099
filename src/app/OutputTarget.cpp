/*
 * Decides whether an output name may be written and remembers which file it stood for. check()
 * follows links one at a time to a final name, then tests its folder, kind, owner and the kept
 * files, and records name, device and inode once everything has passed. unchanged() looks at the
 * recorded name again and compares, so it has meaning only after a check() that returned true. A
 * refusal leaves its reason in errorString().
 */
#include "app/OutputTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed at most, as the kernel does.
constexpr int MostLinks = 40;

// True when the call succeeded. On failure errno tells why, and check() and unchanged() read it
// straight after the call.
bool statOf(const QString& path, struct stat& info, bool followLink)
{
    const QByteArray name = QFile::encodeName(path);
    return (followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) == 0;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// A folder where others may create names and where only a file's owner may remove it.
bool sharedFolder(const QString& folder)
{
    struct stat info;
    // Both conditions are needed: mode 1777 counts as shared, while 0777 and 1755 do not. A folder
    // that cannot be examined counts as not shared.
    return statOf(folder, info, true) && (info.st_mode & S_ISVTX) && (info.st_mode & (S_IWOTH | S_IWGRP));
}

// The path with its folder's links resolved; the name itself need not exist.
QString canonicalName(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist, and then the plain absolute
    // path has to do.
    return folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
}

bool sameFile(const QString& a, const QString& b)
{
    // Names are compared first because a kept file may not exist yet and then has no inode to
    // compare.
    if (canonicalName(a) == canonicalName(b))
        return true;
    struct stat first;
    struct stat second;
    // Device and inode together identify a file, so a hard link under another name is recognised
    // too.
    return statOf(a, first, true) && statOf(b, second, true) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("это папка");
    if (S_ISFIFO(mode))
        return QStringLiteral("это именованный канал");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("это устройство");
    if (S_ISSOCK(mode))
        return QStringLiteral("это сокет");
    return QStringLiteral("это не обычный файл");
}

} // namespace

bool OutputTarget::fail(const QString& message)
{
    m_errorString = message;
    return false;
}

bool OutputTarget::check(const QString& fileName, const QStringList& keptFiles)
{
    m_errorString.clear();
    m_existed = false;
    QString name = QDir::current().absoluteFilePath(fileName);
    struct stat info;
    int links = 0;
    for (;; ++links) {
        if (!statOf(name, info, false)) {
            // ENOENT means the name is free and a new file may be made there; any other error
            // refuses the output.
            if (errno != ENOENT)
                return fail(QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            m_existed = true;
            break;
        }
        // Forty links are followed; if the name reached after the fortieth is a link as well, the
        // chain is refused, which also ends a loop of links.
        if (links == MostLinks)
            return fail(QStringLiteral("слишком много ссылок подряд"));
        // Each link is judged in its own folder before it is followed, since any step of the chain
        // may pass through a shared one.
        if (info.st_uid != getuid() && sharedFolder(folderOf(name)))
            return fail(QStringLiteral("«%1» — ссылка другого пользователя в общей папке; по ней программа "
                                       "не пишет")
                            .arg(QDir::toNativeSeparators(name)));
        // symLinkTarget() gives an absolute path, so a relative target is taken from the link's
        // folder and not from the current one.
        const QString target = QFile::symLinkTarget(name);
        if (target.isEmpty())
            return fail(
                QStringLiteral("ссылку «%1» не удалось прочитать").arg(QDir::toNativeSeparators(name)));
        name = target;
    }

    struct stat folder;
    if (!statOf(folderOf(name), folder, true) || !S_ISDIR(folder.st_mode))
        return fail(QStringLiteral("папки «%1» нет").arg(QDir::toNativeSeparators(folderOf(name))));
    // The new file is made beside the old one and put in its place, which needs the folder.
    if (::access(QFile::encodeName(folderOf(name)).constData(), W_OK) != 0)
        return fail(
            QStringLiteral("нет прав на запись в папку «%1»").arg(QDir::toNativeSeparators(folderOf(name))));
    // info still holds the last name examined in the loop; it is meaningful only when m_existed is
    // set.
    if (m_existed && !S_ISREG(info.st_mode))
        return fail(kindOf(info.st_mode));
    if (m_existed && info.st_uid != getuid() && sharedFolder(folderOf(name)))
        return fail(QStringLiteral("файл «%1» в общей папке принадлежит другому пользователю")
                        .arg(QDir::toNativeSeparators(name)));
    for (const QString& kept : keptFiles) {
        if (sameFile(name, kept))
            return fail(QStringLiteral("это файл программы «%1»; вывод туда не пишется")
                            .arg(QDir::toNativeSeparators(kept)));
    }
    m_fileName = name;
    m_device = m_existed ? quint64(info.st_dev) : 0;
    m_inode = m_existed ? quint64(info.st_ino) : 0;
    return true;
}

bool OutputTarget::unchanged() const
{
    struct stat info;
    // A name that was free must still be free: a file found by check() and gone since counts as a
    // change.
    if (!statOf(m_fileName, info, false))
        return !m_existed && errno == ENOENT;
    return m_existed && !S_ISLNK(info.st_mode) && quint64(info.st_dev) == m_device &&
           quint64(info.st_ino) == m_inode;
}
