/*
 * Follows a rate from a document on disk to a number for one unit: the readers take the value
 * text, nominal and date out of a daily or dynamic document, and rateFromValue() checks and
 * divides them. Made-up documents go through write() into a temporary file, because the readers
 * take a path; real ones come from the test data. ReadDailyCurs() and ReadDynamicCurs() also
 * change the date passed in, so the tests check what is left in it. init() resets the locale and
 * the clock before each test and data row, since some of them change the default locale.
 */
#include "TestPaths.h"
#include "rates/RateDocuments.h"
#include "system/clock/Clock.h"

#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace {

// The id without its leading R0, which dailyDocument() puts in front.
const QString dollar = QStringLiteral("1235");

// A daily document in the service's byte form around the given Valute elements.
QByteArray daily(const QString& date, const QString& valutes, const QString& root = QStringLiteral("ValCurs"))
{
    // The three texts are filled in by one arg() call, so a percent sign inside the Valute
    // elements is not taken for a placeholder. %1 is used twice to keep the opening and closing
    // root tags alike.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?><%1 Date=\"%2\" "
                                        "name=\"Foreign Currency Market\">%3</%1>")
                             .arg(root, date, valutes);
    // The bytes have to be in the encoding that the declaration above names, or the Cyrillic
    // currency name would not be read back.
    QStringEncoder encoder("windows-1251");
    return encoder(text);
}

// The number code, letter code and name stay those of the dollar whatever id is given, so a row
// with several elements passes only if the currency is looked up by its ID attribute. Nominal and
// value are text, which lets rows put in what is not a number.
QString valute(const QString& id, const QString& nominal, const QString& value)
{
    return QStringLiteral(
               "<Valute ID=\"%1\"><NumCode>840</NumCode><CharCode>USD</CharCode><Nominal>%2</Nominal>"
               "<Name>Доллар США</Name><Value>%3</Value></Valute>")
        .arg(id, nominal, value);
}

} // namespace

class TestRateDocuments : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void dailyDocument_data();
    void dailyDocument();
    void realDailyDocuments_data();
    void realDailyDocuments();
    void dynamicDocument_data();
    void dynamicDocument();
    void dynamicRecordWithBadDateIsAnError();
    void dynamicRecordsWalk();
    void serviceDateIgnoresLocaleOrder_data();
    void serviceDateIgnoresLocaleOrder();
    void rateFromValue_data();
    void rateFromValue();

private:
    QString write(const QByteArray& document);
    QTemporaryDir m_dir;
};

void TestRateDocuments::init()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // rateFromValue() accepts dates up to a week after today, so the day is fixed to make the
    // boundary rows hold at any time.
    Clock::setToday(QDate(2024, 3, 10));
}

void TestRateDocuments::cleanupTestCase()
{
    QLocale::setDefault(QLocale::c());
    Clock::setToday(QDate());
}

QString TestRateDocuments::write(const QByteArray& document)
{
    // Each call writes to the same path and replaces the document before it, so a document has to
    // be read before the next one is written.
    const QString path = m_dir.filePath(QStringLiteral("TMP.txt"));
    QFile file(path);
    // QVERIFY cannot be used here, as it returns without a value on failure and this method
    // returns a string. qFatal ends the run instead of letting a test read a partial document.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        qFatal("cannot write the test document");
    return path;
}

