/*
 * Feeds made-up refresh results to NewRatesNotice and checks whether a message comes back and how
 * it reads. initTestCase() sets the locale and stores yesterday's rates once; the tests only read
 * that archive afterwards. Each test or data row builds its own notice over it, passes
 * refreshFindings() and a fixed today to take(), and gets an optional message. The notice
 * remembers the date last told, which decides whether the same findings count as news again.
 */
#include "RatesFixture.h"
#include "RefreshFindings.h"
#include "catalogue/ValutaSlots.h"
#include "rates/NewRatesNotice.h"

#include <QLocale>
#include <QTest>
#include <algorithm>

Q_DECLARE_METATYPE(RefreshedRate)

namespace {

// The day is handed to take() as an argument, so the results do not depend on when the test is
// run. The date in newsOfToday has to match it.
const QDate today(2024, 3, 15);
const QDate yesterday = today.addDays(-1);
constexpr CatalogueIndex pound(5);
constexpr CatalogueIndex dollar(31);
constexpr CatalogueIndex euro(32);
constexpr CatalogueIndex australianDollar(1); // never in the archive

const QString newsOfToday = QStringLiteral("Курсы ЦБ РФ на 15.03.2024");

} // namespace

// The notice of new rates over an archive that holds yesterday's quotations: when a refresh's
// findings are news, and the lines that tell them.
class TestNewRatesNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void take_data();
    void take();
    void followsBoardOrder();

private:
    RatesFixture m_rates;
};

void TestNewRatesNotice::initTestCase()
{
    // The expected texts need the decimal comma and grouped thousands of this locale, so it is set
    // before a message is made.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_rates.store(pound, yesterday, 50.0);
    m_rates.store(dollar, yesterday, 28.5);
    m_rates.store(euro, yesterday, 35.0);
}

void TestNewRatesNotice::take_data()
{
    QTest::addColumn<QDate>("lastDate");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QDate>("asked");
    QTest::addColumn<QList<RefreshedRate>>("obtained");
    QTest::addColumn<QString>("summary"); // empty when there is no message
    QTest::addColumn<QString>("body");

    // The change in brackets is measured from the stored rates: 28.6123 - 28.5 gives +0,1123 and
    // 34.75 - 35.0 gives -0,25. The pound stays at 50.0, so it has no brackets. At least two
    // decimals are shown, and four where the rate has them.
    const QList<RefreshedRate> todays{{pound, 50.0, today}, {dollar, 28.6123, today}, {euro, 34.75, today}};
    const QString todaysBody = QStringLiteral("Английский фунт 50,00\n"
                                              "Доллар США 28,6123 (+0,1123)\n"
                                              "Евро 34,75 (-0,25)");
    QTest::newRow("first message") << QDate() << true << today << todays << newsOfToday << todaysBody;
    QTest::newRow("later than the last told")
        << yesterday << true << today << todays << newsOfToday << todaysBody;
    QTest::newRow("date already told") << today << true << today << todays << QString() << QString();
    // A differing date is not enough: the quotation has to be later than the last one told.
    QTest::newRow("earlier than the last told")
        << today.addDays(3) << true << today << todays << QString() << QString();
    QTest::newRow("archive alone") << QDate() << false << today << todays << QString() << QString();
    QTest::newRow("past date asked") << QDate() << true << yesterday
                                     << QList<RefreshedRate>{{dollar, 28.5, yesterday}} << QString()
                                     << QString();
    QTest::newRow("nothing obtained")
        << QDate() << true << today << QList<RefreshedRate>() << QString() << QString();
    // The summary carries the date of the quotation, not the date asked for.
    QTest::newRow("tomorrow asked, today's quotation")
        << yesterday << true << today.addDays(1) << QList<RefreshedRate>{{dollar, 28.6123, today}}
        << newsOfToday << QStringLiteral("Доллар США 28,6123 (+0,1123)");
    // Only rates of the newest quotation date are listed, so the pound of yesterday is dropped
    // while the dollar stays.
    QTest::newRow("rates quoted earlier left out")
        << QDate() << true << today
        << QList<RefreshedRate>{{pound, 50.0, yesterday}, {dollar, 28.6123, today}} << newsOfToday
        << QStringLiteral("Доллар США 28,6123 (+0,1123)");
    // Without an earlier rate there is nothing to subtract from, so the line ends after the rate.
    QTest::newRow("no previous quotation, grouped thousands")
        << QDate() << true << today << QList<RefreshedRate>{{australianDollar, 1234.5, today}} << newsOfToday
        << QStringLiteral("Австралийский доллар 1 234,50");
}

void TestNewRatesNotice::take()
{
    QFETCH(QDate, lastDate);
    QFETCH(bool, online);
    QFETCH(QDate, asked);
    QFETCH(QList<RefreshedRate>, obtained);
    QFETCH(QString, summary);
    QFETCH(QString, body);

    ValutaSlots valuta;
    NewRatesNotice notice(m_rates.lookup.archiveRates(), valuta);
    notice.setLastDate(lastDate);
    const RefreshSummary refresh = refreshFindings(online, asked, obtained);
    const std::optional<NewRatesNotice::Message> message = notice.take(refresh, today);
    // An empty summary column means that no message is expected. Findings that are not news must
    // also leave the remembered date alone, or a later quotation could be taken for one already
    // told. The return keeps the empty optional from being read below.
    if (summary.isEmpty()) {
        QVERIFY(!message);
        QCOMPARE(notice.lastDate(), lastDate);
        return;
    }
    QVERIFY(message);
    QCOMPARE(message->summary, summary);
    // Thousands are grouped by the locale's separator, a no-break space in Russian.
    QCOMPARE(QString(message->body).replace(QChar::Nbsp, u' '), body);
    // Told once: the same findings again are no news.
    QCOMPARE(notice.lastDate(), refresh.quotationDate);
    QVERIFY(!notice.take(refresh, today));
}

void TestNewRatesNotice::followsBoardOrder()
{
    ValutaSlots valuta;
    // The euro moved to the top of the board, the pound to where the euro was (each currency
    // starts at the position of its catalogue index).
    valuta[euro].Order = 1;
    // Entry 1 gives its place to the euro and takes the pound's, which completes a rotation of
    // three, so no two currencies share a position.
    valuta[CatalogueIndex(1)].Order = quint8(pound.row());
    valuta[pound].Order = quint8(euro.row());
    NewRatesNotice notice(m_rates.lookup.archiveRates(), valuta);
    // The findings come as pound, dollar, euro and the message lists them the other way round, so
    // the order can only come from the board. Only the pound differs from yesterday, by 50.5 -
    // 50.0.
    const std::optional<NewRatesNotice::Message> message = notice.take(
        refreshFindings(true, today, {{pound, 50.5, today}, {dollar, 28.5, today}, {euro, 35.0, today}}),
        today);
    QVERIFY(message);
    QCOMPARE(message->body, QStringLiteral("Евро 35,00\nДоллар США 28,50\nАнглийский фунт 50,50 (+0,50)"));
}

QTEST_GUILESS_MAIN(TestNewRatesNotice)
#include "tst_newratesnotice.moc"
