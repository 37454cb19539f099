/*
 * Checks FormatFloat and RoundHalfAway against tables of expected results. QtTest calls each slot
 * ending in _data once to build a table, then calls the slot of the same name without the suffix
 * once per row. FormatFloat is given only a pattern and a value, so patterns() passes it the
 * locale through QLocale's default. That default is shared by the whole process, which is why
 * cleanup() puts it back after each row.
 */
#include "formats/format/FormatFloat.h"

#include <QLocale>
#include <QTest>

class TestFormatFloat : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after every row, passed or failed, so a Russian or US default can't leak
    // into the next one.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void patterns_data();
    void patterns();
    void roundHalfAway_data();
    void roundHalfAway();
};

void TestFormatFloat::patterns_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString ru = QStringLiteral("ru_RU");
    const QString en = QStringLiteral("en_US");
    const QString nbsp = QStringLiteral("\u00a0"); // the Russian group separator
    // The comma asks for grouping, a 0 is a digit that is kept and a # one that is dropped when it
    // is a trailing zero: 1234.5 keeps two decimals, 34.5678 shows four. The full stop after the
    // unit is quoted, or it would be a second decimal point.
    const QString rate = QStringLiteral(",0.00###### р'.'");
    const QString change = QStringLiteral(",0.00######");
    const QString sum = QStringLiteral(",0.00##");
    const QString markup = QStringLiteral(",0.#### '%'");
    const QString archive = QStringLiteral("0.######## 'р.'");

    QTest::newRow("ru rate") << ru << rate << 34.5678 << QStringLiteral("34,5678 р.");
    QTest::newRow("ru rate grouped, two decimals kept") << ru << rate << 1234.5 << "1" + nbsp + "234,50 р.";
    QTest::newRow("ru rate eight decimals")
        << ru << rate << 1234567.12345678 << "1" + nbsp + "234" + nbsp + "567,12345678 р.";
    // Eight integer digits leave room for only seven of the eight decimals the pattern allows: the
    // result stops at fifteen significant digits.
    QTest::newRow("ru rate fifteen digits")
        << ru << rate << 12345678.123456789 << "12" + nbsp + "345" + nbsp + "678,1234568 р.";
    // The subtraction leaves binary noise far beyond the eighth decimal, which must not show up as
    // extra digits.
    QTest::newRow("ru rise from 28.5 to 28.6123")
        << ru << change << 28.6123 - 28.5 << QStringLiteral("0,1123");
    QTest::newRow("ru fall by 0.25") << ru << change << -0.25 << QStringLiteral("-0,25");
    QTest::newRow("ru sum 40") << ru << sum << 40.0 << QStringLiteral("40,00");
    QTest::newRow("ru sum rounded 26") << ru << sum << 26.0 << QStringLiteral("26,00");
    QTest::newRow("ru sum four decimals")
        << ru << sum << 1234567.891 << "1" + nbsp + "234" + nbsp + "567,891";
    QTest::newRow("ru sum zero") << ru << sum << 0.0 << QStringLiteral("0,00");
    QTest::newRow("ru markup") << ru << markup << 10.0 << QStringLiteral("10 %");
    QTest::newRow("ru markup negative") << ru << markup << -2.5 << QStringLiteral("-2,5 %");
    QTest::newRow("ru markup rounds half up") << ru << markup << 0.00005 << QStringLiteral("0,0001 %");
    QTest::newRow("ru archive rate") << ru << archive << 1234.5 << QStringLiteral("1234,5 р.");
    QTest::newRow("ru archive whole") << ru << archive << 30.0 << QStringLiteral("30 р.");
    QTest::newRow("ru archive eight decimals")
        << ru << archive << 0.123456785 << QStringLiteral("0,12345679 р.");
    // A pattern without any 0 or # comes out as it stands, with neither the number nor its sign.
    QTest::newRow("ru no placeholder")
        << ru << QStringLiteral("(не получен)") << 0.0 << QStringLiteral("(не получен)");
    QTest::newRow("ru no placeholder, value ignored")
        << ru << QStringLiteral("(неизвестно)") << -5.0 << QStringLiteral("(неизвестно)");
    QTest::newRow("ru fixed four") << ru << QStringLiteral("0.0000") << 2.5 << QStringLiteral("2,5000");
    // 2.675 is stored as a double slightly below itself, so rounding the binary value would give
    // 2,67.
    QTest::newRow("ru 2.675 rounds up") << ru << QStringLiteral("0.00") << 2.675 << QStringLiteral("2,68");
    QTest::newRow("ru half away, positive") << ru << QStringLiteral("0") << 25.5 << QStringLiteral("26");
    QTest::newRow("ru half away, negative") << ru << QStringLiteral("0") << -25.5 << QStringLiteral("-26");
    QTest::newRow("ru carry into integer")
        << ru << QStringLiteral("0.00") << 9.995 << QStringLiteral("10,00");
    // The value rounds to zero, and the minus sign has to go with it.
    QTest::newRow("ru no negative zero") << ru << QStringLiteral("0.00") << -0.001 << QStringLiteral("0,00");
    QTest::newRow("ru grouping mark anywhere")
        << ru << QStringLiteral("#,##0") << 1234567.0 << "1" + nbsp + "234" + nbsp + "567";
    // The digits are dealt out over the placeholders on both sides of the dash, which stays where
    // it is.
    QTest::newRow("ru digits between literals")
        << ru << QStringLiteral("00-00") << 1234.0 << QStringLiteral("12-34");
    QTest::newRow("ru quoted specials")
        << ru << QStringLiteral("'0#,.;'0 \"р.\"") << 7.0 << QStringLiteral("0#,.;7 р.");
    // The sections are for positive, negative and zero values. The negative one supplies its own
    // marking, here the brackets, so no minus sign is added.
    QTest::newRow("ru negative section")
        << ru << QStringLiteral("0.00;(0.00);'ноль'") << -5.0 << QStringLiteral("(5,00)");
    QTest::newRow("ru zero section") << ru << QStringLiteral("0.00;(0.00);'ноль'") << 0.0
                                     << QStringLiteral("ноль");
    // The section is picked by the rounded value: 0.001 becomes 0.00 at two decimals and so counts
    // as zero.
    QTest::newRow("ru zero section after rounding")
        << ru << QStringLiteral("0.00;(0.00);'ноль'") << 0.001 << QStringLiteral("ноль");
    // An empty negative section falls back to the first one, this time with a minus sign.
    QTest::newRow("ru empty negative section")
        << ru << QStringLiteral("0.00;;'ноль'") << -5.0 << QStringLiteral("-5,00");

    // The same patterns under another locale: the comma and the point in a pattern are only marks,
    // and the separators shown come from the locale.
    QTest::newRow("en rate") << en << rate << 1234.5 << QStringLiteral("1,234.50 р.");
    QTest::newRow("en change") << en << change << -0.25 << QStringLiteral("-0.25");
    QTest::newRow("en sum") << en << sum << 1234567.891 << QStringLiteral("1,234,567.891");
    QTest::newRow("en markup") << en << markup << 12.3456 << QStringLiteral("12.3456 %");
    QTest::newRow("en archive") << en << archive << 1234.5 << QStringLiteral("1234.5 р.");
    QTest::newRow("en no placeholder")
        << en << QStringLiteral("(не получен)") << 1.0 << QStringLiteral("(не получен)");
    QTest::newRow("en fixed four") << en << QStringLiteral("0.0000") << 0.00005 << QStringLiteral("0.0001");
}

void TestFormatFloat::patterns()
{
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    // This has to come before the call, as FormatFloat has no locale parameter.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FormatFloat(pattern, value), expected);
}

void TestFormatFloat::roundHalfAway_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");

    QTest::newRow("25.5 to 0") << 25.5 << 0 << 26.0;
    QTest::newRow("-25.5 to 0") << -25.5 << 0 << -26.0;
    QTest::newRow("2.675 to 2") << 2.675 << 2 << 2.68;
    QTest::newRow("40.12345 to 4") << 40.12345 << 4 << 40.1235;
    // At eight decimals the rest is 0.49 of a unit, so it is dropped.
    QTest::newRow("below half") << 1.0000000049 << 8 << 1.0;
    QTest::newRow("carry") << 0.99995 << 4 << 1.0;
}

void TestFormatFloat::roundHalfAway()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a relative difference of about 1e-12. Errors in the last bits pass,
    // while an unrounded 1.0000000049 would still differ from 1.0.
    QCOMPARE(RoundHalfAway(value, decimals), expected);
}

QTEST_APPLESS_MAIN(TestFormatFloat)
#include "tst_formatfloat.moc"
