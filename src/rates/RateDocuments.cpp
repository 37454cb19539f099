#include "RateDocuments.h"

#include "XmlScanner.h"

#include <QLocale>

#include <stdexcept>

namespace {

bool nameIs(const XmlScanner& parser, QLatin1StringView name)
{
    return parser.curName().compare(name, Qt::CaseInsensitive) == 0;
}

int nominalFromText(const QString& text)
{
    bool ok = false;
    const int nominal = text.toInt(&ok);
    return ok ? nominal : 1;
}

QString valueWithLocaleSeparator(const QString& text)
{
    QString value = text;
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

// The date of a dynamic document's record; the document is unusable when it is not a date.
QDate recordDate(const QString& text)
{
    const std::optional<QDate> date = serviceDateFromText(text);
    if (!date)
        throw std::runtime_error(
            QStringLiteral("«%1» не является правильной датой.").arg(text).toStdString());
    return *date;
}

} // namespace

std::optional<QDate> serviceDateFromText(const QString& text)
{
    bool dayOk = false, monthOk = false, yearOk = false;
    const int day = text.mid(0, 2).toInt(&dayOk);
    const int month = text.mid(3, 2).toInt(&monthOk);
    const int year = text.mid(6, 4).toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<double> rateFromValue(const QString& valueText, int nominal)
{
    bool ok = false;
    const double value = QLocale().toDouble(valueText, &ok);
    if (!ok || nominal == 0)
        return std::nullopt;
    return value / nominal;
}

DocumentRate ReadDailyCurs(XmlScanner& parser, const QString& fileName, const QString& serviceId, QDate& date)
{
    DocumentRate rate;
    bool matched = false;
    parser.loadFromFile(fileName);
    while (parser.scan()) {
        switch (parser.curPartType()) {
        case XmlScanner::Part::StartTag:
            if (parser.curAttr().isEmpty())
                break;
            if (nameIs(parser, QLatin1StringView("Valute"))) {
                const XmlScanner::Attribute& first = parser.curAttr().first();
                if (first.name == QLatin1StringView("ID") && first.value == serviceId)
                    matched = true;
            } else if (nameIs(parser, QLatin1StringView("ValCurs"))) {
                const XmlScanner::Attribute& first = parser.curAttr().first();
                if (first.name == QLatin1StringView("Date")) {
                    const std::optional<QDate> documentDate = serviceDateFromText(first.value);
                    if (!documentDate)
                        return rate;
                    date = *documentDate;
                }
            }
            break;
        case XmlScanner::Part::EndTag:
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

DocumentRate ReadDynamicCurs(XmlScanner& parser, const QString& fileName, QDate& date)
{
    DocumentRate rate;
    parser.loadFromFile(fileName);
    while (parser.scan()) {
        switch (parser.curPartType()) {
        case XmlScanner::Part::StartTag:
            if (nameIs(parser, QLatin1StringView("Record"))) {
                const QString text = parser.attrValue(QStringLiteral("Date"));
                if (!text.isNull())
                    date = recordDate(text);
            }
            break;
        case XmlScanner::Part::EndTag:
            if (nameIs(parser, QLatin1StringView("Record")))
                return rate;
            break;
        case XmlScanner::Part::Content:
            takeRateContent(parser, rate);
            break;
        case XmlScanner::Part::EmptyTag:
            break;
        }
    }
    return rate;
}

void ReadDynamicRecords(XmlScanner& parser, const QString& fileName,
                        const std::function<void(QDate date, const DocumentRate& rate)>& visit)
{
    QDate date;
    DocumentRate rate;
    parser.loadFromFile(fileName);
    while (parser.scan()) {
        switch (parser.curPartType()) {
        case XmlScanner::Part::StartTag:
            if (nameIs(parser, QLatin1StringView("Record"))) {
                const QString text = parser.attrValue(QStringLiteral("Date"));
                if (!text.isNull())
                    date = recordDate(text);
            }
            break;
        case XmlScanner::Part::EndTag:
            if (nameIs(parser, QLatin1StringView("Record")) && date.isValid() && !rate.valueText.isEmpty()) {
                visit(date, rate);
                date = QDate();
                rate = DocumentRate();
            }
            break;
        case XmlScanner::Part::Content:
            takeRateContent(parser, rate);
            break;
        case XmlScanner::Part::EmptyTag:
            break;
        }
    }
}
