/*
 * Qt Test cases that drive RateHistory::gather over short periods, mostly in March 2024, and check
 * the gathered list, the archive's records and the exact requests sent to the service. A test
 * first seeds the archive and, where it needs one, starts the fixture's service with JSON quotes
 * or a failure mode, then gathers and compares. In a list record slot 0 holds the charted
 * currency's rate and slot 1 the reference currency's, with 0 standing for no rate. Fixture and
 * history are rebuilt around each test function, so archive contents and recorded requests don't
 * carry over. Two further groups check TCursList and ChartData on lists built by hand.
 */
#include "ArchiveFixture.h"
#include "RatesFixture.h"
#include "catalogue/Catalogue.h"
#include "chart/ChartData.h"
#include "chart/CursList.h"
#include "chart/RateHistory.h"
#include "rates/ServicePaths.h"
#include "system/clock/Clock.h"
#include "system/userdirs/PrivateFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

namespace {

// These indexes are computed during static initialization, so indexOfValutaId has to work before
// main and before any fixture exists.
const CatalogueIndex usd = indexOfValutaId(840); // daily, R01235
const CatalogueIndex rouble(RoubleIndex);
const CatalogueIndex eur = indexOfValutaId(978); // daily, R01239
const CatalogueIndex jod = indexOfValutaId(400); // monthly also in 2024, R01285

QDate march(int day)
{
    return QDate(2024, 3, day);
}

// Groups the entries by day and then by currency id, each quote being a [nominal, value] array.
// Entries for the same date are merged into one day object; the same date and id given twice keeps
// the last. The nominal is a QJsonValue so that a test can pass null, and the value is text so
// that it can hold malformed figures.
QJsonObject quotes(const QList<std::tuple<QDate, QString, QJsonValue, QString>>& entries)
{
    QJsonObject rates;
    for (const auto& [date, id, nominal, value] : entries) {
        QJsonObject day = rates.value(RatesFixture::day(date)).toObject();
        day.insert(id, QJsonArray{nominal, value});
        // value() returned a copy of the day's object, so the extended copy has to be put back or
        // the new quote would be lost.
        rates.insert(RatesFixture::day(date), day);
    }
    return rates;
}

// One list record flattened for comparison. Equality compares the doubles exactly, so expected
// values must be figures that the calculation reproduces to the last bit, such as 90.0 + day.
struct Gathered
{
    QDate date;
    double charted;
    double reference;
    bool operator==(const Gathered&) const = default;
};

// The list keeps its records in the order of insertion, which depends on where each rate came
// from. Sorting by date lets tests state their expectations without knowing that order; dates are
// unique in a list, so the result is unambiguous.
QList<Gathered> contents(const TCursList& list)
{
    QList<Gathered> result;
    for (qsizetype i = 0; i < list.Count(); ++i)
        result.append({list.Items(i).RateDate, list.Items(i).Rate[0], list.Items(i).Rate[1]});
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    return result;
}

} // namespace

QT_BEGIN_NAMESPACE
namespace QTest {
// Lets a failed QCOMPARE print the differing record, for example "2024-03-05 85/1". The
// specialization must come before the first comparison that uses it, and the text must be
// allocated with qstrdup because Qt Test releases it with delete[].
template <> char* toString(const Gathered& value)
{
    return qstrdup(QStringLiteral("%1 %2/%3")
                       .arg(value.date.toString(Qt::ISODate))
                       .arg(value.charted)
                       .arg(value.reference)
                       .toUtf8());
}
} // namespace QTest
QT_END_NAMESPACE

class TestRateHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cursListKeepsOneRecordPerDate();
    void periodChecks_data();
    void periodChecks();
    void archivedPeriodMakesNoRequest();
    void oneMissingDayAsksGetCurs();
    void missingDaysAtBothEndsMakeOneRequest();
    void periodRequestRecords();
    void periodRequestSkipsWhatIsNotARate();
    void monthlyCurrencyUsesQuotationDates();
    void failedDownloadLeavesDaysEmpty();
    void closedArchiveStillCharts();
    void cancelledCredentialsEndTheGathering();
    void badRecordDateEndsTheGatheringWithoutLeftovers();
    void chartPointsSkipDaysWithoutBothRates();

