/*
 * Raises SIGTERM and SIGINT in the test's own process, one for each row, with a new
 * TerminationRequest listening each time.
 */
#include "system/session/TerminationRequest.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

class TestTerminationRequest : public QObject
{
    Q_OBJECT

private slots:
    void signalBecomesRequest_data();
    void signalBecomesRequest();
};

void TestTerminationRequest::signalBecomesRequest_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

// The signal reaches the event loop as a request and does not end this process.
void TestTerminationRequest::signalBecomesRequest()
{
    QFETCH(int, signalNumber);
    // Must exist before the signal is raised, since the default action of either signal would end
    // the test.
    const TerminationRequest request;
    QVERIFY(request.isListening());
    QSignalSpy requested(&request, &TerminationRequest::requested);
    QCOMPARE(::raise(signalNumber), 0);
    // wait() notices only what is emitted after it starts, so a request emitted inside raise()
    // would fail here.
    QVERIFY(requested.wait(10000));
    QCOMPARE(requested.count(), 1);
}

QTEST_GUILESS_MAIN(TestTerminationRequest)
#include "tst_terminationrequest.moc"
