/*
 * Makes a child process's private folders and builds the environment that points to them.
 * environment() only names the folders, so create() must succeed before the child starts.
 */
#include "ChildEnvironment.h"

#include <QDir>
#include <QFile>

bool ChildEnvironment::create() const
{
    for (const QString& path : {runtimePath(), configPath(), homePath(), tempPath()}) {
        if (!QDir().mkpath(path))
            return false;
    }
    // Set separately because mkpath leaves the permissions to the umask.
    return QFile::setPermissions(runtimePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment ChildEnvironment::environment(const QString& ratesUrl) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimePath());
    env.insert(QStringLiteral("HOME"), homePath());
    // Without it, the XDG default lies under HOME, which is the child's own.
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configPath());
    env.insert(QStringLiteral("TMPDIR"), tempPath());
    env.insert(QStringLiteral("KOVRIDA_RATES_URL"), ratesUrl);
    for (const char* name : {"http_proxy", "https_proxy", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}