private:
    std::unique_ptr<RatesFixture> m_fixture;
    // Declared after the fixture whose lookup and client it is constructed with, so it is also
    // destroyed first.
    std::unique_ptr<RateHistory> m_history;
    TCursList m_list;
};

// Code that default-constructs a QLocale now follows Russian conventions, whatever the settings of
// the machine running the tests.
void TestRateHistory::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestRateHistory::init()
{
    m_fixture = std::make_unique<RatesFixture>();
    // A failure here returns before m_history is created; Qt Test then leaves out the test
    // function, so no test body meets a null history.
    QVERIFY(m_fixture->archive.isOpen());
    m_history = std::make_unique<RateHistory>(m_fixture->lookup, m_fixture->client);
    // The list is a plain member that outlives each test function, unlike the fixture, so it has
    // to be emptied by hand.
    m_list.Clear();
}

void TestRateHistory::cleanup()
{
    m_history.reset();
    m_fixture.reset();
}

void TestRateHistory::cursListKeepsOneRecordPerDate()
{
    TCursList list;
    list.Add(0, march(2), 90.5);
    list.Add(1, march(1), 98.0);
    list.Add(1, march(2), 99.5);
    list.Add(0, march(2), 91.0); // a later rate for the same slot wins
    QCOMPARE(list.Count(), 2);
    // Positions follow the first insertion of a date, not the calendar: 2 March was added first
    // and stays at 0.
    QCOMPARE(list.IndexOf(march(2)), 0);
    QCOMPARE(list.IndexOf(march(1)), 1);
    QCOMPARE(list.IndexOf(march(3)), -1);
    QCOMPARE(list.Items(0).Rate[0], 91.0);
    QCOMPARE(list.Items(0).Rate[1], 99.5);
    // The slot that was never filled reads 0, the value the charting code takes as a missing rate.
    QCOMPARE(list.Items(1).Rate[0], 0.0);
    list.Clear();
    QCOMPARE(list.Count(), 0);
    // Only slots 0 and 1 exist; any other number must throw rather than write past the record.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Add(2, march(1), 1.0));
}

void TestRateHistory::periodChecks_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    // The enum travels as int, so it needs no metatype registration or toString of its own.
    QTest::addColumn<int>("problem");
    using P = RateHistory::PeriodProblem;
    QTest::newRow("no start") << QDate() << march(5) << int(P::NoStartDate);
    // With both dates invalid the start is reported, so the order of the checks matters.
    QTest::newRow("neither date") << QDate() << QDate() << int(P::NoStartDate);
    QTest::newRow("no end") << march(5) << QDate() << int(P::NoEndDate);
    // A reversed period is blamed on the end date, not given a problem of its own.
    QTest::newRow("end before start") << QDate(2026, 1, 10) << QDate(2026, 1, 9) << int(P::NoEndDate);
    QTest::newRow("one day") << march(5) << march(5) << int(P::None);
    QTest::newRow("across a year") << QDate(2023, 12, 30) << QDate(2024, 1, 2) << int(P::None);
}

void TestRateHistory::periodChecks()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, problem);
    QCOMPARE(int(RateHistory::checkPeriod(start, end)), problem);
}

void TestRateHistory::archivedPeriodMakesNoRequest()
{
    // The service offers 1 for 3 March while the archive holds 93, so a needless download would
    // show up in the rates as well as in the request list.
    QVERIFY(m_fixture->startService(quotes({{march(3), "R01235", "1", "1,0000"}})));
    QList<Gathered> expected;
    for (int day = 1; day <= 5; ++day) {
        m_fixture->store(usd, march(day), 90.0 + day);
        m_fixture->store(eur, march(day), 100.0 + day);
        expected.append({march(day), 90.0 + day, 100.0 + day});
    }
    QVERIFY(m_history->gather(usd, eur, march(1), march(5), m_list).isOk());
    QCOMPARE(contents(m_list), expected);
    QCOMPARE(m_fixture->requests(), QStringList());
    QVERIFY(m_history->missingDays().isEmpty());

    // The rouble as reference: rate 1 on every day, still without a request.
    QVERIFY(m_history->gather(usd, rouble, march(1), march(5), m_list).isOk());
    // The same list is gathered into again: slot 1 held 101 to 105 after the first call and must
    // now hold 1, still with five records.
    QCOMPARE(m_list.Count(), 5);
    for (qsizetype i = 0; i < m_list.Count(); ++i)
        QCOMPARE(m_list.Items(i).Rate[1], 1.0);
    QCOMPARE(m_fixture->requests(), QStringList());
}

