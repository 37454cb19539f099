#include "ArchiveFixture.h"
#include "RatesFixture.h"
#include "RefreshFindings.h"
#include "rates/RateAlerts.h"

#include <QLocale>
#include <QTest>

Q_DECLARE_METATYPE(RateAlert)

namespace {

const QDate today(2024, 3, 15);
const QDate yesterday = today.addDays(-1);
constexpr CatalogueIndex dollar(31);
constexpr CatalogueIndex euro(32);

} // namespace

// The user's rate rules over an archive holding yesterday's quotations: which quotation meets
// which rule, the words of the message, once per quotation and rule, and the settings text.
class TestRateAlerts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void message_data();
    void message();
    void oncePerQuotationAndRule();
    void settingsText();

private:
    RatesFixture m_rates;
};

void TestRateAlerts::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_rates.store(dollar, yesterday, 90.0);
    // A damaged record: no quotation to measure against.
    m_rates.storeRaw(euro, yesterday, 0.0);
}

void TestRateAlerts::message_data()
{
    QTest::addColumn<RateAlert>("rule");
    QTest::addColumn<RefreshedRate>("obtained");
    QTest::addColumn<QDate>("asked");
    QTest::addColumn<QString>("summary"); // empty when the rule is not met
    QTest::addColumn<QString>("body");

    const RefreshedRate rise{dollar, 92.5, today};
    const QString riseSummary = QStringLiteral("Доллар США: 92,50 р. на 15.03.2024");
    QTest::newRow("above, met") << RateAlert{dollar, RateAlert::Kind::Above, 92.0, {}} << rise << today
                                << riseSummary << QStringLiteral("Курс выше 92,00 р.");
    QTest::newRow("above, equal is not above")
        << RateAlert{dollar, RateAlert::Kind::Above, 92.5, {}} << rise << today << QString() << QString();
    QTest::newRow("below, met") << RateAlert{dollar, RateAlert::Kind::Below, 95.25, {}} << rise << today
                                << riseSummary << QStringLiteral("Курс ниже 95,25 р.");
    QTest::newRow("below, not met") << RateAlert{dollar, RateAlert::Kind::Below, 92.0, {}} << rise << today
                                    << QString() << QString();
    QTest::newRow("change over 2 %, met by 2,78 %")
        << RateAlert{dollar, RateAlert::Kind::ChangeOver, 2.0, {}} << rise << today << riseSummary
        << QStringLiteral("Курс изменение больше 2 %: +2,50");
    QTest::newRow("change over 3 %, not met")
        << RateAlert{dollar, RateAlert::Kind::ChangeOver, 3.0, {}} << rise << today << QString() << QString();
    QTest::newRow("change against a damaged previous record")
        << RateAlert{euro, RateAlert::Kind::ChangeOver, 1.0, {}} << RefreshedRate{euro, 99.0, today} << today
        << QString() << QString();
    QTest::newRow("another currency's rate")
        << RateAlert{euro, RateAlert::Kind::Above, 1.0, {}} << rise << today << QString() << QString();
    QTest::newRow("a past date asked is not news")
        << RateAlert{dollar, RateAlert::Kind::Above, 1.0, {}} << RefreshedRate{dollar, 90.0, yesterday}
        << yesterday << QString() << QString();
    QTest::newRow("tomorrow's rates are news")
        << RateAlert{dollar, RateAlert::Kind::Above, 92.0, {}}
        << RefreshedRate{dollar, 93.0, today.addDays(1)} << today.addDays(1)
        << QStringLiteral("Доллар США: 93,00 р. на 16.03.2024") << QStringLiteral("Курс выше 92,00 р.");
}

void TestRateAlerts::message()
{
    QFETCH(RateAlert, rule);
    QFETCH(RefreshedRate, obtained);
    QFETCH(QDate, asked);
    QFETCH(QString, summary);
    QFETCH(QString, body);

    RateAlerts alerts(m_rates.lookup.archiveRates());
    alerts.setRules({rule});
    const QList<RateAlerts::Message> messages = alerts.take(refreshFindings(true, asked, {obtained}), today);
    if (summary.isEmpty()) {
        QVERIFY(messages.isEmpty());
        return;
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].summary, summary);
    QCOMPARE(messages[0].body, body);
}

void TestRateAlerts::oncePerQuotationAndRule()
{
    RateAlerts alerts(m_rates.lookup.archiveRates());
    const RateAlert above{dollar, RateAlert::Kind::Above, 91.0, {}};
    const RateAlert change{dollar, RateAlert::Kind::ChangeOver, 1.0, {}};
    alerts.setRules({above, change});
    const RefreshSummary todays = refreshFindings(true, today, {{dollar, 92.5, today}});
    QCOMPARE(alerts.take(todays, today).size(), 2);
    // The same quotation again, as the hourly update and the button bring it: nothing.
    QCOMPARE(alerts.take(todays, today).size(), 0);

    // A rule added later is told of the quotation the others were told of; the others keep their
    // dates through the edit.
    const RateAlert below{dollar, RateAlert::Kind::Below, 93.0, {}};
    alerts.setRules({above, change, below});
    const QList<RateAlerts::Message> added = alerts.take(todays, today);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0].body, QStringLiteral("Курс ниже 93,00 р."));

    // The next quotation meets them again, and the dates told survive the settings text.
    RateAlerts restarted(m_rates.lookup.archiveRates());
    restarted.setText(alerts.toText());
    QCOMPARE(restarted.take(todays, today).size(), 0);
    // Today's quotation is in the archive, as the refresh that obtained it stored it: the next
    // one is measured against it.
    m_rates.store(dollar, today, 92.5);
    QCOMPARE(
        restarted.take(refreshFindings(true, today.addDays(1), {{dollar, 92.6, today.addDays(1)}}), today)
            .size(),
        2);
}

void TestRateAlerts::settingsText()
{
    RateAlerts alerts(m_rates.lookup.archiveRates());
    const QList<RateAlert> rules{{dollar, RateAlert::Kind::Above, 95.1234, today},
                                 {euro, RateAlert::Kind::ChangeOver, 0.5, {}}};
    alerts.setText(QStringLiteral("840,above,95.1234,2024-03-15;978,change,0.5,"));
    QCOMPARE(alerts.rules(), rules);
    QCOMPARE(alerts.toText(), QStringLiteral("840,above,95.1234,2024-03-15;978,change,0.5,"));

    // What cannot be read costs only its own entry: an unknown currency, kind or number, a
    // negative value, a short entry.
    alerts.setText(QStringLiteral("999,above,1,;840,over,1,;840,above,x,;840,below,-1,;840,above;"
                                  "840,above,95.1234,2024-03-15;978,change,0.5,"));
    QCOMPARE(alerts.rules(), rules);
}

QTEST_GUILESS_MAIN(TestRateAlerts)
#include "tst_ratealerts.moc"
