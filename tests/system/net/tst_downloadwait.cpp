/*
 * Drives DownloadWait with a service that drips or hangs and with plain flags, and checks its
 * results, its signals and the order of put-off jobs. The waiting calls block the test but keep
 * the event loop running, so timers set beforehand can cancel a wait from within it. A Topic marks
 * one operation by its scope: a cancel lasts until the scope closes, and put-off jobs run only
 * after that.
 */
#include "RatesService.h"
#include "system/net/DownloadWait.h"
#include "system/net/HttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

const QString dailyPath = QStringLiteral("/scripts/XML_daily.asp?date_req=06/03/2007");

} // namespace

// The wait of a download: the request runs elsewhere while the event loop goes on; a cancel ends
// it and the rest of its operation; jobs put off while busy run afterwards.
class TestDownloadWait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answerArrivesWhileLoopRuns();
    void cancelEndsOperation();
    void idleJobsWaitTheirTurn();
    void otherWaitsEndThreeWays_data();
    void otherWaitsEndThreeWays();
};

void TestDownloadWait::initTestCase()
{
    // With a proxy from the environment the requests would go there, and the service would neither
    // answer nor count them.
    qunsetenv("http_proxy");
    qunsetenv("ALL_PROXY");
    qunsetenv("all_proxy");
}

void TestDownloadWait::answerArrivesWhileLoopRuns()
{
    RatesService service({QStringLiteral("--mode"), QStringLiteral("drip")});
    QVERIFY(service.isRunning());
    DownloadWait wait;
    HttpClient client(QStringLiteral("Mozilla/4.0"));
    QSignalSpy started(&wait, &DownloadWait::started);
    QSignalSpy progress(&wait, &DownloadWait::progress);
    QSignalSpy finished(&wait, &DownloadWait::finished);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    QByteArray body;
    // This text, not the address, is what the started signal carries.
    const DownloadWait::Topic topic(wait, QStringLiteral("Курсы на 06.03.2007"));
    // The whole dripped document takes minutes: the wait is cancelled once some bytes are in.
    QTimer::singleShot(1200, &wait, &DownloadWait::cancel);
    const int status = wait.get(client, service.url() + dailyPath, [&](const char* data, qsizetype size) {
        body.append(data, size);
        return true;
    });
    // A cancelled download gives 0 even though part of the body has arrived, so a partial body
    // cannot pass for an answer.
    QCOMPARE(status, 0);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().first().toString(), QStringLiteral("Курсы на 06.03.2007"));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!body.isEmpty());
    // The last progress report agrees with the bytes handed to the writer.
    QCOMPARE(progress.last().first().toLongLong(), qint64(body.size()));
    // 1200 ms at 10 ms a tick make about 120 ticks; a blocked event loop would give hardly any.
    QVERIFY2(ticks > 50, qPrintable(QString::number(ticks)));
}

void TestDownloadWait::cancelEndsOperation()
{
    RatesService service({QStringLiteral("--mode"), QStringLiteral("hang")});
    QVERIFY(service.isRunning());
    DownloadWait wait;
    // Each fetch makes its own client, so only the wait can carry a cancel from one fetch to the
    // next.
    const auto fetch = [&] {
        HttpClient client(QStringLiteral("Mozilla/4.0"));
        return wait.get(client, service.url() + dailyPath, [](const char*, qsizetype) { return true; });
    };
    {
        const DownloadWait::Topic topic(wait, QStringLiteral("Курсы"));
        QElapsedTimer sinceCancel;
        // The clock starts with the cancel, not with the request, so it measures how fast a
        // hanging request is given up.
        QTimer::singleShot(300, [&] {
            sinceCancel.start();
            wait.cancel();
        });
        QCOMPARE(fetch(), 0);
        QCOMPARE_LT(sinceCancel.elapsed(), 1000);
        // The rest of the cancelled operation asks nothing.
        QCOMPARE(fetch(), 0);
        // Both fetches return 0, so only the service's count shows that the second never went out.
        QCOMPARE(service.requests().size(), 1);
    }
    // The next operation goes out again.
    QTimer::singleShot(300, &wait, &DownloadWait::cancel);
    // No topic is open, so this fetch is an operation by itself. The count rising to 2 shows that
    // the earlier cancel ended with its topic; the 0 comes from the new cancel.
    QCOMPARE(fetch(), 0);
    QCOMPARE(service.requests().size(), 2);
}

