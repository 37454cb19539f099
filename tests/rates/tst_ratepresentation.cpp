/*
 * Checks how a rate is turned into what the user sees: value, display format, colour and hint. The
 * rows of obtained_data() vary the quotation date, the date requested and the previous rate, and
 * obtained() compares all four parts for each; notObtained() covers the case without a rate. Today
 * is passed in as an argument, so no clock, archive or service is involved.
 */
#include "rates/ArchiveRates.h"
#include "rates/RatePresentation.h"

#include <QLocale>
#include <QTest>

using Colour = RatePresentation::Colour;

class TestRatePresentation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void obtained_data();
    void obtained();
    void notObtained();
};

void TestRatePresentation::initTestCase()
{
    // The hints expect a decimal comma and a no-break space between thousands.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestRatePresentation::obtained_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QDate>("quotationDate");
    QTest::addColumn<QDate>("requested");
    // An empty optional means that no previous rate is known.
    QTest::addColumn<std::optional<double>>("previous");
    QTest::addColumn<int>("colour");
    QTest::addColumn<QString>("hint");

    const QDate today(2007, 3, 15);
    const QDate tomorrow = today.addDays(1);
    // The change is the rate minus the previous one: 28.6123 - 28.5 = 0.1123. It shows at least
    // two decimals, so 0.5 becomes "+0,50", and more where needed.
    QTest::newRow("rise") << 28.6123 << today << today << std::optional<double>(28.5) << int(Colour::Rise)
                          << "Курс на 15.03.2007\rИзменение +0,1123";
    QTest::newRow("fall") << 28.25 << today << today << std::optional<double>(28.5) << int(Colour::Fall)
                          << "Курс на 15.03.2007\rИзменение -0,25";
    QTest::newRow("large rise grouped")
        << 2345.5 << today << today << std::optional<double>(1111.25) << int(Colour::Rise)
        << QStringLiteral("Курс на 15.03.2007\rИзменение +1\u00a0234,25");
    QTest::newRow("equal") << 28.5 << today << today << std::optional<double>(28.5) << int(Colour::WindowText)
                           << "Курс на 15.03.2007";
    QTest::newRow("previous missing") << 28.5 << today << today << std::optional<double>()
                                      << int(Colour::WindowText) << "Курс на 15.03.2007";
    // A stored 0 counts as no rate; taken literally it would show a rise of 28.50.
    QTest::newRow("previous stored as 0") << 28.5 << today << today << std::optional<double>(0.0)
                                          << int(Colour::WindowText) << "Курс на 15.03.2007";
    // Asked for tomorrow but quoted today: the stale colour wins over the rise from 20.0, and the
    // hint leaves the change out.
    QTest::newRow("tomorrow not yet quoted") << 28.5 << today << tomorrow << std::optional<double>(20.0)
                                             << int(Colour::Stale) << "Курс на 15.03.2007";
    QTest::newRow("tomorrow quoted") << 28.5 << tomorrow << tomorrow << std::optional<double>(28.0)
                                     << int(Colour::Rise) << "Курс на 16.03.2007\rИзменение +0,50";
    // The quotation of 12.03 is older than the requested 13.03, yet not stale, because the day
    // requested is not after today.
    QTest::newRow("past date quoted earlier")
        << 28.5 << today.addDays(-3) << today.addDays(-2) << std::optional<double>(28.0) << int(Colour::Rise)
        << "Курс на 12.03.2007\rИзменение +0,50";
}

void TestRatePresentation::obtained()
{
    QFETCH(double, rate);
    QFETCH(QDate, quotationDate);
    QFETCH(QDate, requested);
    QFETCH(std::optional<double>, previous);
    QFETCH(int, colour);
    QFETCH(QString, hint);
    const RatePresentation presentation =
        RatePresentation::obtained(rate, quotationDate, requested, QDate(2007, 3, 15), previous);
    QCOMPARE(presentation.value, rate);
    // The format is the same for every row, whatever the size of the rate.
    QCOMPARE(presentation.displayFormat, QStringLiteral(",0.00###### р'.'"));
    QCOMPARE(int(presentation.colour), colour);
    QCOMPARE(presentation.hint, hint);
}

void TestRatePresentation::notObtained()
{
    const RatePresentation presentation = RatePresentation::notObtained();
    QCOMPARE(presentation.value, 0.0);
    // The message takes the place of the number format, so the value of 0 beside it is not meant
    // as a rate.
    QCOMPARE(presentation.displayFormat, QStringLiteral("(не получен)"));
    QCOMPARE(presentation.colour, Colour::WindowText);
    QVERIFY(presentation.hint.isEmpty());
}

// Only plain values are computed, so no application object is created.
QTEST_APPLESS_MAIN(TestRatePresentation)
#include "tst_ratepresentation.moc"
