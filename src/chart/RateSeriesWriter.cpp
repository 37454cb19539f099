#include "chart/RateSeriesWriter.h"

#include "archive/ArchiveTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace {

int archivedDecimals()
{
    for (const DbfField& field : ArchiveTable::fieldDefinitions()) {
        if (field.name == "CURS")
            return field.decimals;
    }
    return 0;
}

} // namespace

bool RateSeriesWriter::formatNamed(const QString& name, Format& format)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("csv"))
        format = Format::Csv;
    else if (lower == QLatin1String("json"))
        format = Format::Json;
    else if (lower == QLatin1String("ledger"))
        format = Format::Ledger;
    else if (lower == QLatin1String("beancount"))
        format = Format::Beancount;
    else
        return false;
    return true;
}

double RateSeriesWriter::archived(double rate)
{
    // Both operands of the division are exact, so the quotient is the double nearest to the
    // decimal figure, and the shortest text that reads back as it is that figure.
    static const double scale = std::pow(10.0, archivedDecimals());
    return std::round(rate * scale) / scale;
}

QString RateSeriesWriter::rateText(double rate)
{
    return QLocale::c().toString(archived(rate), 'f', QLocale::FloatingPointShortest);
}

QByteArray RateSeriesWriter::render(Format format, const QString& code, const QList<Quotation>& series)
{
    const auto isoDate = [](QDate date) { return date.toString(Qt::ISODate); };
    QByteArray out;
    switch (format) {
    case Format::Csv:
        out += "date,code,rate\n";
        for (const Quotation& quotation : series)
            out += (isoDate(quotation.date) + u',' + code + u',' + rateText(quotation.rate) + u'\n').toUtf8();
        break;
    case Format::Json: {
        QJsonArray rows;
        for (const Quotation& quotation : series)
            rows.append(QJsonObject{{QStringLiteral("date"), isoDate(quotation.date)},
                                    {QStringLiteral("code"), code},
                                    {QStringLiteral("rate"), archived(quotation.rate)}});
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
    case Format::Beancount:
        // Beancount's own price directive; the letter codes are valid commodity names as they stand.
        for (const Quotation& quotation : series)
            out += QStringLiteral("%1 price %2 %3 RUB\n")
                       .arg(isoDate(quotation.date), code, rateText(quotation.rate))
                       .toUtf8();
        break;
    }
    return out;
}
