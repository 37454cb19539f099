#include "ArchiveFixture.h"
#include "RatesFixture.h"
#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "rates/RateLookup.h"
#include "rates/ServiceClient.h"
#include "rates/ServicePaths.h"
#include "system/clock/Clock.h"
#include "system/userdirs/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace {

const CatalogueIndex usd = indexOfValutaId(840); // daily, service code 1235
const CatalogueIndex cny = indexOfValutaId(156); // monthly, service code 1375; daily since 2010
const CatalogueIndex azn = indexOfValutaId(944); // the manat of today, R01020A
// In March 2007 a monthly currency is looked up on 27.02 and then 28.02, so these two dates recur
// wherever the yuan is asked for on a March day.
const QDate march6(2007, 3, 6);
const QDate march15(2007, 3, 15);
const QDate feb27(2007, 2, 27);
const QDate feb28(2007, 2, 28);
// Tells "rate left alone" from "rate set to 0": a lookup that finds nothing may do either, and the
// rows below expect -7 in some cases and 0 in others.
constexpr double untouched = -7;

} // namespace

class TestRateLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roubleNeedsNothing();
    void archiveAnswersWithoutNetwork_data();
    void archiveAnswersWithoutNetwork();
    void offlineMiss_data();
    void offlineMiss();
    void dynamicDownloadFails();
    void onlineLookup_data();
    void onlineLookup();
    void existingRecordKeepsItsRate();
    void closedArchiveStillAnswersOnline();
    void errorsPassThrough();

private:
    void startService(const QByteArray& json, const QString& mode = QStringLiteral("normal"));
    // The downloaded document passes through this path. It has to be gone after a lookup, whether
    // that succeeded or failed.
    QString tempFile() const { return GetTempDir() + QStringLiteral("TMP.txt"); }

    // Rebuilt by init() for each data row, so records and requests of one row cannot satisfy the
    // next.
    std::unique_ptr<RatesFixture> m_fixture;
};