void TestRateDocuments::dailyDocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("nominal");
    QTest::addColumn<QDate>("expectedDate");

    // Has to equal the date that dailyDocument() starts from. Rows that expect it state that the
    // reader left the date untouched.
    const QDate asked(2007, 3, 10);
    const QString other = valute(QStringLiteral("R01239"), QStringLiteral("1"), QStringLiteral("34,5"));
    QTest::newRow("nominal 100") << daily("09.03.2007", valute("R01820", "100", "22,1234")) << "1820"
                                 << "22,1234" << 100 << QDate(2007, 3, 9);
    QTest::newRow("nominal not a number counts as 1") << daily("09.03.2007", valute("R01235", "один", "26,1"))
                                                      << dollar << "26,1" << 1 << QDate(2007, 3, 9);
    // The number is above 2147483647 and is held at that limit. If it wrapped round or fell back
    // to 1 it could pass for a real nominal; at the limit, rateFromValue() refuses it as above a
    // million.
    QTest::newRow("nominal beyond an int stays absurd")
        << daily("09.03.2007", valute("R01235", "99999999999", "26,1")) << dollar << "26,1"
        << std::numeric_limits<int>::max() << QDate(2007, 3, 9);
    QTest::newRow("negative nominal beyond an int")
        << daily("09.03.2007", valute("R01235", "-99999999999", "26,1")) << dollar << "26,1"
        << std::numeric_limits<int>::min() << QDate(2007, 3, 9);
    QTest::newRow("second of several") << daily("09.03.2007", other + valute("R01235", "1", "26,2")) << dollar
                                       << "26,2" << 1 << QDate(2007, 3, 9);
    // The root's date is taken before the currency is looked for, so it moves even when the result
    // is empty. An empty value with nominal 1 is what a failed lookup gives.
    QTest::newRow("currency missing, date still moved")
        << daily("09.03.2007", other) << dollar << "" << 1 << QDate(2007, 3, 9);
    // Element names are matched without regard to case. Each replacement changes the opening and
    // the closing tag together, so the document stays well formed.
    QTest::newRow("element names in another case")
        << daily("09.03.2007",
                 valute("R01235", "1", "26,3").replace("Valute", "VALUTE").replace("Value", "value"),
                 "valcurs")
        << dollar << "26,3" << 1 << QDate(2007, 3, 9);
    // Unlike element names, attribute names and ids have to match in case. The element is passed
    // over, while the root's date is still taken.
    QTest::newRow("attribute name in another case")
        << daily("09.03.2007", valute("R01235", "1", "26,4").replace("ID=", "Id=")) << dollar << "" << 1
        << QDate(2007, 3, 9);
    QTest::newRow("currency id in another case")
        << daily("09.03.2007", valute("r01235", "1", "26,4")) << dollar << "" << 1 << QDate(2007, 3, 9);
    // February has no 31st day. The scan stops at the root although the wanted currency follows,
    // so its value is not returned under the date asked for.
    QTest::newRow("root date not a date stops the scan")
        << daily("31.02.2007", valute("R01235", "1", "26,5")) << dollar << "" << 1 << asked;
    QTest::newRow("an HTML challenge page")
        << QByteArray("<html><body>Подождите</body></html>") << dollar << "" << 1 << asked;
    // The length is given because the first byte is zero: without it the array would end there and
    // be empty.
    QTest::newRow("not XML at all") << QByteArray("\x00\x01garbage", 9) << dollar << "" << 1 << asked;
}

void TestRateDocuments::dailyDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, code);
    QDate date(2007, 3, 10);
    const DocumentRate rate = ReadDailyCurs(write(document), "R0" + code, date);
    QFETCH(QString, value);
    QCOMPARE(rate.valueText, value);
    QFETCH(int, nominal);
    QCOMPARE(rate.nominal, nominal);
    QFETCH(QDate, expectedDate);
    QCOMPARE(date, expectedDate);
}

void TestRateDocuments::realDailyDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("serviceId");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("nominal");
    QTest::addColumn<QDate>("expectedDate");

    QTest::newRow("dollar 2002") << "daily-02.03.2002.xml"
                                 << "R01235"
                                 << "30,9436" << 1 << QDate(2002, 3, 2);
    // The value is for 1000 units and is returned as it stands, with the nominal beside it.
    // Dividing is left to rateFromValue().
    QTest::newRow("belarusian rouble per 1000") << "daily-02.03.2002.xml"
                                                << "R01090"
                                                << "18,4290" << 1000 << QDate(2002, 3, 2);
    QTest::newRow("euro 2023") << "daily-02.11.2023.xml"
                               << "R01239"
                               << "98,4365" << 1 << QDate(2023, 11, 2);
    // The id is compared as a whole. A match on its beginning would find R01020A, the id of the
    // next row, and return 54,8706.
    QTest::newRow("suffixed id is another currency") << "daily-02.11.2023.xml"
                                                     << "R01020"
                                                     << "" << 1 << QDate(2023, 11, 2);
    QTest::newRow("suffixed id") << "daily-02.11.2023.xml"
                                 << "R01020A"
                                 << "54,8706" << 1 << QDate(2023, 11, 2);
    // The date expected here is the one realDailyDocuments() starts from: an error document does
    // not move it.
    QTest::newRow("error in parameters") << "daily-error-in-parameters.xml"
                                         << "R01235"
                                         << "" << 1 << QDate(2020, 1, 1);
}

