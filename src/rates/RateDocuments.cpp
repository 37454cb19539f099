/*
 * Extracts rates and their dates from the service's XML documents. ReadDailyCurs() looks for one
 * currency in a daily document, while ReadDynamicCurs() and ReadDynamicRecords() share one walk
 * over dated records and differ in the callback that ends each record. The readers return the
 * value as text with its nominal; rateFromValue() later checks both and the date, and computes the
 * rate per unit.
 */
#include "rates/RateDocuments.h"

#include "archive/ArchiveTable.h"
#include "formats/xml/XmlScanner.h"
#include "system/clock/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <limits>

namespace {

bool nameIs(const XmlScanner& parser, QLatin1StringView name)
{
    return parser.curName().compare(name, Qt::CaseInsensitive) == 0;
}

// These bounds are applied in rateFromValue(), not while a document is read.
constexpr int MaxNominal = 1000000;
constexpr int DaysAheadOfToday = 7;

// The nominal as an integer, 1 when it is not one. A whole number too large for an int is still
// a number, and an absurd one: it stays out of range rather than counting one unit.
int nominalFromText(const QString& text)
{
    bool ok = false;
    const int nominal = text.toInt(&ok);
    if (ok)
        return nominal;
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    // Digits that overflow an int become an extreme value, which rateFromValue() refuses:
    // "99999999999" gives the largest int, well over MaxNominal. Falling through to 1 would pass
    // the value off as the price of one unit.
    if (wholeNumber.match(text).hasMatch())
        return text.startsWith(u'-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return 1;
}

// Digits with at most one decimal separator between digits, as the service writes its values.
bool isServiceNumber(const QString& text, const QString& localeSeparator)
{
    qsizetype separators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        const bool separator = c == u',' || c == u'.' || localeSeparator == c;
        // "93,2801" and "93" pass; ",5", "5," and "1.234,5" are refused.
        if (!separator || ++separators > 1 || i == 0 || i == text.size() - 1)
            return false;
    }
    return !text.isEmpty();
}

bool isQuotationDate(QDate date)
{
    // Both ends are included: if today is 10 March, 17 March is accepted and 18 March is not.
    return date >= firstServiceQuotation() && date <= Clock::today().addDays(DaysAheadOfToday);
}

QString valueWithLocaleSeparator(const QString& text)
{
    QString value = text;
    // A point in the text is left as it is. rateFromValue() accepts a comma, a point or the
    // locale's separator, so it can read the result under any of them.
    return value.replace(u',', QLocale().decimalPoint());
}

// Content of Nominal and Value, shared by both documents.
void takeRateContent(const XmlScanner& parser, DocumentRate& rate)
{
    if (nameIs(parser, QLatin1StringView("Nominal")))
        rate.nominal = nominalFromText(parser.curContent());
    else if (nameIs(parser, QLatin1StringView("Value")))
        rate.valueText = valueWithLocaleSeparator(parser.curContent());
}

// Walks the quotations of a dynamic document: `date` takes the date of each record as its start
// tag gives it, `rate` gathers the nominal and value, and at the end of each record
// `recordEnded` says whether the walk goes on. A record date that is not a date makes the
// document unusable: the walk stops there and says why.
QString walkDynamicDocument(const QString& fileName, QDate& date, DocumentRate& rate,
                            const std::function<bool()>& recordEnded)
{
    XmlScanner parser;
    parser.loadFromFile(fileName);
    while (parser.scan()) {
        switch (parser.curPartType()) {
        case XmlScanner::Part::StartTag:
            if (nameIs(parser, QLatin1StringView("Record"))) {
                const QString text = parser.attrValue(QStringLiteral("Date"));
                // A null attribute text leaves `date` with the value it had before this record.
                if (!text.isNull()) {
                    const std::optional<QDate> recordDate = serviceDateFromText(text);
                    if (!recordDate)
                        return QStringLiteral("«%1» не является правильной датой.").arg(text);
                    date = *recordDate;
                }
            }
            break;
        case XmlScanner::Part::EndTag:
            // The callback runs at the end of a Record element and not for other end tags. Its
            // false stops the walk with an empty string, which means no error.
            if (nameIs(parser, QLatin1StringView("Record")) && !recordEnded())
                return QString();
            break;
        case XmlScanner::Part::Content:
            takeRateContent(parser, rate);
            break;
        case XmlScanner::Part::EmptyTag:
            break;
        }
    }
    return QString();
}

} // namespace