void TestRateLookup::initTestCase()
{
    // Expected messages are written with a decimal comma ("26,1234"), which depends on the default
    // locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestRateLookup::init()
{
    // Quotations are judged against this day: one dated 20.03.2007 is refused below because it
    // lies ten days ahead.
    Clock::setToday(QDate(2007, 3, 10));
    m_fixture = std::make_unique<RatesFixture>();
    QVERIFY(m_fixture->archive.isOpen());
}

void TestRateLookup::cleanup()
{
    // Keeps the day set by init(), or moved to 2023 by onlineLookup(), from carrying over into the
    // next test.
    Clock::setToday(QDate());
    // A folder is let through because errorsPassThrough() puts one in this place and would leave
    // it there if it stopped early.
    QVERIFY(!QFile::exists(tempFile()) || QFileInfo(tempFile()).isDir());
    m_fixture.reset();
}

// The JSON maps a record date to service codes, and each code to a nominal and a value as text.
// ["10", "34,5"] means 34.5 for 10 units, hence a rate of 3.45. The mode selects how the service
// misbehaves, such as "daily404" for a daily document that cannot be downloaded.
void TestRateLookup::startService(const QByteArray& json, const QString& mode)
{
    QVERIFY(m_fixture->startService(QJsonDocument::fromJson(json).object(), mode));
}

// With the archive closed and no service started, the rouble still gets rate 1 and keeps the date
// asked for, so neither source is needed.
void TestRateLookup::roubleNeedsNothing()
{
    m_fixture->archive.close();
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    double rate = untouched;
    QDate date = march6;
    QVERIFY(lookup.GetCurs(true, CatalogueIndex(RoubleIndex), rate, date).found());
    QCOMPARE(rate, 1.0);
    QCOMPARE(date, march6);
}

void TestRateLookup::archiveAnswersWithoutNetwork_data()
{
    QTest::addColumn<CatalogueIndex>("index");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<QDate>("asked");
    QTest::addColumn<QDate>("returned");
    QTest::newRow("daily currency") << usd << march6 << march6 << march6;
    // The day asked for in March does not matter: 1, 15 and 31 March all lead to the end of
    // February. With 27.02 stored the first try succeeds; with 28.02 stored the first misses and
    // the second succeeds.
    QTest::newRow("monthly, first lookup date") << cny << feb27 << march15 << feb27;
    QTest::newRow("monthly, second lookup date") << cny << feb28 << QDate(2007, 3, 31) << feb28;
    QTest::newRow("monthly, first day of the month") << cny << feb28 << QDate(2007, 3, 1) << feb28;
}

void TestRateLookup::archiveAnswersWithoutNetwork()
{
    QFETCH(CatalogueIndex, index);
    QFETCH(QDate, stored);
    QFETCH(QDate, asked);
    QFETCH(QDate, returned);
    // The service holds no rates but records requests, which lets the last check prove that the
    // online pass did not contact it.
    startService("{}");
    m_fixture->store(index, stored, 26.5);
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    for (bool online : {false, true}) {
        double rate = untouched;
        QDate date = asked;
        QVERIFY(lookup.GetCurs(online, index, rate, date).found());
        QCOMPARE(rate, 26.5);
        // For the yuan the date passed in is replaced by that of the record found, and the next
        // check uses it as the key.
        QCOMPARE(date, returned);
        QCOMPARE(m_fixture->archive.LocateCurs(index, date).rate(), 26.5); // the record found
    }
    QVERIFY(m_fixture->service->requests().isEmpty());
}

void TestRateLookup::offlineMiss_data()
{
    QTest::addColumn<CatalogueIndex>("index");
    QTest::addColumn<QDate>("returned");
    QTest::newRow("daily currency: date unchanged") << usd << march15;
    // The date is moved to the first lookup date even when nothing is found; a daily currency
    // keeps the one it was given.
    QTest::newRow("monthly currency: first lookup date") << cny << feb27;
}

void TestRateLookup::offlineMiss()
{
    QFETCH(CatalogueIndex, index);
    QFETCH(QDate, returned);
    // A dollar record nine days older must not answer for 15.03: a miss does not fall back to an
    // earlier date.
    m_fixture->store(usd, march6, 26.5); // another date only
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    double rate = untouched;
    QDate date = march15;
    QVERIFY(!lookup.GetCurs(false, index, rate, date).found());
    QCOMPARE(rate, untouched);
    QCOMPARE(date, returned);
}

void TestRateLookup::dynamicDownloadFails()
{
    // Both currencies use the same running service, so its request list accumulates over the loop
    // and is compared once, in order. The dollar asks for a one-day range, the yuan for 27.02 to
    // 28.02 in a single request.
    startService("{}", "status404");
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    for (const CatalogueIndex index : {usd, cny}) {
        double rate = untouched;
        QDate date = march15;
        QVERIFY(!lookup.GetCurs(true, index, rate, date).found());
        QCOMPARE(rate, untouched);
        QCOMPARE(date, index == usd ? march15 : feb27);
    }
    // No daily request after a failed dynamic one.
    QCOMPARE(m_fixture->service->requests(), (QStringList{ServicePaths::dynamic(march15, march15, "R01235"),
                                                          ServicePaths::dynamic(feb27, feb28, "R01375")}));
    QCOMPARE(archiveFile(m_fixture->dir.path())->physicalRecordCount(), 0u);
}

// "rate" and "date" are the values expected in the caller's variables afterwards, also when
// "found" is false. "stored" covers both the new archive record and the signal, and "requests"
// must match in content and order.
void TestRateLookup::onlineLookup_data()
{
    QTest::addColumn<CatalogueIndex>("index");
    QTest::addColumn<QDate>("asked");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("requests");

    const QString usdDynamic = ServicePaths::dynamic(march6, march6, "R01235");
    const QString cnyDynamic = ServicePaths::dynamic(feb27, feb28, "R01375");
    const QString daily6 = ServicePaths::daily(march6);

    QTest::newRow("found in the dynamic document")
        << usd << march6 << QByteArray(R"({"06.03.2007": {"R01235": ["1", "26,1234"]}})") << "normal" << true
        << 26.1234 << march6 << true << QStringList{usdDynamic};
    QTest::newRow("monthly, found in the dynamic document")
        << cny << march15 << QByteArray(R"({"28.02.2007": {"R01375": ["10", "34,5"]}})") << "normal" << true
        << 3.45 << feb28 << true << QStringList{cnyDynamic};
    // An empty value leaves the rate alone, yet the date has already moved to that of the record,
    // 28.02. The daily request still goes out for the first lookup date, 27.02.
    QTest::newRow("no value in the dynamic document, daily download fails")
        << cny << march15 << QByteArray(R"({"28.02.2007": {"R01375": ["1", ""]}})") << "daily404" << false
        << untouched << feb28 << false << QStringList{cnyDynamic, ServicePaths::daily(feb27)};
    QTest::newRow("no record in the dynamic document, daily download fails")
        << usd << march6 << QByteArray("{}") << "daily404" << false << untouched << march6 << false
        << QStringList{usdDynamic, daily6};
    // The dynamic request for 06.03 finds nothing, while the daily document is dated 03.03. The
    // rate is 2612.34 / 100 = 26.1234 and belongs to 03.03, the date returned and stored.
    QTest::newRow("found in the daily document under the service's date")
        << usd << march6 << QByteArray(R"({"03.03.2007": {"R01235": ["100", "2612,34"]}})") << "normal"
        << true << 26.1234 << QDate(2007, 3, 3) << true << QStringList{usdDynamic, daily6};
    // The daily document is read but lacks the dollar's code: the caller gets its date, 05.03, and
    // no rate.
    QTest::newRow("in neither document")
        << usd << march6 << QByteArray(R"({"05.03.2007": {"R01239": ["1", "34,0"]}})") << "normal" << false
        << untouched << QDate(2007, 3, 5) << false << QStringList{usdDynamic, daily6};
    QTest::newRow("value not a number: rate 0, daily still asked")
        << usd << march6 << QByteArray(R"({"06.03.2007": {"R01235": ["1", "n/a"]}})") << "normal" << false
        << 0.0 << march6 << false << QStringList{usdDynamic, daily6};
    QTest::newRow("nominal 0") << usd << march6 << QByteArray(R"({"06.03.2007": {"R01235": ["0", "26,5"]}})")
                               << "normal" << false << 0.0 << march6 << false
                               << QStringList{usdDynamic, daily6};
    // Figures that are not a rate count as "not a number": no rate, nothing stored, and the
    // daily document is still asked for.
    const auto notARate = [&](const char* name, QDate asked, const QByteArray& json) {
        const QString dynamic = ServicePaths::dynamic(asked, asked, QStringLiteral("R01235"));
        QTest::newRow(name) << usd << asked << json << "normal" << false << 0.0 << asked << false
                            << QStringList{dynamic, ServicePaths::daily(asked)};
    };
    notARate("zero", march6, R"({"06.03.2007": {"R01235": ["1", "0,0000"]}})");
    notARate("negative", march6, R"({"06.03.2007": {"R01235": ["1", "-26,5"]}})");
    notARate("exponent", march6, R"({"06.03.2007": {"R01235": ["1", "1e5"]}})");
    notARate("NaN", march6, R"({"06.03.2007": {"R01235": ["1", "NaN"]}})");
    notARate("inf", march6, R"({"06.03.2007": {"R01235": ["1", "inf"]}})");
    notARate("negative nominal", march6, R"({"06.03.2007": {"R01235": ["-1", "26,5"]}})");
    notARate("absurd nominal", march6, R"({"06.03.2007": {"R01235": ["2147483647", "26,5"]}})");
    notARate("dated in the year 1021", QDate(1021, 3, 6), R"({"06.03.1021": {"R01235": ["1", "26,5"]}})");
    notARate("dated ten days after today", QDate(2007, 3, 20),
             R"({"20.03.2007": {"R01235": ["1", "26,5"]}})");
    // A value of 10^12 passes as a rate but cannot be stored. The lookup still counts as found,
    // with rate 0, and the daily document is not requested.
    QTest::newRow("storing fails: rate 0, found")
        << usd << march6 << QByteArray(R"({"06.03.2007": {"R01235": ["1", "1000000000000,0"]}})") << "normal"
        << true << 0.0 << march6 << false << QStringList{usdDynamic};

    // The service quotes the yuan daily now: the rate of the day, not of the month's turn.
    const QDate may22(2023, 5, 22);
    // Both dates are in the document, so treating the yuan as monthly would give 11.2 from 30.04
    // instead of 11.5.
    QTest::newRow("yuan of 2023, daily")
        << cny << may22
        << QByteArray(R"({"30.04.2023": {"R01375": ["1", "11,2"]}, "22.05.2023": {"R01375": ["1", "11,5"]}})")
        << "normal" << true << 11.5 << may22 << true
        << QStringList{ServicePaths::dynamic(may22, may22, "R01375")};
    const QDate nov2(2023, 11, 2);
    // The two codes share their beginning; matching without the suffix could yield 1.0 instead of
    // 54.8706.
    QTest::newRow("manat of today, by its suffixed identifier")
        << azn << nov2
        << QByteArray(R"({"02.11.2023": {"R01020": ["1", "1,0"], "R01020A": ["1", "54,8706"]}})") << "normal"
        << true << 54.8706 << nov2 << true << QStringList{ServicePaths::dynamic(nov2, nov2, "R01020A")};
}

void TestRateLookup::onlineLookup()
{
    QFETCH(CatalogueIndex, index);
    QFETCH(QDate, asked);
    QFETCH(QByteArray, json);
    QFETCH(QString, mode);
    QFETCH(bool, found);
    QFETCH(double, rate);
    QFETCH(QDate, date);
    QFETCH(bool, stored);
    QFETCH(QStringList, requests);
    // The rows of today's currencies are asked on their own day (no quotation after today is
    // trusted); the others on 10.03.2007.
    if (asked.year() >= 2023)
        Clock::setToday(asked);
    startService(json, mode);
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    // Has to exist before the lookup, as a spy records only signals emitted after its creation.
    QSignalSpy storedSpy(&lookup, &RateLookup::rateStored);

    double gotRate = untouched;
    QDate gotDate = asked;
    QCOMPARE(lookup.GetCurs(true, index, gotRate, gotDate).found(), found);
    QCOMPARE(gotRate, rate);
    QCOMPARE(gotDate, date);
    QCOMPARE(m_fixture->service->requests(), requests);
    QVERIFY(!QFile::exists(tempFile()));

    // Checked before the extra record is stored at the end, which would change the count.
    QCOMPARE(archiveFile(m_fixture->dir.path())->physicalRecordCount(), stored ? 1u : 0u);
    QCOMPARE(storedSpy.size(), stored ? 1 : 0);
    if (stored) {
        QCOMPARE(storedSpy.at(0).at(0).value<CatalogueIndex>(), index);
        // Offline now, from the archive, under the service's date.
        QDate again = valutaInfo(index).Monthly ? asked : date;
        double fromArchive = untouched;
        QVERIFY(lookup.GetCurs(false, index, fromArchive, again).found());
        QCOMPARE(fromArchive, rate);
        QCOMPARE(again, date);
        QCOMPARE(m_fixture->archive.LocateCurs(index, date).rate(), rate);
    }
    // The table is usable afterwards, a failed store included.
    m_fixture->store(index, QDate(2001, 1, 1), 1);
    QCOMPARE(m_fixture->archive.LocateCurs(index, QDate(2001, 1, 1)).rate(), 1.0);
}

// Asked for 06.03, the service answers with a quotation of 03.03, a date the archive already
// holds. The stored 99 is returned in place of 26.1234.
void TestRateLookup::existingRecordKeepsItsRate()
{
    // The user's own 99 stands; the differing answer is reported, not written.
    startService(R"({"03.03.2007": {"R01235": ["1", "26,1234"]}})");
    m_fixture->store(usd, QDate(2007, 3, 3), 99);
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    double rate = untouched;
    QDate date = march6;
    QVERIFY(lookup.GetCurs(true, usd, rate, date).found());
    QCOMPARE(date, QDate(2007, 3, 3));
    QCOMPARE(rate, 99.0);
    QCOMPARE(archiveFile(m_fixture->dir.path())->physicalRecordCount(), 1u);
    QCOMPARE(m_fixture->archive.LocateCurs(usd, QDate(2007, 3, 3)).rate(), 99.0);
    QCOMPARE(lookup.takeNotices(),
             QStringList{QStringLiteral("Курс «Доллар США» на 03.03.2007: сервис ответил 26,1234, в архиве "
                                        "99,00; архив не изменён")});

    // The date first asked for is still not in the archive: offline it misses, online it asks
    // the service again.
    date = march6;
    QVERIFY(!lookup.GetCurs(false, usd, rate, date).found());
    // Leaves just the next lookup's requests to count: one dynamic, one daily.
    m_fixture->service->resetRequests();
    QVERIFY(lookup.GetCurs(true, usd, rate, date).found());
    QCOMPARE(m_fixture->service->requests().size(), 2);
}

// Without an open archive the downloaded rate still reaches the caller, but rateStored stays
// silent because nothing was written.
void TestRateLookup::closedArchiveStillAnswersOnline()
{
    startService(R"({"06.03.2007": {"R01235": ["1", "26,1234"]}})");
    m_fixture->archive.close();
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    QSignalSpy storedSpy(&lookup, &RateLookup::rateStored);
    double rate = untouched;
    QDate date = march6;
    QVERIFY(lookup.GetCurs(true, usd, rate, date).found());
    QCOMPARE(rate, 26.1234);
    QCOMPARE(storedSpy.size(), 0);
    QVERIFY(!QFile::exists(m_fixture->dir.filePath("Valuta.DBF")) ||
            QFileInfo(m_fixture->dir.filePath("Valuta.DBF")).size() < 200);
}

void TestRateLookup::errorsPassThrough()
{
    startService("{}", "proxy");
    // The .invalid host cannot be resolved, so the request gets through only by way of the proxy,
    // whose part the local service plays.
    qputenv("KOVRIDA_RATES_URL", "http://rates.invalid");
    qputenv("http_proxy", m_fixture->service->url().toLatin1());
    // Returning false declines to give credentials, which has to come out as a cancellation and
    // not as an ordinary error.
    ServiceClient cancelling([](ServiceClient::Credentials&) { return false; });
    RateLookup lookup(m_fixture->archive, cancelling);
    double rate = untouched;
    QDate date = march6;
    const LookupResult refused = lookup.GetCurs(true, usd, rate, date);
    QVERIFY(refused.isCancelled());
    QCOMPARE(refused.message(), QStringLiteral("Невозможно установить соединение."));
    // The next requests must reach the service directly.
    qunsetenv("http_proxy");

    // The temporary file cannot be written: a folder stands in its place.
    startService("{}");
    QVERIFY(QDir().mkpath(tempFile()));
    RateLookup plain(m_fixture->archive, m_fixture->client);
    const LookupResult unwritable = plain.GetCurs(true, usd, rate, date);
    QVERIFY(!unwritable.isOk() && !unwritable.isCancelled());
    QVERIFY2(unwritable.message().startsWith(QStringLiteral("Не удалось записать файл «%1»").arg(tempFile())),
             qPrintable(unwritable.message()));
    // The path has to be free again, since the next lookup writes its download there.
    QVERIFY(QDir(tempFile()).removeRecursively());
    QCOMPARE(rate, untouched);

    // A record date that is not a date ends the reading; the downloaded document goes all the same.
    startService("{}", "baddate");
    const LookupResult unreadable = plain.GetCurs(true, usd, rate, date);
    QVERIFY(!unreadable.isOk() && !unreadable.isCancelled());
    QVERIFY2(unreadable.message().endsWith(QStringLiteral("не является правильной датой.")),
             qPrintable(unreadable.message()));
    QCOMPARE(rate, untouched);
    QVERIFY(!QFile::exists(tempFile()));
}

// Network replies need an application object with an event loop, but no GUI.
QTEST_GUILESS_MAIN(TestRateLookup)
#include "tst_ratelookup.moc"
