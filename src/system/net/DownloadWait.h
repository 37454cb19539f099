#pragma once

#include "system/net/HttpClient.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

// Runs the requests of an HttpClient in a worker thread while the calling code waits for them in
// a local event loop, so that the caller still continues only once the answer is complete but
// the windows keep painting and answering the window manager and screen readers meanwhile. Other
// answers that come through the event loop (the desktop keyring's) are waited for alike.
// What user input may do during a wait is for the windows to decide: they watch started(),
// waiting() and finished(). A cancelled wait fails as any failed request does, and so does every
// later one of the same operation, so that a cancelled refresh asks nothing more of the network.
class DownloadWait : public QObject
{
    Q_OBJECT

public:
    // Names what an operation fetches ("Курсы на 22.05.2021") for as long as it lives. While one
    // lives the operation is under way: jobs given to whenIdle() wait for its end.
    class Topic
    {
    public:
        Topic(DownloadWait& wait, const QString& what);
        ~Topic();
        Topic(const Topic&) = delete;
        Topic& operator=(const Topic&) = delete;

    private:
        DownloadWait& m_wait;
        QString m_previous;
    };

    // How a wait for the event loop ended.
    enum class Outcome
    {
        Ended,
        Cancelled,
        TimedOut
    };

    explicit DownloadWait(QObject* parent = nullptr);
    ~DownloadWait() override;

    // Sends GET through the client and returns its status; 0 when it failed, was cancelled, or
    // when another wait is still under way (waits never overlap). Without an application
    // object there is no event loop: the request then runs in the calling thread.
    int get(HttpClient& client, const QString& url, const HttpClient::BodyWriter& writeBody);

    // Waits, as for a download, until `ended` turns true (set by a signal the event loop
    // delivers), the wait is cancelled or `timeout` has passed. `what` names what is waited for.
    // A wait that cannot start (another one is under way, or the operation was cancelled) is
    // Cancelled.
    Outcome waitFor(const QString& what, const std::function<bool()>& ended,
                    std::chrono::milliseconds timeout);

    bool isRunning() const { return m_running; }
    // A wait is under way, or an operation is.
    bool isBusy() const { return isRunning() || m_operations > 0; }
    // The operation under way was cancelled: it asks nothing more.
    bool isCancelled() const { return m_cancelled; }
    QString topic() const { return m_topic; }

    // Runs the job now when nothing is busy, else once the busy time is over, in the event loop.
    // Nothing runs when `context` has gone by then.
    void whenIdle(QObject* context, std::function<void()> job);

public slots:
    // Ends the wait under way and fails the rest of the operation.
    void cancel();

signals:
    // A request for `what` has gone out.
    void started(const QString& what);
    // A wait for something other than a download (`what`) has begun.
    void waiting(const QString& what);
    void progress(qint64 bytes);
    // The wait has ended; the operation may go on with another one.
    void finished();
    // Nothing is busy any more.
    void idle();

private:
    struct IdleJob
    {
        QPointer<QObject> context;
        std::function<void()> job;
    };

    // Runs the event loop until `ended` or a cancel; false at `deadline` (none when zero).
    bool loopUntil(const std::function<bool()>& ended, std::chrono::milliseconds deadline);
    void waitEnded();
    void busyTimeOver();

    HttpClient* m_client = nullptr;
    bool m_running = false;
    bool m_cancelled = false;
    int m_operations = 0;
    QString m_topic;
    QList<IdleJob> m_idleJobs;
};