std::optional<QDate> serviceDateFromText(const QString& text)
{
    bool dayOk = false, monthOk = false, yearOk = false;
    // Fields are taken by position: "15.03.2024" gives 15, 03 and 2024. The characters between
    // them are not compared with a point. Text that is too short yields an empty field, whose
    // conversion fails.
    const int day = text.mid(0, 2).toInt(&dayOk);
    const int month = text.mid(3, 2).toInt(&monthOk);
    const int year = text.mid(6, 4).toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk)
        return std::nullopt;
    const QDate date(year, month, day);
    // Catches numbers that form no calendar day, such as 31.02.2024.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDate firstServiceQuotation()
{
    return QDate(1992, 7, 1);
}

std::optional<double> rateFromValue(const QString& valueText, int nominal, QDate date)
{
    // The nominal is checked before it is used as a divisor, and the text before its separator is
    // rewritten below.
    if (nominal < 1 || nominal > MaxNominal || !isQuotationDate(date) ||
        !isServiceNumber(valueText, QLocale().decimalPoint()))
        return std::nullopt;
    QString number = valueText;
    for (QChar& c : number) {
        // After isServiceNumber() the one possible non-digit is the decimal separator, so
        // replacing it with a point gives the form the C locale reads.
        if (!c.isDigit())
            c = u'.';
    }
    bool ok = false;
    // The value is quoted for `nominal` units: "64,1234" for 100 gives 0.641234 per unit.
    const double rate = QLocale::c().toDouble(number, &ok) / nominal;
    // The range test is made on the rate per unit, after the division.
    if (!ok || !ArchiveTable::isRate(rate))
        return std::nullopt;
    return rate;
}

DocumentRate ReadDailyCurs(const QString& fileName, const QString& serviceId, QDate& date)
{
    DocumentRate rate;
    bool matched = false;
    XmlScanner parser;
    parser.loadFromFile(fileName);
    while (parser.scan()) {
        switch (parser.curPartType()) {
        case XmlScanner::Part::StartTag:
            // first() needs a non-empty list, so tags without attributes are passed over here.
            if (parser.curAttr().isEmpty())
                break;
            if (nameIs(parser, QLatin1StringView("Valute"))) {
                // Only the first attribute is looked at, both for the currency's ID and for the
                // document's Date.
                const XmlScanner::Attribute& first = parser.curAttr().first();
                if (first.name == QLatin1StringView("ID") && first.value == serviceId)
                    matched = true;
            } else if (nameIs(parser, QLatin1StringView("ValCurs"))) {
                const XmlScanner::Attribute& first = parser.curAttr().first();
                if (first.name == QLatin1StringView("Date")) {
                    const std::optional<QDate> documentDate = serviceDateFromText(first.value);
                    // With an unreadable document date the walk ends before any currency is
                    // matched, and the caller's `date` is untouched.
                    if (!documentDate)
                        return rate;
                    date = *documentDate;
                }
            }
            break;
        case XmlScanner::Part::EndTag:
            // The flag needs no reset, because the end of the matched element ends the reading. If
            // the currency is not found, the rate is returned with nothing filled in.
            if (matched && nameIs(parser, QLatin1StringView("Valute")))
                return rate;
            break;
        case XmlScanner::Part::Content:
            if (matched)
                takeRateContent(parser, rate);
            break;
        case XmlScanner::Part::EmptyTag:
            break;
        }
    }
    return rate;
}

DocumentRate ReadDynamicCurs(const QString& fileName, QDate& date)
{
    DocumentRate rate;
    // The walk writes into a copy, so a document with a bad date leaves the caller's `date`
    // unchanged.
    QDate recordDate = date;
    // The callback returns false at the first record's end, so later records are not read.
    const QString error = walkDynamicDocument(fileName, recordDate, rate, [] { return false; });
    if (!error.isEmpty())
        return DocumentRate{QString(), 1, error};
    date = recordDate;
    return rate;
}

QString ReadDynamicRecords(const QString& fileName,
                           const std::function<void(QDate date, const DocumentRate& rate)>& visit)
{
    QDate date;
    DocumentRate rate;
    // Records are handed over during the walk, so `visit` may already have run for earlier records
    // when a later bad date returns an error.
    return walkDynamicDocument(fileName, date, rate, [&] {
        // A record without a valid date or without a value is not handed over.
        if (date.isValid() && !rate.valueText.isEmpty()) {
            visit(date, rate);
            // Cleared after the visit, so that the next record cannot inherit this one's date,
            // nominal or value.
            date = QDate();
            rate = DocumentRate();
        }
        return true;
    });
}
