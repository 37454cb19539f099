/*
 * Runs a Weston compositor without a screen in a private run-time folder, so that tests can open
 * real Wayland windows and read their titles. The constructor spawns the process and waits for its
 * socket, leaving the outcome in m_running and m_error. A non-zero m_pid means a child that still
 * has to be ended and reaped, which the destructor does. makeSession() points an environment at
 * this compositor, and topLevelTitles() uses it for its own call of weston-debug.
 */
#include "HeadlessWeston.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Whether the process has ended; reaps it when it has.
bool ended(pid_t pid)
{
    // WNOHANG returns 0 at once while the process runs. After a true result the pid is reaped and
    // must not be signalled again, as the system may reuse it.
    return ::waitpid(pid, nullptr, WNOHANG) == pid;
}

} // namespace

HeadlessWeston::HeadlessWeston()
{
    if (!installed()) {
        m_error = QStringLiteral("weston (package weston) is not installed");
        return;
    }
    // Started without QProcess, which needs an application object: the test may not have one yet.
    // QTemporaryDir makes the folder 0700, as a run-time folder must be.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Owns the text that envp points into, so it is filled completely before the pointers are
    // taken and must live until the spawn call returns.
    std::vector<QByteArray> envText;
    for (const QString& variable : env.toStringList())
        envText.push_back(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : envText)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Kept in a variable because argv stores a pointer into it.
    QByteArray socketOption = "--socket=" + socketName().toLatin1();
    // The --debug option opens the debug interface that weston-debug needs in topLevelTitles().
    const char* argv[] = {"weston",
                          "--backend=headless-backend.so",
                          socketOption.constData(),
                          "--idle-time=0",
                          "--no-config",
                          "--debug",
                          nullptr};
    const QByteArray log = QFile::encodeName(m_runtime.filePath(QStringLiteral("weston.log")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is redirected to the log first and standard error then duplicated from it;
    // in the other order errors would miss the log.
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "weston", &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so strerror gets that value and not errno.
    if (spawned != 0) {
        m_error = QStringLiteral("weston did not start: ") + QString::fromLocal8Bit(strerror(spawned));
        return;
    }
    m_pid = pid;
    const QString socket = m_runtime.filePath(socketName());
    const QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(socket) && !deadline.hasExpired()) {
        if (ended(pid)) {
            // The process is already reaped, so the pid is cleared to keep the destructor from
            // signalling it. After a timeout it stays set and the destructor ends the process.
            m_pid = 0;
            break;
        }
        QThread::msleep(50);
    }
    m_running = m_pid != 0 && QFileInfo::exists(socket);
    if (!m_running) {
        QFile output(QFile::decodeName(log));
        output.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("weston did not come up: ") + QString::fromLocal8Bit(output.readAll());
    }
}

HeadlessWeston::~HeadlessWeston()
{
    if (m_pid == 0)
        return;
    const pid_t pid = pid_t(m_pid);
    ::kill(pid, SIGTERM);
    // Five seconds to exit after SIGTERM; then SIGKILL, followed by a blocking wait that reaps the
    // process.
    const QDeadlineTimer deadline(5000);
    while (!ended(pid)) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        QThread::msleep(20);
    }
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
    // A platform forced from outside, such as offscreen, would keep a Qt program from connecting
    // to this compositor.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
}

QStringList HeadlessWeston::topLevelTitles() const
{
    QProcess debug;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    makeSession(env);
    debug.setProcessEnvironment(env);
    debug.start(QStringLiteral("weston-debug"), {"scene-graph"});
    // After ten seconds the tool is killed and waited for; whatever it had printed by then is
    // still parsed.
    if (!debug.waitForFinished(10000)) {
        debug.kill();
        debug.waitForFinished();
    }
    // One line per view: "View 0 (role xdg_toplevel, PID 12, surface ID 7, top-level window
    // 'Title' of app-id, 0x...):".
    static const QRegularExpression view(QStringLiteral("role xdg_toplevel, .*top-level window '(.*)' of "));
    QStringList titles;
    for (const QString& line : QString::fromUtf8(debug.readAllStandardOutput()).split(u'\n')) {
        // The greedy group runs to the last "' of " in the line, so a title with an apostrophe is
        // captured whole: 'Bob's rates' of app-id gives Bob's rates.
        const QRegularExpressionMatch match = view.match(line);
        if (match.hasMatch())
            titles.append(match.captured(1));
    }
    return titles;
}