void TestDownloadWait::idleJobsWaitTheirTurn()
{
    DownloadWait wait;
    QStringList order;
    wait.whenIdle(this, [&] { order.append(QStringLiteral("idle at once")); });
    {
        const DownloadWait::Topic topic(wait, QStringLiteral("Курсы"));
        QVERIFY(wait.isBusy());
        wait.whenIdle(this, [&] { order.append(QStringLiteral("put off")); });
        {
            // The context dies while the job is still put off, and the job is dropped with it: its
            // text never appears in the order.
            QObject gone;
            wait.whenIdle(&gone, [&] { order.append(QStringLiteral("context gone")); });
        }
        // Gives the put-off job a chance to run too early. Without this, its absence before
        // "operation ends" would prove nothing about being busy.
        QCoreApplication::processEvents();
        order.append(QStringLiteral("operation ends"));
    }
    QVERIFY(!wait.isBusy());
    // It runs from the event loop, not inside the code that ended the operation.
    QCOMPARE(order, (QStringList{"idle at once", "operation ends"}));
    QCoreApplication::processEvents();
    QCOMPARE(order, (QStringList{"idle at once", "operation ends", "put off"}));
}

void TestDownloadWait::otherWaitsEndThreeWays_data()
{
    QTest::addColumn<int>("answerMs"); // when the awaited answer comes; -1 never
    QTest::addColumn<int>("cancelMs"); // when the user cancels; -1 never
    QTest::addColumn<DownloadWait::Outcome>("outcome");
    QTest::newRow("answered") << 100 << -1 << DownloadWait::Outcome::Ended;
    QTest::newRow("cancelled") << -1 << 100 << DownloadWait::Outcome::Cancelled;
    QTest::newRow("silent") << -1 << -1 << DownloadWait::Outcome::TimedOut;
}

void TestDownloadWait::otherWaitsEndThreeWays()
{
    QFETCH(int, answerMs);
    QFETCH(int, cancelMs);
    DownloadWait wait;
    QSignalSpy waiting(&wait, &DownloadWait::waiting);
    QSignalSpy finished(&wait, &DownloadWait::finished);
    bool answered = false;
    // For -1 no timer is set and the flag stays false, so the wait has to end some other way.
    if (answerMs >= 0)
        QTimer::singleShot(answerMs, [&answered] { answered = true; });
    const DownloadWait::Topic topic(wait, QStringLiteral("Курсы"));
    if (cancelMs >= 0)
        QTimer::singleShot(cancelMs, &wait, &DownloadWait::cancel);
    // A timer 5 % early would end the 2000 ms wait at 1900 ms, so 1850 leaves a little more room.
    // The other two rows end near 100 ms, far below their bound of 1500.
    QElapsedTimer clock;
    clock.start();
    // Nothing tells the wait that the flag has changed, so waitFor must keep asking the predicate
    // while the event loop runs.
    const DownloadWait::Outcome ended = wait.waitFor(
        QStringLiteral("Хранилище"), [&answered] { return answered; }, std::chrono::milliseconds(2000));
    QFETCH(DownloadWait::Outcome, outcome);
    QCOMPARE(ended, outcome);
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.first().first().toString(), QStringLiteral("Хранилище"));
    QCOMPARE(finished.size(), 1);
    // The topic is still open here: isRunning speaks of the single wait, while isBusy covers the
    // whole operation.
    QVERIFY(!wait.isRunning());
    // Only the silent one lasts until the deadline (a coarse timer's, within 5 %).
    if (outcome == DownloadWait::Outcome::TimedOut)
        QCOMPARE_GE(clock.elapsed(), 1850);
    else
        QCOMPARE_LT(clock.elapsed(), 1500);
}

QTEST_GUILESS_MAIN(TestDownloadWait)
#include "tst_downloadwait.moc"
