/*
 * Runs CurrencyConverter against a real archive and checks the rounded value, the display format
 * and the hint that names the date used. The table-driven test writes raw rates into the archive
 * and converts on one fixed day, while the two service tests start a local server and watch which
 * rates are requested. A fresh fixture is made before each data row and dropped after it, so a
 * rate stored by one row cannot answer another. RateLookup sits between the converter and the
 * fixture's archive and client, so the fixture has to outlive it.
 */
#include "ArchiveFixture.h"
#include "RatesFixture.h"
#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "converter/CurrencyConverter.h"
#include "formats/format/FormatFloat.h"
#include "rates/RateLookup.h"
#include "rates/ServiceClient.h"

#include <QJsonDocument>
#include <QLocale>
#include <QTest>

namespace {

// The three foreign currencies are looked up by their numeric codes, and the rouble has a fixed
// index of its own. In the rows a rouble side needs no stored rate.
const CatalogueIndex usd = indexOfValutaId(840);
const CatalogueIndex eur = indexOfValutaId(978);
const CatalogueIndex cny = indexOfValutaId(156); // quoted monthly
const CatalogueIndex rouble(RoubleIndex);
const QDate march15(2007, 3, 15);
const QDate feb27(2007, 2, 27);

struct StoredRate
{
    CatalogueIndex index;
    QDate date;
    double curs;
};

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace. It lets addColumn and QFETCH carry the list.
Q_DECLARE_METATYPE(QList<StoredRate>)

// The converter's arithmetic over a real archive in a temporary folder and, online, over the
// local rates service.
class TestCurrencyConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fromArchive_data();
    void fromArchive();
    void markup_data();
    void markup();
    void fromService();
    void missingSourceLeavesTargetUnasked();

private:
    void startService(const QByteArray& json);

    std::unique_ptr<RatesFixture> m_fixture;
};