void TestRateHistory::oneMissingDayAsksGetCurs()
{
    QVERIFY(m_fixture->startService(quotes({{march(3), "R01235", "1", "92,5000"}})));
    for (int day : {1, 2, 4, 5})
        m_fixture->store(usd, march(day), 90.0 + day);
    // Created after the seeding and before the gathering, so it counts only what the gathering
    // itself stores.
    QSignalSpy stored(&m_fixture->lookup, &RateLookup::rateStored);

    QVERIFY(m_history->gather(usd, rouble, march(1), march(5), m_list).isOk());

    // GetCurs online for that day: a dynamic request naming the day twice, nothing else.
    QCOMPARE(m_fixture->requests(), QStringList{ServicePaths::dynamic(march(3), march(3), "R01235")});
    QCOMPARE(m_list.Count(), 5);
    QCOMPARE(m_list.Items(m_list.IndexOf(march(3))).Rate[0], 92.5);
    QCOMPARE(m_fixture->records(usd).size(), 5);
    QCOMPARE(stored.count(), 1);
    QCOMPARE(stored.first().first().value<CatalogueIndex>(), usd);
}

void TestRateHistory::missingDaysAtBothEndsMakeOneRequest()
{
    // The service knows every day, with other values than the archive has for the middle ones.
    QList<std::tuple<QDate, QString, QJsonValue, QString>> service;
    // The service quotes 81 to 85 and the archive 92 to 94, so each charted value tells which
    // source it came from.
    for (int day = 1; day <= 5; ++day)
        service.append({march(day), "R01235", "1", QStringLiteral("%1,0000").arg(80 + day)});
    QVERIFY(m_fixture->startService(quotes(service)));
    for (int day : {2, 3, 4})
        m_fixture->store(usd, march(day), 90.0 + day);
    QSignalSpy stored(&m_fixture->lookup, &RateLookup::rateStored);

    QVERIFY(m_history->gather(usd, rouble, march(1), march(5), m_list).isOk());

    QCOMPARE(m_fixture->requests(), QStringList{ServicePaths::dynamic(march(1), march(5), "R01235")});
    QCOMPARE(m_history->missingDays(), QList<QDate>()); // the rouble's pass misses nothing
    const QList<Gathered> expected{
        {march(1), 81, 1}, {march(2), 92, 1}, {march(3), 93, 1}, {march(4), 94, 1}, {march(5), 85, 1}};
    QCOMPARE(contents(m_list), expected);
    // The archive gained the two ends and kept its own values between them.
    const QList<std::pair<QDate, double>> archived{
        {march(1), 81}, {march(2), 92}, {march(3), 93}, {march(4), 94}, {march(5), 85}};
    QCOMPARE(m_fixture->records(usd), archived);
    // The request covers five days, but only the two that were missing are stored and announced.
    QCOMPARE(stored.count(), 2);
}

void TestRateHistory::periodRequestRecords()
{
    // A record without a nominal counts one unit; one that is not a number, or has a nominal of
    // 0, is skipped; a record for a day outside the missing days is archived but not charted.
    QVERIFY(m_fixture->startService(quotes({{march(1), "R01235", QJsonValue(), "25,5000"},
                                            {march(2), "R01235", "10", "300,0000"},
                                            {march(3), "R01235", "1", "н/д"},
                                            {march(4), "R01235", "0", "12,0000"},
                                            {march(6), "R01235", "1", "77,0000"}})));
    QVERIFY(m_history->gather(usd, rouble, march(1), march(4), m_list).isOk());
    QCOMPARE(m_fixture->requests(), QStringList{ServicePaths::dynamic(march(1), march(4), "R01235")});
    // The rate is value divided by nominal: 300 for 10 units gives 30. The two skipped days still
    // have records because the rouble's pass adds a 1 for every day of the period.
    const QList<Gathered> expected{
        {march(1), 25.5, 1}, {march(2), 30, 1}, {march(3), 0, 1}, {march(4), 0, 1}};
    QCOMPARE(contents(m_list), expected);
    const QList<std::pair<QDate, double>> archived{{march(1), 25.5}, {march(2), 30}};
    QCOMPARE(m_fixture->records(usd), archived);
}

