#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Wayland compositor without a screen for one test: weston's headless backend, in a private
// run-time folder, with its debug interface on so that the test can see which windows are
// mapped. When weston is not installed or does not come up, isRunning() is false and
// errorString() says why. It can be started before the application object, for a test process
// that is itself a client of it.
class HeadlessWeston
{
public:
    HeadlessWeston();
    ~HeadlessWeston();
    HeadlessWeston(const HeadlessWeston&) = delete;
    HeadlessWeston& operator=(const HeadlessWeston&) = delete;

    static bool installed();

    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }
    QString socketName() const;
    QString runtimeDir() const { return m_runtime.path(); }

    // `environment` made a session of this compositor only: WAYLAND_DISPLAY, XDG_RUNTIME_DIR
    // and XDG_SESSION_TYPE set, no X display and no platform chosen for Qt.
    void makeSession(QProcessEnvironment& environment) const;
    // The titles of the top-level windows on the screen now.
    QStringList topLevelTitles() const;

private:
    QTemporaryDir m_runtime;
    qint64 m_pid = 0;
    bool m_running = false;
    QString m_error;
};