void TestCurrencyConverter::initTestCase()
{
    // The expected strings have a decimal comma, so the locale is fixed here and not taken from
    // the machine that runs the tests.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestCurrencyConverter::init()
{
    // Nothing listens at the rates address unless a test starts the service: a rate not archived
    // is missing.
    m_fixture = std::make_unique<RatesFixture>();
    // If this fails, Qt Test skips the test function for the current row, so the tests can take an
    // open archive for granted.
    QVERIFY(m_fixture->archive.isOpen());
}

void TestCurrencyConverter::cleanup()
{
    // The lookups are locals of the test functions and are gone by now, so nothing still refers to
    // the archive or the client.
    m_fixture.reset();
}

void TestCurrencyConverter::startService(const QByteArray& json)
{
    QVERIFY(m_fixture->startService(QJsonDocument::fromJson(json).object()));
}

void TestCurrencyConverter::fromArchive_data()
{
    QTest::addColumn<QList<StoredRate>>("stored");
    QTest::addColumn<double>("sum");
    QTest::addColumn<CatalogueIndex>("from");
    QTest::addColumn<CatalogueIndex>("into");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hint");

    const QString onMarch15 = QStringLiteral("Сумма на 15.03.2007");
    // 1000 / 25 = 40. Four decimals are allowed, yet the text keeps two, so the format depends on
    // the value as well as on the limit.
    QTest::newRow("roubles to dollars")
        << QList<StoredRate>{{usd, march15, 25.0}} << 1000.0 << rouble << usd << 4 << "40,00" << onMarch15;
    QTest::newRow("dollar to roubles, no decimals")
        << QList<StoredRate>{{usd, march15, 25.5}} << 1.0 << usd << rouble << 0 << "26,00" << onMarch15;
    // 100 * 28.6123 / 34.75 = 82.33755, shown as 82,3376. The amount goes through roubles, and
    // only the end result may be rounded.
    QTest::newRow("cross rate, four decimals")
        << QList<StoredRate>{{usd, march15, 28.6123}, {eur, march15, 34.75}} << 100.0 << usd << eur << 4
        << "82,3376" << onMarch15;
    // 0.125 has an exact binary form, so this is a true half: 0.13 is expected, where rounding to
    // even would give 0.12.
    QTest::newRow("half away from zero")
        << QList<StoredRate>{{usd, march15, 0.125}} << 1.0 << usd << rouble << 2 << "0,13" << onMarch15;
    QTest::newRow("negative half away from zero")
        << QList<StoredRate>{{usd, march15, 0.125}} << -1.0 << usd << rouble << 2 << "-0,13" << onMarch15;
    // The monthly source moves the date to its quotation; the target is taken there, not on the
    // day asked for.
    QTest::newRow("monthly source takes the target to its date")
        << QList<StoredRate>{{cny, feb27, 3.5}, {usd, feb27, 26.0}, {usd, march15, 99.0}} << 10.0 << cny
        << usd << 4 << "1,3462" << QStringLiteral("Сумма на 27.02.2007");
    QTest::newRow("source missing") << QList<StoredRate>{{usd, march15, 25.0}} << 1.0 << eur << usd << 4
                                    << "(неизвестно)" << QString();
    QTest::newRow("target missing") << QList<StoredRate>{{usd, march15, 25.0}} << 1.0 << usd << eur << 4
                                    << "(неизвестно)" << QString();
    // Without a rate of the date, offline: the quotation in force, and the hint says from when.
    QTest::newRow("target from the archive's last quotation")
        << QList<StoredRate>{{usd, march15.addDays(-3), 25.0}} << 1.0 << rouble << usd << 4 << "0,04"
        << QStringLiteral("Сумма на 15.03.2007\nКурс «Доллар США» на 12.03.2007 — последний в архиве");
    // Sixteen days back is too old, while the three days of the row above are still accepted.
    QTest::newRow("last quotation older than the longest gap")
        << QList<StoredRate>{{usd, march15.addDays(-16), 25.0}} << 1.0 << rouble << usd << 4 << "(неизвестно)"
        << QString();
    // A zero rate counts as unknown on either side. As a source it would give a false sum of 0,
    // and as a target it would be a divisor.
    QTest::newRow("source rate 0") << QList<StoredRate>{{usd, march15, 0.0}} << 1.0 << usd << rouble << 4
                                   << "(неизвестно)" << QString();
    QTest::newRow("target rate 0") << QList<StoredRate>{{usd, march15, 0.0}} << 1.0 << rouble << usd << 4
                                   << "(неизвестно)" << QString();
}

void TestCurrencyConverter::fromArchive()
{
    QFETCH(QList<StoredRate>, stored);
    QFETCH(double, sum);
    QFETCH(CatalogueIndex, from);
    QFETCH(CatalogueIndex, into);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QFETCH(QString, hint);

    // Straight into the field: a damaged record's 0 gets past the archive's own check.
    for (const StoredRate& rate : stored)
        m_fixture->storeRaw(rate.index, rate.date, rate.curs);
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    const ConversionResult result = CurrencyConverter(lookup).convert(sum, from, into, march15, decimals);
    QCOMPARE(FormatFloat(result.displayFormat, result.value), shown);
    QCOMPARE(result.hint, hint);
    // An unknown result has an empty hint and a known one has some text, so the hint column also
    // tells which outcome a row expects.
    QCOMPARE(result.known(), !hint.isEmpty());
    if (!result.known())
        QCOMPARE(result.value, 0.0);
}

void TestCurrencyConverter::markup_data()
{
    QTest::addColumn<double>("sum");
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("total");
    QTest::newRow("10 % of 40") << 40.0 << 10.0 << 4 << 44.0;
    // QCOMPARE allows no tolerance against zero, so the total has to come out as exactly 0.
    QTest::newRow("-100 % of 40") << 40.0 << -100.0 << 4 << 0.0;
    QTest::newRow("none") << 40.0 << 0.0 << 4 << 40.0;
    QTest::newRow("rounded half away, no decimals") << 25.0 << 10.0 << 0 << 28.0; // 27.5
    QTest::newRow("rounded to two decimals") << 40.05 << 12.5 << 2 << 45.06;      // 45.05625
}

void TestCurrencyConverter::markup()
{
    QFETCH(double, sum);
    QFETCH(double, percent);
    QFETCH(int, decimals);
    QFETCH(double, total);
    QCOMPARE(CurrencyConverter::withMarkup(sum, percent, decimals), total);
}

void TestCurrencyConverter::fromService()
{
    // The monthly yuan is quoted on the last day of February; the dollar on that day and on the
    // day asked for.
    startService(R"({"28.02.2007": {"R01375": ["10", "35,0000"], "R01235": ["1", "26,0000"]},
                     "15.03.2007": {"R01235": ["1", "99,0000"]}})");
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    CurrencyConverter converter(lookup);

    // Ten yuan cost 35, so one costs 3.5, and 10 * 3.5 / 26 = 1.34615. With the dollar of 15
    // March, 99, the result would be 0.3535.
    const ConversionResult result = converter.convert(10.0, cny, usd, march15, 4);
    QCOMPARE(FormatFloat(result.displayFormat, result.value), QStringLiteral("1,3462"));
    QCOMPARE(result.hint, QStringLiteral("Сумма на 28.02.2007"));
    // Both rates were stored: the same conversion needs the service no more.
    QVERIFY(m_fixture->archive.LocateCurs(cny, QDate(2007, 2, 28)).found());
    QVERIFY(m_fixture->archive.LocateCurs(usd, QDate(2007, 2, 28)).found());
    // Forgets the requests of the first conversion, so that the list checked below can only hold
    // those of the second.
    m_fixture->service->resetRequests();
    QCOMPARE(converter.convert(10.0, cny, usd, march15, 4).value, result.value);
    QVERIFY(m_fixture->service->requests().isEmpty());

    // With the dollar as the source the date stays at 15 March, so its rate of that day is used
    // and not the one archived for February.
    QCOMPARE(converter.convert(1.0, usd, rouble, march15, 4).value, 99.0);
}

void TestCurrencyConverter::missingSourceLeavesTargetUnasked()
{
    // The service knows the dollar but not the euro, so the conversion has to give up at its
    // source.
    startService(R"({"15.03.2007": {"R01235": ["1", "25,0000"]}})");
    RateLookup lookup(m_fixture->archive, m_fixture->client);
    const ConversionResult result = CurrencyConverter(lookup).convert(1.0, eur, usd, march15, 4);
    QVERIFY(!result.known());
    QCOMPARE(result.displayFormat, QStringLiteral("(неизвестно)"));
    const QStringList requests = m_fixture->service->requests();
    // Without this check the loop below would also pass if the service had not been contacted at
    // all.
    QVERIFY(!requests.isEmpty());
    for (const QString& request : requests)
        QVERIFY2(!request.contains(QStringLiteral("R01235")), qPrintable(request));
}

QTEST_GUILESS_MAIN(TestCurrencyConverter)
#include "tst_currencyconverter.moc"
