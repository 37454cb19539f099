#pragma once

#include <QString>
#include <QStringList>

// Where a script's --output may be written. The name may not stand for a file the program keeps
// (the archive, its index, the settings, the kept currency list), however it is written; only a
// regular file is replaced, never a folder, a pipe or a device. In a folder that every user may
// write and that keeps each file to its owner (the sticky /tmp), a link is followed only when the
// user made it, and only the user's own file is replaced: anyone may plant a name there.
class OutputTarget
{
public:
    // False with errorString() when the file must not be written.
    bool check(const QString& fileName, const QStringList& keptFiles);
    QString errorString() const { return m_errorString; }
    // The file to write: the name given or, through the user's own links, the file they name.
    QString fileName() const { return m_fileName; }
    // Whether the name still stands for what check() found: nothing was planted there since.
    bool unchanged() const;

private:
    bool fail(const QString& message);

    QString m_errorString;
    QString m_fileName;
    bool m_existed = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};
