#include "ArchiveFixture.h"
#include "Catalogue.h"
#include "Clock.h"
#include "RateLookup.h"
#include "RatePresentation.h"
#include "RatesFixture.h"
#include "RatesRefresh.h"
#include "ServicePaths.h"
#include "ServiceQuoting.h"
#include "ValutaSlots.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTest>

namespace {

const int usd = indexOfValutaId(840);
const int cny = indexOfValutaId(156); // monthly in 2007
const QDate wednesday(2023, 5, 24);
const QDate monday(2023, 5, 22);
const QDate march6(2007, 3, 6);

QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The first `count` currencies the service quotes daily on `date`, each under its own identifier.
QList<int> dailyCurrencies(QDate date, int count)
{
    QList<int> result;
    QSet<QString> ids;
    for (int index = 1; index < ValutaCount && result.size() < count; ++index) {
        const QString id = ServiceQuoting::serviceIdOn(index, date);
        if (valutaInfo(index).ServiceCode > 0 && !ServiceQuoting::monthlyOn(index, date) &&
            !ids.contains(id)) {
            ids.insert(id);
            result.append(index);
        }
    }
    return result;
}

// Quotations of the currencies on a date, a distinct rate for each.
QJsonObject quotations(const QList<int>& indexes, QDate date, QJsonObject rates = {})
{
    QJsonObject day_ = rates.value(day(date)).toObject();
    for (int i = 0; i < indexes.size(); ++i) {
        const QString value = QStringLiteral("%1,%2").arg(10 + i).arg(1234 + i);
        day_.insert(ServiceQuoting::serviceIdOn(indexes[i], date), QJsonArray{QStringLiteral("1"), value});
    }
    rates.insert(day(date), day_);
    return rates;
}

struct Outcome
{
    QMap<int, std::tuple<double, QString, QString, int>> shown;
    QMap<int, QList<std::pair<QDate, double>>> records;
    QStringList requests;
};

enum class Path
{
    PerCurrency,
    Round
};

using Archived = QList<std::pair<int, QDate>>;

} // namespace

class TestRatesRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void oneRequestOnQuotationDay();
    void roundGivesWhatEachCurrencyWould_data();
    void roundGivesWhatEachCurrencyWould();

private:
    Outcome refresh(Path path, const QJsonObject& rates, const QList<int>& watched, QDate date,
                    const Archived& archived = {});
};

void TestRatesRefresh::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestRatesRefresh::cleanup()
{
    Clock::setToday(QDate());
}

Outcome TestRatesRefresh::refresh(Path path, const QJsonObject& rates, const QList<int>& watched, QDate date,
                                  const Archived& archived)
{
    Outcome outcome;
    RatesFixture fixture;
    for (const auto& [index, when] : archived)
        fixture.store(index, when, 1.5);
    if (!fixture.startService(rates))
        return outcome;
    ValutaSlots valuta;
    for (int index = 0; index < ValutaCount; ++index)
        valuta[index].Visible = watched.contains(index);
    RatesRefresh refresh(fixture.lookup, valuta, [&](int index, const RatePresentation& shown) {
        outcome.shown.insert(index, {shown.value, shown.displayFormat, shown.hint, int(shown.colour)});
    });
    if (path == Path::Round) {
        refresh.RefreshRates(true, true, date);
    } else {
        for (const int index : watched)
            refresh.ShowCurs(index, true, true, date);
    }
    for (const int index : watched)
        outcome.records.insert(index, fixture.records(index));
    outcome.requests = fixture.requests();
    return outcome;
}

void TestRatesRefresh::oneRequestOnQuotationDay()
{
    Clock::setToday(wednesday);
    const QList<int> watched = dailyCurrencies(wednesday, 30);
    QCOMPARE(watched.size(), 30);
    const Outcome outcome = refresh(Path::Round, quotations(watched, wednesday), watched, wednesday);
    QCOMPARE(outcome.requests, QStringList{ServicePaths::daily(wednesday)});
    QCOMPARE(outcome.shown.size(), 30);
    for (int i = 0; i < watched.size(); ++i) {
        QCOMPARE(std::get<0>(outcome.shown[watched[i]]), 10 + i + (1234 + i) / 10000.0);
        QCOMPARE(outcome.records[watched[i]].size(), 1);
    }
}

void TestRatesRefresh::roundGivesWhatEachCurrencyWould_data()
{
    QTest::addColumn<QJsonObject>("rates");
    QTest::addColumn<QList<int>>("watched");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<Archived>("archived");

    const QList<int> five = dailyCurrencies(wednesday, 5);
    QTest::newRow("quotation day") << quotations(five, wednesday) << five << wednesday << wednesday
                                   << Archived{};
    QTest::newRow("no quotation on the day: the last one before it")
        << quotations(five, monday) << five << wednesday << wednesday << Archived{};
    QTest::newRow("some missing from the daily document, some archived, a previous quotation")
        << quotations(five.mid(2), wednesday, quotations(five, wednesday.addDays(-1))) << five << wednesday
        << wednesday << Archived{{five[2], wednesday}, {five[3], wednesday.addDays(-1)}};
    QJsonObject notARate = quotations(five, wednesday);
    QJsonObject wednesdayRates = notARate.value(day(wednesday)).toObject();
    wednesdayRates.insert(ServiceQuoting::serviceIdOn(five[1], wednesday),
                          QJsonArray{QStringLiteral("0"), QStringLiteral("26,5")});
    wednesdayRates.insert(ServiceQuoting::serviceIdOn(five[4], wednesday),
                          QJsonArray{QStringLiteral("1"), QStringLiteral("n/a")});
    notARate.insert(day(wednesday), wednesdayRates);
    QTest::newRow("figures that are not a rate") << notARate << five << wednesday << wednesday << Archived{};
    QTest::newRow("a monthly currency beside a daily one")
        << quotations({cny}, QDate(2007, 2, 28), quotations({usd}, march6)) << QList<int>{usd, cny} << march6
        << QDate(2007, 3, 10) << Archived{};
    QTest::newRow("tomorrow, not yet quoted")
        << quotations(five, wednesday) << five << wednesday.addDays(1) << wednesday << Archived{};
}

void TestRatesRefresh::roundGivesWhatEachCurrencyWould()
{
    QFETCH(QJsonObject, rates);
    QFETCH(QList<int>, watched);
    QFETCH(QDate, date);
    QFETCH(QDate, today);
    QFETCH(Archived, archived);
    Clock::setToday(today);

    const Outcome each = refresh(Path::PerCurrency, rates, watched, date, archived);
    const Outcome round = refresh(Path::Round, rates, watched, date, archived);
    QCOMPARE(round.shown.size(), watched.size());
    QCOMPARE(round.shown, each.shown);
    QCOMPARE(round.records, each.records);
    // No document twice, and never more requests than currency by currency.
    QCOMPARE(QSet<QString>(round.requests.begin(), round.requests.end()).size(), round.requests.size());
    QVERIFY(round.requests.size() <= each.requests.size());
}

QTEST_GUILESS_MAIN(TestRatesRefresh)
#include "tst_ratesrefresh.moc"
