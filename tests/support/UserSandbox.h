#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// A temporary home for one test of the program's windows: its settings file, its temporary files
// and, in path(), the folder that holds the archive. Sandboxes may nest: each is made in the
// temporary folder the process had before any sandbox, not inside another sandbox's folder, and
// the last one made hands back the variables it found when it goes.
class UserSandbox
{
public:
    UserSandbox();
    ~UserSandbox();
    UserSandbox(const UserSandbox&) = delete;
    UserSandbox& operator=(const UserSandbox&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    std::optional<QByteArray> m_previousConfig;
    std::optional<QByteArray> m_previousTemp;
    QTemporaryDir m_dir;
};
