#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary home for one test of the program's windows: its settings file, its temporary files
// and, in path(), the folder that holds the archive.
class UserSandbox
{
public:
    UserSandbox();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
