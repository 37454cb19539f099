/*
 * Checks the text RateSeriesWriter makes of a rate series, in two ways. A short series is rendered
 * in three formats and compared with lines written out by hand. Long generated series are compared
 * with what Qt's own date, number and JSON functions give for the same values. That second
 * comparison passes its rates through archived() too, so it tests the spelling of numbers and
 * takes the rounding as given; the hand-written lines are what pins the rounding down.
 */
#include "chart/RateSeriesWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <limits>

using Format = RateSeriesWriter::Format;
using Quotation = RateSeriesWriter::Quotation;

namespace {

// A line as Qt's own date and number texts make it: the form every reader of these files has
// been given so far.
QByteArray qtLine(QDate date, const QString& code, double rate)
{
    // The rate is rounded first, because the writer's text is of the rounded rate. The shortest
    // form then prints just the digits that read back as the same double, so no zeros trail.
    const QString rateText =
        QLocale::c().toString(RateSeriesWriter::archived(rate), 'f', QLocale::FloatingPointShortest);
    return (date.toString(Qt::ISODate) + u',' + code + u',' + rateText + u'\n').toUtf8();
}

} // namespace

class TestRateSeriesWriter : public QObject
{
    Q_OBJECT

private slots:
    void eachFormatWritesItsLines_data();
    void eachFormatWritesItsLines();
    void linesAreQtsOwnTexts_data();
    void linesAreQtsOwnTexts();
};

void TestRateSeriesWriter::eachFormatWritesItsLines_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("csv") << int(Format::Csv)
                         << QByteArray("date,code,rate\n"
                                       "0001-01-01,USD,73.5803\n"
                                       "1901-01-01,USD,2.26183\n"
                                       "2021-05-20,USD,0.000000001\n"
                                       "2021-05-21,USD,0\n"
                                       "2021-05-22,USD,1234.123456789\n"
                                       "9999-12-31,USD,100\n");
    // The call passes USD alone, so the RUB in this format and the next comes from the writer
    // itself. Neither has a heading line as CSV has.
    QTest::newRow("ledger") << int(Format::Ledger)
                            << QByteArray("P 0001-01-01 USD 73.5803 RUB\n"
                                          "P 1901-01-01 USD 2.26183 RUB\n"
                                          "P 2021-05-20 USD 0.000000001 RUB\n"
                                          "P 2021-05-21 USD 0 RUB\n"
                                          "P 2021-05-22 USD 1234.123456789 RUB\n"
                                          "P 9999-12-31 USD 100 RUB\n");
    QTest::newRow("beancount") << int(Format::Beancount)
                               << QByteArray("0001-01-01 price USD 73.5803 RUB\n"
                                             "1901-01-01 price USD 2.26183 RUB\n"
                                             "2021-05-20 price USD 0.000000001 RUB\n"
                                             "2021-05-21 price USD 0 RUB\n"
                                             "2021-05-22 price USD 1234.123456789 RUB\n"
                                             "9999-12-31 price USD 100 RUB\n");
}

void TestRateSeriesWriter::eachFormatWritesItsLines()
{
    // The first and last dates a line can carry; a rate fetched as 22,6183 for ten units, the
    // archive's smallest step and what rounds below it, nine decimals, a whole number.
    QFETCH(int, format);
    QFETCH(QByteArray, expected);
    // 2.2618300000000002 must come out as 2.26183 and 0.0000000004, under half the smallest step,
    // as plain 0, while 0.000000001 must not turn into exponent form.
    const QList<Quotation> series{{QDate(1, 1, 1), 73.5803},
                                  {QDate(1901, 1, 1), 2.2618300000000002},
                                  {QDate(2021, 5, 20), 0.000000001},
                                  {QDate(2021, 5, 21), 0.0000000004},
                                  {QDate(2021, 5, 22), 1234.123456789},
                                  {QDate(9999, 12, 31), 100}};
    QCOMPARE(RateSeriesWriter::render(Format(format), QStringLiteral("USD"), series), expected);
}

