/*
 * Builds the settings paths from the environment and the home folder afresh at each call, without
 * creating any folder.
 */
#include "system/userdirs/XdgFolders.h"

#include <QDir>

QString XdgFolders::configHome()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        return QDir::homePath() + QStringLiteral("/.config");
    return config;
}

QString XdgFolders::programConfig()
{
    return configHome() + QStringLiteral("/Kervalon");
}
