/*
 * Points the settings and temporary files at the sandbox's own folder.
 */
#include "UserSandbox.h"

#include <QFile>

UserSandbox::UserSandbox()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
}