void TestRateSeriesWriter::linesAreQtsOwnTexts_data()
{
    // Every day of the years a history covers and days of any year; rates of every width the
    // archive keeps, figures with more digits than it keeps, and what no rate is.
    QTest::addColumn<QList<Quotation>>("series");
    QRandomGenerator random(2027);
    QList<Quotation> days;
    for (QDate day(1901, 1, 1); day <= QDate(2026, 12, 31); day = day.addDays(1))
        days.append({day, 30 + double(random.bounded(100000000)) / 1000000});
    QTest::newRow("every day of 126 years") << days;
    QList<Quotation> anyDay;
    // bounded() leaves out its upper limit, so the offsets end at 3652057, which is 9999-12-30 and
    // still a four-digit year.
    for (int i = 0; i < 20000; ++i)
        anyDay.append({QDate(1, 1, 1).addDays(random.bounded(3652058)), 1});
    // Qt's ISO text is empty for an invalid date and for years outside 0 to 9999, so each of these
    // three expects a line that starts with its comma: ",EUR,1".
    anyDay.append({QDate(), 1});
    anyDay.append({QDate(10000, 1, 1), 1});
    anyDay.append({QDate(-1, 12, 31), 1});
    QTest::newRow("days of any year, and none") << anyDay;
    QList<Quotation> widths;
    for (int i = 0; i < 100000; ++i) {
        const int decimals = int(random.bounded(10));
        const double scale = std::pow(10.0, decimals);
        // A whole number below 10^12 is scaled down: with 9 decimals the rate stays below 1000,
        // with 0 it has up to 12 digits.
        widths.append({QDate(2021, 5, 20), double(random.bounded(quint64(1e12))) / scale});
    }
    QTest::newRow("rates of 0 to 9 decimals") << widths;
    QList<Quotation> figures;
    // Exponents from -40 to 79 spread the figures from far below the ninth decimal up to about
    // 6e23.
    for (int i = 0; i < 100000; ++i)
        figures.append(
            {QDate(2021, 5, 20), std::ldexp(random.generateDouble(), int(random.bounded(-40, 80)))});
    // 5e-10 and 4.999999999e-10 lie at and just under half the smallest step, where the rounding
    // turns.
    for (const double odd : {0.0, -0.0, -73.5803, 5e-10, 4.999999999e-10, 1e21, 1e300,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()})
        figures.append({QDate(2021, 5, 20), odd});
    QTest::newRow("figures of any size") << figures;
}

void TestRateSeriesWriter::linesAreQtsOwnTexts()
{
    QFETCH(QList<Quotation>, series);
    const QString code = QStringLiteral("EUR");
    const QByteArray rendered = RateSeriesWriter::render(Format::Csv, code, series);
    QByteArray expected = "date,code,rate\n";
    for (const Quotation& quotation : series)
        expected += qtLine(quotation.date, code, quotation.rate);
    if (rendered != expected) {
        // The first line that differs, for the failure's message.
        const QList<QByteArray> ours = rendered.split('\n'), theirs = expected.split('\n');
        for (qsizetype i = 0; i < qMin(ours.size(), theirs.size()); ++i)
            QCOMPARE(ours.at(i), theirs.at(i));
        // Reached only when the shared lines all agree; one text is then longer than the other,
        // and the counts differ.
        QCOMPARE(ours.size(), theirs.size());
    }
    // JSON is written by the same number and date texts: a sample of the lines is enough.
    QList<Quotation> sample;
    // The step of 97 also lands on index 100007 of the last series, the largest double.
    for (qsizetype i = 0; i < series.size(); i += 97)
        sample.append(series.at(i));
    QJsonArray rows;
    for (const Quotation& quotation : sample)
        rows.append(QJsonObject{{QStringLiteral("date"), quotation.date.toString(Qt::ISODate)},
                                {QStringLiteral("code"), code},
                                {QStringLiteral("rate"), RateSeriesWriter::archived(quotation.rate)}});
    QCOMPARE(RateSeriesWriter::render(Format::Json, code, sample),
             QJsonDocument(rows).toJson(QJsonDocument::Indented));
    for (qsizetype i = 0; i < series.size(); i += 997)
        QCOMPARE(RateSeriesWriter::rateText(series.at(i).rate),
                 QLocale::c().toString(RateSeriesWriter::archived(series.at(i).rate), 'f',
                                       QLocale::FloatingPointShortest));
}

// Nothing here needs a window, so the tests run on a core application without a display.
QTEST_GUILESS_MAIN(TestRateSeriesWriter)
#include "tst_rateserieswriter.moc"
