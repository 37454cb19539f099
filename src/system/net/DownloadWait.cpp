#include "system/net/DownloadWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {

constexpr int ProgressIntervalMs = 100;

} // namespace

DownloadWait::Topic::Topic(DownloadWait& wait, const QString& what) : m_wait(wait), m_previous(wait.m_topic)
{
    m_wait.m_topic = what;
    ++m_wait.m_operations;
}

DownloadWait::Topic::~Topic()
{
    m_wait.m_topic = m_previous;
    if (--m_wait.m_operations == 0)
        m_wait.busyTimeOver();
}

DownloadWait::DownloadWait(QObject* parent) : QObject(parent)
{
}

DownloadWait::~DownloadWait() = default;

int DownloadWait::get(HttpClient& client, const QString& url, const HttpClient::BodyWriter& writeBody)
{
    if (isRunning() || m_cancelled)
        return 0;
    if (!QCoreApplication::instance())
        return client.get(url, writeBody);

    m_client = &client;
    m_running = true;
    emit started(m_topic);
    QTimer ticker;
    ticker.setInterval(ProgressIntervalMs);
    connect(&ticker, &QTimer::timeout, this, [this, &client] { emit progress(client.bytesReceived()); });
    ticker.start();

    std::atomic<bool> done{false};
    int status = 0;
    std::thread worker([&] {
        try {
            status = client.get(url, writeBody);
        } catch (...) {
            status = 0;
        }
        done = true;
        // Wakes the waiting loop.
        QMetaObject::invokeMethod(
            this, [] {}, Qt::QueuedConnection);
    });
    // A cancel ends the client's request, so the loop runs until the worker is done in any case.
    loopUntil([&done] { return done.load(); }, std::chrono::milliseconds::zero());
    worker.join();

    ticker.stop();
    m_client = nullptr;
    emit progress(client.bytesReceived());
    waitEnded();
    return status;
}

DownloadWait::Outcome DownloadWait::waitFor(const QString& what, const std::function<bool()>& ended,
                                            std::chrono::milliseconds timeout)
{
    if (isRunning() || m_cancelled)
        return Outcome::Cancelled;
    m_running = true;
    emit waiting(what);
    const bool inTime = loopUntil([this, &ended] { return m_cancelled || ended(); }, timeout);
    waitEnded();
    if (ended())
        return Outcome::Ended;
    return inTime ? Outcome::Cancelled : Outcome::TimedOut;
}

bool DownloadWait::loopUntil(const std::function<bool()>& ended, std::chrono::milliseconds deadline)
{
    bool timedOut = false;
    QTimer timer;
    if (deadline > std::chrono::milliseconds::zero()) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [&timedOut] { timedOut = true; });
        timer.start(deadline);
    }
    // Not QEventLoop::exec(): a request to quit the program must not end this wait early; the
    // caller continues only after the answer, as with a blocking call.
    QEventLoop loop;
    while (!ended() && !timedOut)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return !timedOut;
}

void DownloadWait::waitEnded()
{
    m_running = false;
    emit finished();
    if (m_operations == 0)
        busyTimeOver();
}

void DownloadWait::cancel()
{
    if (!isBusy())
        return;
    m_cancelled = true;
    if (m_client)
        m_client->cancel();
    // Wakes a wait for the event loop, which has nothing else to wake it.
    QMetaObject::invokeMethod(
        this, [] {}, Qt::QueuedConnection);
}

void DownloadWait::whenIdle(QObject* context, std::function<void()> job)
{
    if (!isBusy()) {
        job();
        return;
    }
    m_idleJobs.append({context, std::move(job)});
}

void DownloadWait::busyTimeOver()
{
    m_cancelled = false;
    emit idle();
    // The jobs run from the event loop, once the code that ended the operation has returned; a
    // job that finds the program busy again by then waits once more.
    for (IdleJob& pending : std::exchange(m_idleJobs, {})) {
        QMetaObject::invokeMethod(
            this,
            [this, pending] {
                if (pending.context)
                    whenIdle(pending.context, pending.job);
            },
            Qt::QueuedConnection);
    }
}