void TestRateHistory::periodRequestSkipsWhatIsNotARate()
{
    // Only figures that make a rate are charted and archived; the walk goes on past the others.
    Clock::setToday(march(2));
    QVERIFY(m_fixture->startService(quotes({{march(1), "R01235", "1", "81,0000"},
                                            {march(2), "R01235", "1", "NaN"},
                                            {march(3), "R01235", "1", "inf"},
                                            {march(4), "R01235", "1", "1e5"},
                                            {march(5), "R01235", "1", "0,0000"},
                                            {march(6), "R01235", "-10", "830,0000"},
                                            {march(7), "R01235", "2147483647", "84,0000"},
                                            {march(8), "R01235", "1", "-85,0000"},
                                            {march(9), "R01235", "1", "89,0000"},
                                            {march(10), "R01235", "1", "90,0000"}})));
    QVERIFY(m_history->gather(usd, rouble, march(1), march(10), m_list).isOk());
    Clock::setToday(QDate());
    QCOMPARE(m_fixture->requests(),
             QStringList{ServicePaths::dynamic(march(1), march(10), QStringLiteral("R01235"))});
    QList<Gathered> expected;
    for (int day = 1; day <= 10; ++day)
        expected.append({march(day), day == 1 ? 81.0 : day == 9 ? 89.0 : 0.0, 1});
    QCOMPARE(contents(m_list), expected);
    // The tenth lies more than a week after "today".
    const QList<std::pair<QDate, double>> archived{{march(1), 81}, {march(9), 89}};
    QCOMPARE(m_fixture->records(usd), archived);
}

void TestRateHistory::monthlyCurrencyUsesQuotationDates()
{
    // The archive holds March's quotation under 28 February: every day of the period yields it
    // under that date, which lies before the period, so no day of the period has a point.
    m_fixture->store(jod, QDate(2024, 2, 28), 12.61);
    QVERIFY(m_history->gather(jod, rouble, march(5), march(7), m_list).isOk());
    // Four records for three days: the quotation sits under its own date with no reference rate,
    // and the rouble fills each day of the period with no charted rate.
    const QList<Gathered> expected{
        {QDate(2024, 2, 28), 12.61, 0}, {march(5), 0, 1}, {march(6), 0, 1}, {march(7), 0, 1}};
    QCOMPARE(contents(m_list), expected);
    QVERIFY(ChartData::points(m_list, march(5), march(7)).isEmpty());

    // Over the turn of the month the quotation dated inside the period is charted.
    QVERIFY(m_history->gather(jod, rouble, QDate(2024, 2, 28), march(1), m_list).isOk());
    const QList<ChartData::Point> points = ChartData::points(m_list, QDate(2024, 2, 28), march(1));
    QCOMPARE(points.size(), 1);
    QCOMPARE(points.first().date, QDate(2024, 2, 28));
    QCOMPARE(points.first().value, 12.61);
}

void TestRateHistory::failedDownloadLeavesDaysEmpty()
{
    QVERIFY(m_fixture->startService({}, QStringLiteral("status404")));
    m_fixture->store(usd, march(3), 93.0);
    // A failed download does not fail the gathering, and the second currency is still requested
    // after the first one failed.
    QVERIFY(m_history->gather(usd, eur, march(1), march(5), m_list).isOk());
    // The parentheses around the list are needed: braces do not protect commas from the
    // preprocessor, which would split the macro's arguments.
    QCOMPARE(m_fixture->requests(), (QStringList{ServicePaths::dynamic(march(1), march(5), "R01235"),
                                                 ServicePaths::dynamic(march(1), march(5), "R01239")}));
    // Days without either rate get no record at all, so only the archived 3 March remains.
    QCOMPARE(contents(m_list), (QList<Gathered>{{march(3), 93, 0}}));
    QCOMPARE(m_fixture->records(usd).size(), 1);
}

