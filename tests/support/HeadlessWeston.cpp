#include "HeadlessWeston.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

HeadlessWeston::HeadlessWeston()
{
    if (!installed()) {
        m_error = QStringLiteral("weston (package weston) is not installed");
        return;
    }
    // QTemporaryDir makes the folder 0700, as a run-time folder must be.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--socket=" + socketName(),
                                               "--idle-time=0", "--no-config", "--debug"});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("weston did not start: ") + m_process.errorString();
        return;
    }
    const QString socket = m_runtime.filePath(socketName());
    const QDeadlineTimer deadline(20000);
    while (!QFileInfo(socket).exists() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(50);
    m_running = QFileInfo(socket).exists() && m_process.state() == QProcess::Running;
    if (!m_running)
        m_error = QStringLiteral("weston did not come up: ") + QString::fromLocal8Bit(m_process.readAll());
}

HeadlessWeston::~HeadlessWeston()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool HeadlessWeston::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("weston-debug")).isEmpty();
}

QString HeadlessWeston::socketName() const
{
    return QStringLiteral("kovrida-test");
}

void HeadlessWeston::makeSession(QProcessEnvironment& environment) const
{
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
}

QStringList HeadlessWeston::topLevelTitles() const
{
    QProcess debug;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    makeSession(env);
    debug.setProcessEnvironment(env);
    debug.start(QStringLiteral("weston-debug"), {"scene-graph"});
    if (!debug.waitForFinished(10000)) {
        debug.kill();
        debug.waitForFinished();
    }
    // One line per view: "View 0 (role xdg_toplevel, PID 12, surface ID 7, top-level window
    // 'Title' of app-id, 0x...):".
    static const QRegularExpression view(QStringLiteral("role xdg_toplevel, .*top-level window '(.*)' of "));
    QStringList titles;
    for (const QString& line : QString::fromUtf8(debug.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = view.match(line);
        if (match.hasMatch())
            titles.append(match.captured(1));
    }
    return titles;
}
