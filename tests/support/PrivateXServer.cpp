/*
 * Runs an Xvfb child and learns its display number through a pipe. The constructor stores m_pid
 * only after every step has succeeded, so isRunning() and the destructor act only on a server that
 * came up.
 */
#include "PrivateXServer.h"

#include <QByteArray>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

PrivateXServer::PrivateXServer(Display use)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        m_errorString = QStringLiteral("no pipe for Xvfb's display number");
        return;
    }
    const std::string fd = std::to_string(pipeEnds[1]);
    const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                          "1024x768x24", "-nolisten",  "tcp",      nullptr};
    pid_t pid = 0;
    const bool spawned = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) == 0;
    // While this process held the write end open, the read below would never see the pipe end if
    // Xvfb quit without writing.
    close(pipeEnds[1]);
    if (!spawned) {
        close(pipeEnds[0]);
        m_errorString = QStringLiteral("Xvfb (package xvfb) is needed");
        return;
    }
    // Xvfb writes the display number it took once it accepts connections; it ends the pipe
    // when it cannot start.
    char buffer[16] = {};
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    const QByteArray number = got > 0 ? QByteArray(buffer).trimmed() : QByteArray();
    if (number.isEmpty()) {
        // m_pid is not set yet, so the destructor would not end this child; it is ended and reaped
        // here.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        m_errorString = QStringLiteral("Xvfb gave no display");
        return;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    if (use == Display::OfProcess)
        qputenv("DISPLAY", m_display.toLatin1());
    m_pid = pid;
}

bool PrivateXServer::isRunning() const
{
    if (m_pid == 0)
        return false;
    // Looked at without reaping it: the destructor waits for it.
    siginfo_t ended{};
    // With WNOHANG, waitid also returns 0 for a child still running; si_pid staying 0 tells that
    // case apart.
    return waitid(P_PID, id_t(m_pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
}

PrivateXServer::~PrivateXServer()
{
    if (m_pid == 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