void TestRateHistory::closedArchiveStillCharts()
{
    QVERIFY(m_fixture->startService(
        quotes({{march(1), "R01235", "1", "91,0000"}, {march(2), "R01235", "1", "92,0000"}})));
    m_fixture->archive.close();
    QVERIFY(m_history->gather(usd, rouble, march(1), march(2), m_list).isOk());
    const QList<Gathered> expected{{march(1), 91, 1}, {march(2), 92, 1}};
    QCOMPARE(contents(m_list), expected);
    // Reopened only to read it: the downloaded rates were charted but must not have reached the
    // archive.
    QVERIFY(m_fixture->archive.open(m_fixture->dir.path()));
    QVERIFY(m_fixture->records(usd).isEmpty());
}

void TestRateHistory::cancelledCredentialsEndTheGathering()
{
    QVERIFY(m_fixture->startService({}, QStringLiteral("proxy")));
    const LookupResult gathered = m_history->gather(usd, rouble, march(1), march(3), m_list);
    // Unlike a failed download, which leaves the result ok, a cancelled one is passed on to the
    // caller with its message.
    QVERIFY(gathered.isCancelled());
    QCOMPARE(gathered.message(), QStringLiteral("Невозможно установить соединение."));
}

void TestRateHistory::badRecordDateEndsTheGatheringWithoutLeftovers()
{
    QVERIFY(m_fixture->startService({}, QStringLiteral("baddate")));
    const LookupResult gathered = m_history->gather(usd, rouble, march(1), march(3), m_list);
    // Neither ok nor cancelled is the third outcome, an error that ends the gathering.
    QVERIFY(!gathered.isOk() && !gathered.isCancelled());
    QCOMPARE(gathered.message(), QStringLiteral("«31.02.2007» не является правильной датой."));
    // The temporary file must be gone even though reading stopped at the bad record. The name is
    // appended directly, so the check relies on GetTempDir() ending with a separator.
    QVERIFY(!QFile::exists(GetTempDir() + QStringLiteral("TMP.txt")));
}

void TestRateHistory::chartPointsSkipDaysWithoutBothRates()
{
    TCursList list;
    list.Add(0, march(5), 90.0); // added out of order: points still come in date order
    list.Add(1, march(5), 100.0);
    list.Add(0, march(1), 45.0);
    list.Add(1, march(1), 50.0);
    list.Add(0, march(2), 91.0);  // no reference rate
    list.Add(1, march(3), 100.0); // no charted rate
    // Both rates are present here, so only the period's bounds can exclude this day.
    list.Add(0, march(9), 1.0);   // outside the period
    list.Add(1, march(9), 1.0);
    const QList<ChartData::Point> points = ChartData::points(list, march(1), march(5));
    QCOMPARE(points.size(), 2);
    QCOMPARE(points.at(0).date, march(1));
    // A point is the charted rate divided by the reference rate: 45 / 50 here and 90 / 100 on the
    // 5th. Both days are bounds of the period, which shows that the bounds are included.
    QCOMPARE(points.at(0).value, 0.9);
    QCOMPARE(points.at(1).date, march(5));
    QCOMPARE(points.at(1).value, 0.9);
    // The first argument already carries the quoted charted name; title() adds the reference name
    // in quotes after a slash, then the period.
    QCOMPARE(ChartData::title(QStringLiteral("Диаграмма \"Доллар США\""), QStringLiteral("Евро"),
                              QStringLiteral("01.03.2024"), QStringLiteral("05.03.2024")),
             QStringLiteral("Диаграмма \"Доллар США\"/\"Евро\" за период с 01.03.2024 по 05.03.2024"));
}

// Runs the tests under a QCoreApplication, which provides an event loop without needing a display.
// The moc include has to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRateHistory)
#include "tst_ratehistory.moc"
