/*
 * Runs HttpClient against a service started with a chosen behaviour and checks what comes back:
 * the status, the kind of failure, the bytes passed on and the number of requests made. Status 0
 * means that no acceptable answer was completed, while an HTTP error such as 429 is an answer like
 * any other. Proxy and certificate settings reach the client through the process environment,
 * which the tests share, so each test that sets a variable also takes it away.
 */
#include "RatesService.h"
#include "TestCertificate.h"
#include "system/net/HttpClient.h"

#include <QTest>

namespace {

// 262144 bytes, small enough to pass quickly. The tables use this size and one byte more.
constexpr qint64 sizeLimit = 256 * 1024;

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersStayWithinLimits_data();
    void answersStayWithinLimits();
    void lineIsChecked_data();
    void lineIsChecked();
    void peerIsTheProxyThatAnswered();

private:
    std::unique_ptr<TestCertificate> m_certificate;
};

void TestHttpClient::initTestCase()
{
    m_certificate = std::make_unique<TestCertificate>();
    QVERIFY2(m_certificate->isValid(), qPrintable(m_certificate->errorString()));
    // A proxy from the environment would answer in place of the service and spoil the request
    // counts.
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    qunsetenv("ALL_PROXY");
    qunsetenv("all_proxy");
}

void TestHttpClient::answersStayWithinLimits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("body"); // bytes of a complete answer

    const QString limit = QString::number(sizeLimit);
    QTest::newRow("endless body") << QStringList{"--mode", "endless"} << 0 << qint64(0);
    QTest::newRow("announced length above the limit")
        << QStringList{"--mode", "huge", "--huge-size", QString::number(sizeLimit + 1)} << 0 << qint64(0);
    // The limit itself is allowed: 262144 bytes arrive whole, while the 262145 announced in the
    // row above are refused.
    QTest::newRow("length at the limit")
        << QStringList{"--mode", "huge", "--huge-size", limit} << 200 << sizeLimit;
    // Two bytes a second pass the no-data limit: only the overall deadline ends it.
    QTest::newRow("dripping body") << QStringList{"--mode", "drip"} << 0 << qint64(0);
}

void TestHttpClient::answersStayWithinLimits()
{
    QFETCH(QStringList, arguments);
    RatesService service(arguments);
    QVERIFY(service.isRunning());

    HttpClient client(QStringLiteral("Mozilla/4.0"));
    HttpClient::Limits limits;
    limits.connect = std::chrono::seconds(5);
    limits.idle = std::chrono::seconds(5);
    // Shorter than the idle limit, which therefore cannot be what ends a row first.
    limits.total = std::chrono::seconds(2);
    limits.maxBodySize = sizeLimit;
    client.setLimits(limits);

    qint64 received = 0;
    const int answered =
        client.get(service.url() + QStringLiteral("/scripts/XML_daily.asp?date_req=06/03/2007"),
                   [&received](const char*, qsizetype size) {
                       received += size;
                       return true;
                   });
    QFETCH(int, status);
    QCOMPARE(answered, status);
    // What reaches the writer, and so the disk, never exceeds the limit.
    QCOMPARE_LE(received, sizeLimit);
    // Only a complete answer has a known length. A failed one may have passed on some bytes before
    // it ended, so the 0 in its row is not compared.
    QFETCH(qint64, body);
    if (status == 200)
        QCOMPARE(received, body);
}

