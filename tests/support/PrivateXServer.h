#pragma once

#include <QString>
#include <sys/types.h>

// An X server of the test's own: Xvfb on a free display, ended with the object. A test whose own
// windows go to it makes it the process's DISPLAY, and may start it before the application
// object, as an X test's main() needs; a test that only starts programs on it leaves the
// process's DISPLAY alone and hands them display().
class PrivateXServer
{
public:
    enum class Display
    {
        OfProcess,
        ForChildren
    };

    explicit PrivateXServer(Display use = Display::OfProcess);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Whether it was started and has not ended since.
    bool isRunning() const;
    // ":<number>" while it runs.
    QString display() const { return m_display; }
    // Why it is not running.
    QString errorString() const { return m_errorString; }

private:
    pid_t m_pid = 0;
    QString m_display;
    QString m_errorString;
};
