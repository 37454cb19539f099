/*
 * Checks a refresh of currency rates end to end, against a local rates service and an archive held
 * by a fixture. Most of the work goes through refresh(), which seeds the archive, starts the
 * service, marks the watched currencies visible, runs RatesRefresh and returns an Outcome that can
 * be compared. The central test runs the same data along both paths and expects equal results.
 * Other tests check the status text built from the last refresh and the diagnosis of a saved
 * answer. The day is pinned through Clock before a refresh, because the expected outcome depends
 * on what counts as today.
 */
#include "ArchiveFixture.h"
#include "RatesFixture.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceQuoting.h"
#include "catalogue/ValutaSlots.h"
#include "rates/RateLookup.h"
#include "rates/RatePresentation.h"
#include "rates/RatesRefresh.h"
#include "rates/RefreshStatus.h"
#include "rates/ServiceAnswer.h"
#include "rates/ServicePaths.h"
#include "system/clock/Clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace {

// These constants are set during static initialisation, so the catalogue lookup has to work
// without an application object.
const CatalogueIndex usd = indexOfValutaId(840);
const CatalogueIndex cny = indexOfValutaId(156); // monthly in 2007
// Wednesday and Monday lie two days apart, so data for Monday alone leaves Tuesday empty too and a
// search backwards has to cross a day with nothing on it.
const QDate wednesday(2023, 5, 24);
const QDate monday(2023, 5, 22);
const QDate march6(2007, 3, 6);

// Builds the key under which a day's quotations are stored. Writing and looking up a day must both
// use it, or an edited day would land under another key.
QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The first `count` currencies the service quotes daily on `date`, each under its own identifier.
QList<CatalogueIndex> dailyCurrencies(QDate date, int count)
{
    // May come out shorter than `count` when too few currencies qualify, so a caller that relies
    // on the number has to check it.
    QList<CatalogueIndex> result;
    QSet<QString> ids;
    for (const CatalogueIndex index : foreignValutaIndices()) {
        if (result.size() >= count)
            break;
        // The identifier is asked for a date, so it has to be the same date the quotations are
        // later built for.
        const QString id = ServiceQuoting::serviceIdOn(index, date);
        // Currencies sharing an identifier would overwrite each other's entry in the day's JSON
        // object, so the first one wins and later ones are skipped.
        if (valutaInfo(index).ServiceCode > 0 && !ServiceQuoting::monthlyOn(index, date) &&
            !ids.contains(id)) {
            ids.insert(id);
            result.append(index);
        }
    }
    return result;
}

// Quotations of the currencies on a date, a distinct rate for each.
QJsonObject quotations(const QList<CatalogueIndex>& indexes, QDate date, QJsonObject rates = {})
{
    // Starts from what the day already holds, so a second call for the same date adds to it. A day
    // not present gives an empty object.
    QJsonObject day_ = rates.value(day(date)).toObject();
    for (int i = 0; i < indexes.size(); ++i) {
        // The rate follows the position in the list: index 0 gives "10,1234" and index 3 gives
        // "13,1237". Numbering restarts with every call, so a currency can get different rates on
        // different days.
        const QString value = QStringLiteral("%1,%2").arg(10 + i).arg(1234 + i);
        day_.insert(ServiceQuoting::serviceIdOn(indexes[i], date), QJsonArray{QStringLiteral("1"), value});
    }
    // value() returned a copy, so the changed day has to be put back. `rates` is a copy as well,
    // which leaves the caller's object as it was.
    rates.insert(day(date), day_);
    return rates;
}

// What a refresh left behind, in types that have operator==, so that two runs can be compared
// whole.
struct Outcome
{
    // The last presentation given for a currency: value, display format, hint and colour, the
    // colour as a plain int.
    QMap<CatalogueIndex, std::tuple<double, QString, QString, int>> shown;
    QMap<CatalogueIndex, QList<std::pair<QDate, double>>> records;
    QStringList requests;
};

// Whether the watched currencies are refreshed in a single round or by a separate call for each.
enum class Path
{
    PerCurrency,
    Round
};

using Archived = QList<std::pair<CatalogueIndex, QDate>>;

} // namespace

