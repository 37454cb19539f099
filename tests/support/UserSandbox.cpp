#include "UserSandbox.h"

#include <QDir>
#include <QFile>

namespace {

// The process's temporary folder before the first sandbox pointed TMPDIR into itself.
QString outerTempPath()
{
    static const QString path = QDir::tempPath();
    return path;
}

std::optional<QByteArray> variable(const char* name)
{
    return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

void restore(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

UserSandbox::UserSandbox()
    : m_previousConfig(variable("XDG_CONFIG_HOME")), m_previousTemp(variable("TMPDIR")),
      m_dir(outerTempPath() + QStringLiteral("/kovrida-sandbox-XXXXXX"))
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
}

UserSandbox::~UserSandbox()
{
    // A sandbox made after this one and still there keeps the variables.
    if (qgetenv("TMPDIR") != QFile::encodeName(m_dir.path()))
        return;
    restore("XDG_CONFIG_HOME", m_previousConfig);
    restore("TMPDIR", m_previousTemp);
}