void TestHttpClient::lineIsChecked_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("secure");  // the service answers https with the test's certificate
    QTest::addColumn<bool>("trusted"); // the client trusts the test's authority
    QTest::addColumn<int>("status");
    QTest::addColumn<HttpClient::Failure>("failure");
    // %1 stands for the service's port, which is known only once the service runs.
    QTest::addColumn<QString>("redirectTarget");
    QTest::addColumn<int>("requests"); // document requests the service saw

    using F = HttpClient::Failure;
    const QString moved = QStringLiteral("/moved/scripts/XML_daily.asp?date_req=06/03/2007");
    QTest::newRow("trusted certificate") << QStringList{} << true << true << 200 << F::None << QString() << 1;
    // The connection fails before any request is sent, so the service counts none.
    QTest::newRow("untrusted certificate")
        << QStringList{} << true << false << 0 << F::UntrustedCertificate << QString() << 0;
    // Two requests, the first and the one to the new place, show that this redirect was followed.
    QTest::newRow("redirect within the host, https")
        << QStringList{"--mode", "redirect"} << true << true << 200 << F::None << QString() << 2;
    QTest::newRow("redirect to another host") << QStringList{"--mode", "redirect-away"} << false << false << 0
                                              << F::RedirectRefused << "http://localhost:%1" + moved << 1;
    // Host and port stay the same here, so the change of scheme alone is enough for a refusal.
    QTest::newRow("redirect from https down to http")
        << QStringList{"--mode", "redirect-down"} << true << true << 0 << F::RedirectRefused
        << "http://127.0.0.1:%1" + moved << 1;
    // The body check for status 200 expects plain XML, so this row passes only if the client has
    // decoded the answer.
    QTest::newRow("compressed unasked")
        << QStringList{"--gzip"} << false << false << 200 << F::None << QString() << 1;
    // A small compressed body that decodes to more than the limit.
    QTest::newRow("compressed over the limit")
        << QStringList{"--gzip", "--mode", "huge", "--huge-size", QString::number(sizeLimit + 1)} << false
        << false << 0 << F::TooLarge << QString() << 1;
    // The answer counts as received, so there is no failure; the 7 seconds are expected back from
    // retryAfter().
    QTest::newRow("too many requests") << QStringList{"--mode", "status429", "--retry-after", "7"} << false
                                       << false << 429 << F::None << QString() << 1;
}

void TestHttpClient::lineIsChecked()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, secure);
    QFETCH(bool, trusted);
    RatesService service(secure ? arguments + m_certificate->serviceArguments() : arguments);
    QVERIFY(service.isRunning());
    // Both cases set the environment explicitly, so a bundle named outside the test cannot change
    // a row's outcome.
    if (trusted)
        qputenv(HttpClient::CaBundleVariable, m_certificate->caBundle().toLocal8Bit());
    else
        qunsetenv(HttpClient::CaBundleVariable);

    HttpClient client(QStringLiteral("Mozilla/4.0"));
    // Only the size is set; the times stay at their defaults.
    HttpClient::Limits limits;
    limits.maxBodySize = sizeLimit;
    client.setLimits(limits);
    QByteArray body;
    const int answered =
        client.get(service.url() + QStringLiteral("/scripts/XML_daily.asp?date_req=06/03/2007"),
                   [&body](const char* data, qsizetype size) {
                       body.append(data, size);
                       return true;
                   });
    // Taken away before the first check, because a failed check returns at once and would leave
    // the variable behind.
    qunsetenv(HttpClient::CaBundleVariable);
    QFETCH(int, status);
    QFETCH(HttpClient::Failure, failure);
    QFETCH(QString, redirectTarget);
    QFETCH(int, requests);
    QCOMPARE(answered, status);
    QCOMPARE(client.failure(), failure);
    // arg() warns when the text has no %1, so an empty target is compared as it is.
    QCOMPARE(client.redirectTarget(),
             redirectTarget.isEmpty() ? QString() : redirectTarget.arg(service.port()));
    QCOMPARE(service.requests().size(), requests);
    // The writer gets decoded bytes, so the limit holds for these and not just for the compressed
    // size.
    QCOMPARE_LE(body.size(), sizeLimit);
    if (status == 200)
        QVERIFY2(
            body.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?><ValCurs Date=\"06.03.2007\""),
            body.left(80).constData());
    // Statuses other than 429 must give zero, not a made-up delay.
    QCOMPARE(client.retryAfter(), std::chrono::seconds(status == 429 ? 7 : 0));
}

void TestHttpClient::peerIsTheProxyThatAnswered()
{
    RatesService proxy({QStringLiteral("--mode"), QStringLiteral("proxy")});
    QVERIFY(proxy.isRunning());
    // Made before http_proxy is set, so the test also needs the client to look at the variable at
    // each request.
    HttpClient client(QStringLiteral("Mozilla/4.0"));
    const auto ignore = [](const char*, qsizetype) { return true; };

    // Names under .invalid are reserved and never resolve, so the 407 can only come from the
    // proxy.
    qputenv("http_proxy", proxy.url().toLatin1());
    QCOMPARE(
        client.get(QStringLiteral("http://rates.invalid/scripts/XML_daily.asp?date_req=06/03/2007"), ignore),
        407);
    QCOMPARE(client.peerAddress(), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));

    // A proxy that cannot be reached leaves no address of the one before.
    qputenv("http_proxy", "http://127.0.0.1:1");
    QCOMPARE(client.get(QStringLiteral("http://rates.invalid/"), ignore), 0);
    // The same client is used again on purpose: a new one would have no old address to forget.
    QCOMPARE(client.peerAddress(), QString());
    qunsetenv("http_proxy");
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