// QtTest calls the private slots by name: a `_data` slot fills the table for the slot it is named
// after, and cleanup() follows every row.
class TestRatesRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void oneRequestOnQuotationDay();
    void roundGivesWhatEachCurrencyWould_data();
    void roundGivesWhatEachCurrencyWould();
    void statusTellsWhy_data();
    void statusTellsWhy();
    void answerProblems_data();
    void answerProblems();

private:
    Outcome refresh(Path path, const QJsonObject& rates, const QList<CatalogueIndex>& watched, QDate date,
                    const Archived& archived = {});
};

void TestRatesRefresh::initTestCase()
{
    // Fixes the default locale, so numbers and dates formatted through QLocale() do not depend on
    // the machine running the test.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestRatesRefresh::cleanup()
{
    // Takes away the day a test has pinned, so it does not carry over into the next row.
    Clock::setToday(QDate());
}

Outcome TestRatesRefresh::refresh(Path path, const QJsonObject& rates, const QList<CatalogueIndex>& watched,
                                  QDate date, const Archived& archived)
{
    // The fixture is local to the call, so the two paths of a comparison do not share one and the
    // first run cannot feed the second.
    Outcome outcome;
    RatesFixture fixture;
    // Archived records get 1.5, while quotations() starts at 10,1234, so a rate taken from the
    // archive can be told from a downloaded one.
    for (const auto& [index, when] : archived)
        fixture.store(index, when, 1.5);
    // With no service the outcome stays empty, and the callers notice it by the number of
    // currencies shown.
    if (!fixture.startService(rates))
        return outcome;
    ValutaSlots valuta;
    // Sets the flag both ways for every slot, so the default visibility has no influence on the
    // test.
    for (const CatalogueIndex index : valuta.indices())
        valuta[index].Visible = watched.contains(index);
    // The callback writes into `outcome` by reference. A currency shown twice keeps the later
    // presentation, because insert() replaces the earlier one.
    RatesRefresh refresh(fixture.lookup, valuta, [&](CatalogueIndex index, const RatePresentation& shown) {
        outcome.shown.insert(index, {shown.value, shown.displayFormat, shown.hint, int(shown.colour)});
    });
    // The returned result is dropped on both paths: the tests judge a refresh by what was shown,
    // stored and requested.
    if (path == Path::Round) {
        static_cast<void>(refresh.RefreshRates(true, true, date));
    } else {
        for (const CatalogueIndex index : watched)
            static_cast<void>(refresh.ShowCurs(index, true, true, date));
    }
    // Read after the refresh has ended, so the lists hold seeded records together with those the
    // refresh stored.
    for (const CatalogueIndex index : watched)
        outcome.records.insert(index, fixture.records(index));
    outcome.requests = fixture.requests();
    return outcome;
}

void TestRatesRefresh::oneRequestOnQuotationDay()
{
    // The pinned day and the requested date are the same, and every watched currency has a
    // quotation on it, so one daily document is enough.
    Clock::setToday(wednesday);
    const QList<CatalogueIndex> watched = dailyCurrencies(wednesday, 30);
    // Checked first, since the later counts and the loop rely on exactly 30 currencies.
    QCOMPARE(watched.size(), 30);
    const Outcome outcome = refresh(Path::Round, quotations(watched, wednesday), watched, wednesday);
    QCOMPARE(outcome.requests, QStringList{ServicePaths::daily(wednesday)});
    QCOMPARE(outcome.shown.size(), 30);
    for (int i = 0; i < watched.size(); ++i) {
        // Rebuilds the number behind the text in quotations(): for i = 3 it is 13 + 1237 / 10000 =
        // 13.1237. QCOMPARE allows doubles a tiny relative difference.
        QCOMPARE(std::get<0>(outcome.shown[watched[i]]), 10 + i + (1234 + i) / 10000.0);
        QCOMPARE(outcome.records[watched[i]].size(), 1);
    }
}

void TestRatesRefresh::roundGivesWhatEachCurrencyWould_data()
{
    QTest::addColumn<QJsonObject>("rates");
    QTest::addColumn<QList<CatalogueIndex>>("watched");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<Archived>("archived");

    // The rows index up to five[4], so the catalogue must offer five daily currencies on this
    // date.
    const QList<CatalogueIndex> five = dailyCurrencies(wednesday, 5);
    QTest::newRow("quotation day") << quotations(five, wednesday) << five << wednesday << wednesday
                                   << Archived{};
    QTest::newRow("no quotation on the day: the last one before it")
        << quotations(five, monday) << five << wednesday << wednesday << Archived{};
    // The first two currencies have a quotation on Tuesday alone. Numbering restarts after mid(2),
    // so five[2] is 12,1236 on Tuesday and 10,1234 on Wednesday, which shows the day a rate came
    // from. five[2] is archived for Wednesday itself, five[3] for the day before.
    QTest::newRow("some missing from the daily document, some archived, a previous quotation")
        << quotations(five.mid(2), wednesday, quotations(five, wednesday.addDays(-1))) << five << wednesday
        << wednesday << Archived{{five[2], wednesday}, {five[3], wednesday.addDays(-1)}};
    // Spoils two of five good entries, one by a zero in the first element and one by text in place
    // of the figure. The other three must be unaffected by their neighbours.
    QJsonObject notARate = quotations(five, wednesday);
    QJsonObject wednesdayRates = notARate.value(day(wednesday)).toObject();
    wednesdayRates.insert(ServiceQuoting::serviceIdOn(five[1], wednesday),
                          QJsonArray{QStringLiteral("0"), QStringLiteral("26,5")});
    wednesdayRates.insert(ServiceQuoting::serviceIdOn(five[4], wednesday),
                          QJsonArray{QStringLiteral("1"), QStringLiteral("n/a")});
    // The day was edited as a copy, so it has to replace the original entry.
    notARate.insert(day(wednesday), wednesdayRates);
    QTest::newRow("figures that are not a rate") << notARate << five << wednesday << wednesday << Archived{};
    // The daily currency is quoted on the requested 6 March, the monthly one on 28 February, so
    // the refresh has to handle two different quotation dates. Both rates are 10,1234, as each
    // list has one element.
    QTest::newRow("a monthly currency beside a daily one")
        << quotations({cny}, QDate(2007, 2, 28), quotations({usd}, march6)) << QList<CatalogueIndex>{usd, cny}
        << march6 << QDate(2007, 3, 10) << Archived{};
    // Asks for the day after the pinned one, with quotations existing for the pinned day alone.
    QTest::newRow("tomorrow, not yet quoted")
        << quotations(five, wednesday) << five << wednesday.addDays(1) << wednesday << Archived{};
}

void TestRatesRefresh::roundGivesWhatEachCurrencyWould()
{
    QFETCH(QJsonObject, rates);
    QFETCH(QList<CatalogueIndex>, watched);
    QFETCH(QDate, date);
    QFETCH(QDate, today);
    QFETCH(Archived, archived);
    // Must precede both runs, so that they see the same today.
    Clock::setToday(today);

    const Outcome each = refresh(Path::PerCurrency, rates, watched, date, archived);
    const Outcome round = refresh(Path::Round, rates, watched, date, archived);
    // Comparing with the watched list first keeps two empty outcomes from passing as equal.
    QCOMPARE(round.shown.size(), watched.size());
    QCOMPARE(round.shown, each.shown);
    QCOMPARE(round.records, each.records);
    // No document twice, and never more requests than currency by currency.
    QCOMPARE(QSet<QString>(round.requests.begin(), round.requests.end()).size(), round.requests.size());
    QVERIFY(round.requests.size() <= each.requests.size());
}

void TestRatesRefresh::statusTellsWhy_data()
{
    // Each row pairs a way for the service to behave with the whole status line expected from it.
    QTest::addColumn<QJsonObject>("rates");
    QTest::addColumn<QStringList>("service"); // its arguments; empty: nothing listens
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("proxyPassword"); // sent before the proxy asks; empty: none
    QTest::addColumn<QTime>("nextAttempt");
    QTest::addColumn<QString>("expected"); // %1: the service's address

    const QJsonObject onDay = quotations({usd}, wednesday);
    const QStringList normal{"--mode", "normal"};
    const QString notObtained = QStringLiteral("Курсы на 24.05.2023 не получены: ");
    // The user name has non-Latin letters and the password a colon, so the row also covers their
    // encoding on the way to the proxy.
    const QStringList proxy{"--mode", "proxy", "--proxy-user", "Иван", "--proxy-password", "pa:ss"};
    QTest::newRow("quotation day") << onDay << normal << true << QString() << QTime()
                                   << "Курсы ЦБ РФ на 24.05.2023";
    // A next attempt is passed here but missing from the expected text: a refresh that found an
    // earlier quotation does not announce one. The unconnected row below does.
    QTest::newRow("last quotation before the day")
        << quotations({usd}, monday) << normal << true << QString() << QTime(13, 5)
        << "Курсы ЦБ РФ на 22.05.2023 — новых на 24.05.2023 нет";
    QTest::newRow("no connection") << onDay << QStringList() << true << QString() << QTime()
                                   << notObtained + "нет ответа от сервера 127.0.0.1:9: нет соединения";
    QTest::newRow("no connection, hourly update on")
        << onDay << QStringList() << true << QString() << QTime(13, 5)
        << notObtained + "нет ответа от сервера 127.0.0.1:9: нет соединения. Следующая попытка в 13:05";
    QTest::newRow("timed out") << onDay << QStringList{"--mode", "hang"} << true << QString() << QTime()
                               << notObtained + "сервер %1 не ответил за отведённое время";
    QTest::newRow("status 404") << onDay << QStringList{"--mode", "status404"} << true << QString() << QTime()
                                << notObtained + "сервер %1 ответил кодом 404";
    QTest::newRow("status 500") << onDay << QStringList{"--mode", "status500"} << true << QString() << QTime()
                                << notObtained + "сервер %1 ответил кодом 500";
    QTest::newRow("web page") << onDay << QStringList{"--mode", "html"} << true << QString() << QTime()
                              << notObtained +
                                     "вместо данных пришла веб-страница (проверка на робота или страница "
                                     "прокси-сервера)";
    QTest::newRow("error document") << onDay << QStringList{"--mode", "errordoc"} << true << QString()
                                    << QTime()
                                    << notObtained +
                                           "сервис ответил «Error in parameters»: он не принял запрос";
    QTest::newRow("cut short") << onDay << QStringList{"--mode", "truncated"} << true << QString() << QTime()
                               << notObtained + "ответ сервера %1 оборвался на полпути";
    QTest::newRow("proxy password not given")
        << onDay << proxy << true << QString() << QTime()
        << notObtained + "прокси-сервер требует пароль, его ввод отменён";
    QTest::newRow("proxy password refused")
        << onDay << proxy << true << "wrong" << QTime()
        << notObtained + "прокси-сервер не принял имя пользователя и пароль";
    // The service runs normally but has no quotations, so the reason is the missing rate and not
    // the connection.
    QTest::newRow("not quoted") << QJsonObject() << normal << true << QString() << QTime()
                                << notObtained + "в ответе сервиса их нет";
    // The service is up and has the rate, yet online is false, so the text must say that nothing
    // was requested.
    QTest::newRow("offline, not archived") << onDay << normal << false << QString() << QTime()
                                           << notObtained + "в архиве их нет, а сервис не запрашивался";
}

void TestRatesRefresh::statusTellsWhy()
{
    QFETCH(QJsonObject, rates);
    QFETCH(QStringList, service);
    QFETCH(bool, online);
    QFETCH(QString, proxyPassword);
    QFETCH(QTime, nextAttempt);
    QFETCH(QString, expected);
    Clock::setToday(wednesday);

    RatesFixture fixture;
    // The address expected when no service is started. Otherwise it is replaced by the port the
    // running service really got.
    QString address = QStringLiteral("127.0.0.1:9");
    if (!service.isEmpty()) {
        fixture.service = std::make_unique<RatesService>(rates, service);
        QVERIFY(fixture.service->isRunning());
        address = QStringLiteral("127.0.0.1:%1").arg(fixture.service->port());
        // contains() compares whole list elements, so this matches the mode "proxy" and not
        // options such as "--proxy-user".
        if (service.contains(QStringLiteral("proxy"))) {
            // The rates host is reached through the proxy only.
            qputenv("KOVRIDA_RATES_URL", "http://rates.invalid");
            qputenv("http_proxy", fixture.service->url().toLatin1());
        } else {
            fixture.service->publish();
        }
    }
    // The name is set along with a password or not at all, so a row without one starts with no
    // credentials.
    fixture.client.ProxyUser = proxyPassword.isEmpty() ? QString() : QStringLiteral("Иван");
    fixture.client.ProxyPassword = proxyPassword;
    // Short limits keep the row with a silent server from waiting for the client's defaults.
    HttpClient::Limits limits;
    limits.connect = std::chrono::seconds(1);
    limits.idle = std::chrono::seconds(1);
    fixture.client.setLimits(limits);
    ValutaSlots valuta;
    for (const CatalogueIndex index : valuta.indices())
        valuta[index].Visible = index == usd;
    // The presentation callback does nothing, because this test looks at the status text alone.
    RatesRefresh refresh(fixture.lookup, valuta, [](CatalogueIndex, const RatePresentation&) {});
    const LookupResult refreshed = refresh.RefreshRates(online, true, wednesday);
    // Only a cancelled dialog ends the refresh.
    if (!refreshed.isOk())
        QVERIFY(refreshed.isCancelled() && service.contains(QStringLiteral("proxy")));
    // Later rows must not be sent through this row's proxy.
    qunsetenv("http_proxy");
    // The address goes in for %1. A text without that marker comes back from arg() unchanged.
    QCOMPARE(refreshStatusText(refresh.lastRefresh(), nextAttempt), expected.arg(address));
}

void TestRatesRefresh::answerProblems_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("problem"); // its start; empty: the document is readable

    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
    QTest::newRow("daily document") << declaration + "<ValCurs Date=\"24.05.2023\" name=\"Foreign Currency "
                                                     "Market\"><Valute ID=\"R01235\"><Nominal>1</Nominal>"
                                                     "<Value>80,0</Value></Valute></ValCurs>"
                                    << QString();
    // A document with no records is still readable: it must not count as a problem.
    QTest::newRow("empty dynamic document") << declaration + "<ValCurs ID=\"R01235\"></ValCurs>" << QString();
    // The blank line before the doctype checks that a page is recognised even when it does not
    // start at the first byte.
    QTest::newRow("web page with a doctype")
        << QByteArray("\r\n<!DOCTYPE html><html><body>Подождите</body></html>")
        << "вместо данных пришла веб-страница";
    QTest::newRow("web page as XML") << QByteArray(
                                            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>")
                                     << "вместо данных пришла веб-страница";
    QTest::newRow("error document") << declaration + "<ValCurs>\r\n    Error in parameters\r\n</ValCurs>\r\n"
                                    << "сервис ответил «Error in parameters»";
    // Ends inside an attribute value, which must be reported as a cut and not as a breach of XML
    // rules.
    QTest::newRow("cut in the middle") << declaration + "<ValCurs Date=\"24.05.2023\"><Valute ID=\"R0"
                                       << "документ сервиса не читается: он оборван";
    // In the user's words, not the XML reader's English.
    QTest::newRow("tags crossed")
        << declaration + "<ValCurs Date=\"24.05.2023\"><Valute></ValCurs>"
        << "документ сервиса не читается: в строке 2, позиции 45 он не по правилам XML";
    QTest::newRow("not XML") << QByteArray("Курсы: 80,0") << "документ сервиса не читается: в нём нет данных";
    QTest::newRow("empty") << QByteArray() << "документ сервиса не читается: в нём нет данных";
}

void TestRatesRefresh::answerProblems()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("answer.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
    // Closing flushes the bytes to disk before serviceAnswerProblem() opens the file by name.
    file.close();
    const QString found = serviceAnswerProblem(file.fileName());
    // A readable document needs an exactly empty answer. For the others the start is compared, so
    // the rest of the message may vary.
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(problem), qPrintable(found));
}

// Runs on QCoreApplication: nothing here opens a window, so no display is needed.
QTEST_GUILESS_MAIN(TestRatesRefresh)
#include "tst_ratesrefresh.moc"
