#include "RatesService.h"
#include "system/net/HttpClient.h"

#include <QTest>

namespace {

constexpr qint64 sizeLimit = 256 * 1024;

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersStayWithinLimits_data();
    void answersStayWithinLimits();
    void peerIsTheProxyThatAnswered();
};

void TestHttpClient::initTestCase()
{
    qunsetenv("http_proxy");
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
    QFETCH(qint64, body);
    if (status == 200)
        QCOMPARE(received, body);
}

void TestHttpClient::peerIsTheProxyThatAnswered()
{
    RatesService proxy({QStringLiteral("--mode"), QStringLiteral("proxy")});
    QVERIFY(proxy.isRunning());
    HttpClient client(QStringLiteral("Mozilla/4.0"));
    const auto ignore = [](const char*, qsizetype) { return true; };

    qputenv("http_proxy", proxy.url().toLatin1());
    QCOMPARE(
        client.get(QStringLiteral("http://rates.invalid/scripts/XML_daily.asp?date_req=06/03/2007"), ignore),
        407);
    QCOMPARE(client.peerAddress(), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));

    // A proxy that cannot be reached leaves no address of the one before.
    qputenv("http_proxy", "http://127.0.0.1:1");
    QCOMPARE(client.get(QStringLiteral("http://rates.invalid/"), ignore), 0);
    QCOMPARE(client.peerAddress(), QString());
    qunsetenv("http_proxy");
}

QTEST_APPLESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