void TestRateDocuments::realDailyDocuments()
{
    QFETCH(QString, file);
    QFETCH(QString, serviceId);
    QDate date(2020, 1, 1);
    const DocumentRate rate = ReadDailyCurs(TestPaths::data(QStringLiteral("cbr/") + file), serviceId, date);
    QFETCH(QString, value);
    QCOMPARE(rate.valueText, value);
    QFETCH(int, nominal);
    QCOMPARE(rate.nominal, nominal);
    QFETCH(QDate, expectedDate);
    QCOMPARE(date, expectedDate);
}

void TestRateDocuments::dynamicDocument_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QDate>("expectedDate");

    // This reader takes no currency id and returns one record only, the first, together with its
    // date.
    QTest::newRow("several records: the first") << "dynamic-R01375-28.08.2021-02.09.2021.xml"
                                                << "11,4177" << QDate(2021, 8, 28);
    QTest::newRow("no records: date unchanged") << "dynamic-R01235-02.09.2018-03.09.2018-empty.xml"
                                                << "" << QDate(2018, 9, 2);
}

void TestRateDocuments::dynamicDocument()
{
    QFETCH(QString, file);
    QDate date(2018, 9, 2);
    const DocumentRate rate = ReadDynamicCurs(TestPaths::data(QStringLiteral("cbr/") + file), date);
    QFETCH(QString, value);
    QCOMPARE(rate.valueText, value);
    QCOMPARE(rate.nominal, 1);
    QFETCH(QDate, expectedDate);
    QCOMPARE(date, expectedDate);
}

void TestRateDocuments::dynamicRecordWithBadDateIsAnError()
{
    const QString path = write("<ValCurs><Record Date=\"32.01.2020\" Id=\"R01235\"><Nominal>1</Nominal>"
                               "<Value>1,5</Value></Record></ValCurs>");
    QDate date(2020, 1, 1);
    const DocumentRate rate = ReadDynamicCurs(path, date);
    // The faulty date is quoted in the error. The value of the same record is not handed out and
    // the caller's date stays, so a failed read leaves nothing half changed.
    QCOMPARE(rate.error, QStringLiteral("«32.01.2020» не является правильной датой."));
    QVERIFY(rate.valueText.isEmpty());
    QCOMPARE(date, QDate(2020, 1, 1));
}

