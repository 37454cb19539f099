#include "system/net/DownloadWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {

constexpr int ProgressIntervalMs = 100;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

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
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return client.get(url, writeBody);

    m_client = &client;
    application->installEventFilter(this);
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
    // Not QEventLoop::exec(): a request to quit the program must not end this wait before the
    // worker has; the caller continues only after the answer, as with a blocking call.
    QEventLoop loop;
    while (!done)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();

    ticker.stop();
    application->removeEventFilter(this);
    m_client = nullptr;
    emit progress(client.bytesReceived());
    emit finished();
    if (m_operations == 0)
        busyTimeOver();
    return status;
}

void DownloadWait::cancel()
{
    if (!isBusy())
        return;
    m_cancelled = true;
    if (m_client)
        m_client->cancel();
}

void DownloadWait::whenIdle(QObject* context, std::function<void()> job)
{
    if (!isBusy()) {
        job();
        return;
    }
    m_idleJobs.append({context, std::move(job)});
}

void DownloadWait::allowInput(QObject* object)
{
    m_allowed.removeAll(nullptr);
    m_allowed.append(object);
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

bool DownloadWait::inputAllowed(const QObject* receiver) const
{
    for (const QObject* object = receiver; object; object = object->parent()) {
        if (m_allowed.contains(object))
            return true;
    }
    // The tray icon of desktops without a notification-area service is a window of Qt's own; its
    // click opens the tray menu.
    return receiver->inherits("QSystemTrayIconSys");
}

bool DownloadWait::eventFilter(QObject* watched, QEvent* event)
{
    // Windows hand their input on to the widget it is meant for: it is judged there.
    if (!isRunning() || !isUserInput(event->type()) || watched->isWindowType() || inputAllowed(watched))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        if (key == Qt::Key_Escape && event->type() == QEvent::KeyPress)
            cancel();
    }
    return true;
}
