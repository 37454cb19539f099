/*
 * Checks that date fields of eight characters, year, month and day, agree with QDate in both
 * directions. The table-driven test sends one field through parsing, day number and formatting,
 * with a null QDate marking bytes that are no date. The other test sweeps a long run of days
 * through formatting and back to the day number.
 */
#include "formats/dbf/DbfValue.h"

#include <QTest>

class TestDbfValue : public QObject
{
    Q_OBJECT

private slots:
    void dateFields_data();
    void dateFields();
    void everyDayOfCenturiesReadsBackAsWritten();
};

void TestDbfValue::dateFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QDate>("date"); // null when the bytes are no date
    QTest::newRow("ordinary day") << QByteArray("20070306") << QDate(2007, 3, 6);
    QTest::newRow("leap day of a 400th year") << QByteArray("20000229") << QDate(2000, 2, 29);
    QTest::newRow("leap day of a fourth year") << QByteArray("20240229") << QDate(2024, 2, 29);
    QTest::newRow("no leap day in 1900") << QByteArray("19000229") << QDate();
    QTest::newRow("no leap day in 2023") << QByteArray("20230229") << QDate();
    QTest::newRow("first day of year 1") << QByteArray("00010101") << QDate(1, 1, 1);
    QTest::newRow("last day of year 9999") << QByteArray("99991231") << QDate(9999, 12, 31);
    QTest::newRow("year 0") << QByteArray("00000101") << QDate();
    QTest::newRow("month 13") << QByteArray("20071301") << QDate();
    QTest::newRow("day 0") << QByteArray("20070100") << QDate();
    QTest::newRow("April 31") << QByteArray("20070431") << QDate();
    QTest::newRow("blank") << QByteArray("        ") << QDate();
    QTest::newRow("blank inside") << QByteArray("2007 306") << QDate();
}

void TestDbfValue::dateFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QDate, date);
    QCOMPARE(DbfValue::parseDate(bytes.constData()), date);
    const std::optional<qint32> day = DbfValue::julianDay(bytes.constData());
    QCOMPARE(day.has_value(), date.isValid());
    if (day)
        QCOMPARE(qint64(*day), date.toJulianDay());
    // Eight characters and no terminating zero, so the length has to be given when the bytes are
    // compared.
    char written[8];
    DbfValue::formatDate(date, written);
    // An invalid date is written as eight spaces: 20070431 comes back blank, not as it was given.
    QCOMPARE(QByteArray(written, 8), date.isValid() ? bytes : QByteArray(8, ' '));
}

void TestDbfValue::everyDayOfCenturiesReadsBackAsWritten()
{
    // Passes 1600 and 2000, which have a leap day, and 1700, 1800 and 1900, which have none. QDate
    // counts in the Gregorian calendar throughout, so October 1582 has no gap.
    for (QDate date(1582, 1, 1); date <= QDate(2500, 12, 31); date = date.addDays(1)) {
        char written[8];
        DbfValue::formatDate(date, written);
        const std::optional<qint32> day = DbfValue::julianDay(written);
        if (!day || *day != date.toJulianDay())
            QFAIL(qPrintable(date.toString(Qt::ISODate)));
    }
}

QTEST_GUILESS_MAIN(TestDbfValue)
#include "tst_dbfvalue.moc"