void TestRateDocuments::dynamicRecordsWalk()
{
    // Every record is handed over, a record lacking a date or a value is not, and what it had
    // carries into the next record; a missing nominal counts one unit.
    const QString path =
        write("<ValCurs><Record Date=\"01.03.2024\"><Nominal>10</Nominal><Value>300,5</Value>"
              "</Record><Record><Nominal>100</Nominal><Value>7,25</Value></Record>"
              "<Record Date=\"03.03.2024\"></Record>"
              "<Record Date=\"04.03.2024\"><Value>91,75</Value></Record></ValCurs>");
    QList<std::tuple<QDate, QString, int>> visited;
    ReadDynamicRecords(path, [&visited](QDate date, const DocumentRate& rate) {
        visited.append({date, rate.valueText, rate.nominal});
    });
    // The first record is complete, and its date does not pass to the second, which is therefore
    // held back. The second's 7,25 and 100 wait until the third brings a date, and go out under
    // 03.03.2024. Once handed over they are dropped, so the fourth record, which has no nominal,
    // counts 1 and not 100.
    const QList<std::tuple<QDate, QString, int>> expected{{QDate(2024, 3, 1), QStringLiteral("300,5"), 10},
                                                          {QDate(2024, 3, 3), QStringLiteral("7,25"), 100},
                                                          {QDate(2024, 3, 4), QStringLiteral("91,75"), 1}};
    QCOMPARE(visited, expected);

    int count = 0;
    ReadDynamicRecords(TestPaths::data(QStringLiteral("cbr/dynamic-R01375-28.08.2021-02.09.2021.xml")),
                       [&count](QDate, const DocumentRate&) { ++count; });
    // The same file gives ReadDynamicCurs() only its first record; the walk hands over all four.
    QCOMPARE(count, 4);

    // This replaces the file behind path, which has been read by now. The second record has the
    // date in a short form that is refused.
    const QString bad = write("<ValCurs><Record Date=\"01.03.2024\"><Value>1,5</Value></Record>"
                              "<Record Date=\"1.3.24\"><Value>1,5</Value></Record></ValCurs>");
    count = 0;
    QCOMPARE(ReadDynamicRecords(bad, [&count](QDate, const DocumentRate&) { ++count; }),
             QStringLiteral("«1.3.24» не является правильной датой."));
    // The record before the fault has already been handed over when the error is returned, so a
    // caller may have acted on part of a document that ends in an error.
    QCOMPARE(count, 1);
}

void TestRateDocuments::serviceDateIgnoresLocaleOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("day first") << QLocale(QLocale::Russian, QLocale::Russia);
    // In this order 05.03.2007 would be the 3rd of May. The service's text is day first whatever
    // the locale, so the expected dates are the same for each row.
    QTest::newRow("month first") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("year first") << QLocale(QLocale::Swedish, QLocale::Sweden);
}

void TestRateDocuments::serviceDateIgnoresLocaleOrder()
{
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    QCOMPARE(serviceDateFromText(QStringLiteral("05.03.2007")), std::optional<QDate>(QDate(2007, 3, 5)));
    QCOMPARE(serviceDateFromText(QStringLiteral("05/03/2007")), std::optional<QDate>(QDate(2007, 3, 5)));
    // 2007 is not a leap year, so a date of the right form can still be refused. The form itself
    // needs two digits for day and month, and empty text gives no date.
    QVERIFY(!serviceDateFromText(QStringLiteral("29.02.2007")));
    QVERIFY(!serviceDateFromText(QStringLiteral("5.3.2007")));
    QVERIFY(!serviceDateFromText(QString()));

    // The null date is filled in by the reader from the root's attribute. If it stayed null, the
    // rate below would be refused.
    QDate date;
    const DocumentRate rate = ReadDailyCurs(write(daily("05.03.2007", valute("R01235", "1", "26,25"))),
                                            QStringLiteral("R01235"), date);
    QCOMPARE(date, QDate(2007, 3, 5));
    // The leading colons are needed because the test method of the same name hides the function.
    // The value is written with a comma and has to give 26.25 in the month-first locale too.
    QCOMPARE(::rateFromValue(rate.valueText, rate.nominal, date), std::optional<double>(26.25));
}

