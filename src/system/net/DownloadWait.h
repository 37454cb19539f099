#pragma once

#include "system/net/HttpClient.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// Runs the requests of an HttpClient in a worker thread while the calling code waits for them in
// a local event loop, so that the caller still continues only once the answer is complete but
// the windows keep painting and answering the window manager and screen readers meanwhile.
// During the wait, user input reaches only the objects allowed by allowInput() (the progress
// indicator's cancel, the tray menu); Escape anywhere cancels; Tab still moves the focus.
// A cancelled request fails as any failed request does, and so does every later one of the same
// operation, so that a cancelled refresh asks nothing more of the network.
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

    explicit DownloadWait(QObject* parent = nullptr);
    ~DownloadWait() override;

    // Sends GET through the client and returns its status; 0 when it failed, was cancelled, or
    // when another request is still waited for (requests never overlap). Without an application
    // object there is no event loop: the request then runs in the calling thread.
    int get(HttpClient& client, const QString& url, const HttpClient::BodyWriter& writeBody);

    bool isRunning() const { return m_client != nullptr; }
    // A request is waited for, or an operation is under way.
    bool isBusy() const { return isRunning() || m_operations > 0; }
    QString topic() const { return m_topic; }

    // Runs the job now when nothing is busy, else once the busy time is over, in the event loop.
    // Nothing runs when `context` has gone by then.
    void whenIdle(QObject* context, std::function<void()> job);

    // Lets user input reach the object and its children during the wait.
    void allowInput(QObject* object);

public slots:
    // Ends the request under way and fails the rest of the operation.
    void cancel();

signals:
    void started(const QString& what);
    void progress(qint64 bytes);
    // The request has ended; the operation may go on with another one.
    void finished();
    // Nothing is busy any more.
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct IdleJob
    {
        QPointer<QObject> context;
        std::function<void()> job;
    };

    bool inputAllowed(const QObject* receiver) const;
    void busyTimeOver();

    HttpClient* m_client = nullptr;
    bool m_cancelled = false;
    int m_operations = 0;
    QString m_topic;
    QList<QPointer<QObject>> m_allowed;
    QList<IdleJob> m_idleJobs;
};
