#include "archive/ArchiveLocation.h"

#include "archive/ArchiveTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether this process may create files in the folder, judged by its effective user.
bool writableFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    return faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

QString ArchiveLocation::folder(const QString& programFolder)
{
    if (QFileInfo::exists(QDir(programFolder).filePath(ArchiveTable::FileName)) ||
        writableFolder(programFolder))
        return programFolder;
    const QString data = dataFolder();
    // A folder that cannot be made shows later as an archive that cannot be opened.
    QDir().mkpath(data);
    return data;
}

QString ArchiveLocation::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kovrida");
}
