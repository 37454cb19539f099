/*
 * Turns a series of quotations into the bytes of a CSV, JSON or ledger price file. `formatNamed()`
 * picks the format from a user's word and `render()` writes the rows in the order given.
 */
#include "chart/RateSeriesWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

// Ignores letter case. For an unknown name it returns false and leaves `format` untouched.
bool RateSeriesWriter::formatNamed(const QString& name, Format& format)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("csv"))
        format = Format::Csv;
    else if (lower == QLatin1String("json"))
        format = Format::Json;
    else if (lower == QLatin1String("ledger"))
        format = Format::Ledger;
    else
        return false;
    return true;
}

QString RateSeriesWriter::rateText(double rate)
{
    // The C locale always writes a decimal point, and the shortest form has just enough digits to
    // read back as the same double: 0.1 gives "0.1".
    return QLocale::c().toString(rate, 'f', QLocale::FloatingPointShortest);
}

QByteArray RateSeriesWriter::render(Format format, const QString& code, const QList<Quotation>& series)
{
    const auto isoDate = [](QDate date) { return date.toString(Qt::ISODate); };
    QByteArray out;
    // An empty series still gives a header line in CSV and an empty array in JSON, but no bytes at
    // all in ledger form.
    switch (format) {
    case Format::Csv:
        out += "date,code,rate\n";
        for (const Quotation& quotation : series)
            out += (isoDate(quotation.date) + u',' + code + u',' + rateText(quotation.rate) + u'\n').toUtf8();
        break;
    case Format::Json: {
        QJsonArray rows;
        // The rate goes in as a JSON number, not as the text used by the other two formats.
        for (const Quotation& quotation : series)
            rows.append(QJsonObject{{QStringLiteral("date"), isoDate(quotation.date)},
                                    {QStringLiteral("code"), code},
                                    {QStringLiteral("rate"), quotation.rate}});
        out = QJsonDocument(rows).toJson(QJsonDocument::Indented);
        break;
    }
    case Format::Ledger:
        // The rouble is written as its letter code, which hledger and ledger take as a commodity.
        for (const Quotation& quotation : series)
            out += QStringLiteral("P %1 %2 %3 RUB\n")
                       .arg(isoDate(quotation.date), code, rateText(quotation.rate))
                       .toUtf8();
        break;
    }
    return out;
}