void TestRateDocuments::rateFromValue_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("nominal");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expectedRate");
    QTest::addColumn<QDate>("date");

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate day(2007, 3, 6);
    // The rate is for one unit: 22.1234 / 100 = 0.221234.
    QTest::newRow("russian") << russian << "22,1234" << 100 << true << 0.221234 << day;
    QTest::newRow("english") << english << "22.1234" << 100 << true << 0.221234 << day;
    QTest::newRow("not a number") << russian << "abc" << 1 << false << 0.0 << day;
    // A nominal of zero is refused before it can be divided by.
    QTest::newRow("nominal 0") << russian << "22,1" << 0 << false << 0.0 << day;
    QTest::newRow("empty") << russian << "" << 1 << false << 0.0 << day;

    // The value in the service's number form only.
    QTest::newRow("point in a comma locale") << russian << "26.5" << 1 << true << 26.5 << day;
    QTest::newRow("comma in a point locale") << english << "26,5" << 1 << true << 26.5 << day;
    QTest::newRow("whole number") << russian << "26" << 1 << true << 26.0 << day;
    // A rate has to be above zero, so a well-formed zero gives no rate.
    QTest::newRow("zero") << russian << "0,0000" << 1 << false << 0.0 << day;
    QTest::newRow("negative") << russian << "-26,5" << 1 << false << 0.0 << day;
    QTest::newRow("plus sign") << russian << "+26,5" << 1 << false << 0.0 << day;
    QTest::newRow("exponent") << russian << "1e5" << 1 << false << 0.0 << day;
    QTest::newRow("exponent after decimals") << english << "2.5E3" << 1 << false << 0.0 << day;
    QTest::newRow("NaN") << russian << "NaN" << 1 << false << 0.0 << day;
    QTest::newRow("inf") << english << "inf" << 1 << false << 0.0 << day;
    QTest::newRow("two separators") << russian << "1,234,5" << 1 << false << 0.0 << day;
    // One separator is allowed, comma or point, with digits on both sides. Grouped thousands are
    // refused rather than guessed at.
    QTest::newRow("group separator") << english << "1,234.5" << 1 << false << 0.0 << day;
    QTest::newRow("space inside") << russian << "1 234,5" << 1 << false << 0.0 << day;
    QTest::newRow("separator without decimals") << russian << "26," << 1 << false << 0.0 << day;
    QTest::newRow("separator without units") << russian << ",5" << 1 << false << 0.0 << day;
    // The form is right, but 400 digits exceed what a double can hold, about 1.8e308, and infinity
    // must not come out as a rate.
    QTest::newRow("beyond a double") << russian << QString(400, u'9') << 1 << false << 0.0 << day;

    // A nominal from 1 to the million the service has used.
    QTest::newRow("smallest rate of the largest nominal")
        << russian << "0,0001" << 1000000 << true << 1e-10 << day;
    // One above the limit; the row before it shows that a million itself is accepted.
    QTest::newRow("nominal above a million") << russian << "5960,0" << 1000001 << false << 0.0 << day;
    QTest::newRow("negative nominal") << russian << "26,5" << -1 << false << 0.0 << day;
    QTest::newRow("absurd nominal") << russian << "26,5" << 2147483647 << false << 0.0 << day;

    // A date from the first quotation to a week after today (10.03.2024 here).
    QTest::newRow("first quotation day") << russian << "125,26" << 1 << true << 125.26 << QDate(1992, 7, 1);
    QTest::newRow("day before the first quotation")
        << russian << "125,26" << 1 << false << 0.0 << QDate(1992, 6, 30);
    QTest::newRow("year 1021") << russian << "26,5" << 1 << false << 0.0 << QDate(1021, 3, 6);
    // The last day counts: 10.03.2024 plus seven days is accepted, and the next row is one day too
    // late.
    QTest::newRow("a week after today") << russian << "92,5" << 1 << true << 92.5 << QDate(2024, 3, 17);
    QTest::newRow("eight days after today") << russian << "92,5" << 1 << false << 0.0 << QDate(2024, 3, 18);
    QTest::newRow("no date") << russian << "92,5" << 1 << false << 0.0 << QDate();
}

void TestRateDocuments::rateFromValue()
{
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    QFETCH(QString, value);
    QFETCH(int, nominal);
    QFETCH(QDate, date);
    const std::optional<double> rate = ::rateFromValue(value, nominal, date);
    QFETCH(bool, ok);
    QCOMPARE(rate.has_value(), ok);
    QFETCH(double, expectedRate);
    // A missing rate that was expected has already failed above. Rows that expect none carry 0.0
    // as a filler that is not compared. QCOMPARE on doubles allows a small relative difference, so
    // results of a division can be compared, even one as small as 1e-10.
    if (rate)
        QCOMPARE(*rate, expectedRate);
}

QTEST_APPLESS_MAIN(TestRateDocuments)
#include "tst_ratedocuments.moc"
