#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a program a test starts as a child process: a user of its own under `root`
// (runtime, config, home and temporary folders), the given rates service, and no display, proxy
// or platform of the test's own. Tests add what their start needs (a display, a bus) to it.
class ChildEnvironment
{
public:
    explicit ChildEnvironment(const QString& root) : m_root(root) {}

    // Makes the folders, the runtime folder for its owner only as a session's is; false on failure.
    bool create() const;

    QString runtimePath() const { return folder(QStringLiteral("runtime")); }
    QString configPath() const { return folder(QStringLiteral("config")); }
    QString homePath() const { return folder(QStringLiteral("home")); }
    QString tempPath() const { return folder(QStringLiteral("tmp")); }

    // The system's environment with these folders and `ratesUrl`; the default answers nothing.
    QProcessEnvironment environment(const QString& ratesUrl = QStringLiteral("http://127.0.0.1:9")) const;

private:
    QString folder(const QString& name) const { return m_root + u'/' + name; }

    QString m_root;
};
