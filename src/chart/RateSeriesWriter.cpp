#include "chart/RateSeriesWriter.h"

#include "archive/ArchiveTable.h"
#include "formats/dbf/DbfValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <charconv>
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

// A series holds a line a day over a century: its dates and rates are written straight into the
// bytes, without a string made and converted for each.

// "yyyy-mm-dd" as Qt::ISODate writes it; nothing for a null date or one outside years 1 to 9999,
// which have no "yyyymmdd" form either.
void appendIsoDate(QByteArray& out, QDate date)
{
    char digits[8];
    DbfValue::formatDate(date, digits);
    if (digits[0] == ' ')
        return;
    const char text[10] = {digits[0], digits[1], digits[2], digits[3], '-',
                           digits[4], digits[5], '-',       digits[6], digits[7]};
    out.append(text, sizeof text);
}

// The archived rate in fixed notation with the fewest digits that read back as the same number,
// as the C locale's shortest form writes it. Below 2^53 every whole part is exact, so both agree;
// a larger figure (no rate is one) is written by the locale, which pads its digits with zeros.
void appendRate(QByteArray& out, double rate)
{
    const double archived = RateSeriesWriter::archived(rate);
    if (archived == 0) {
        out += '0'; // the locale writes no sign on a zero
        return;
    }
    if (!(std::fabs(archived) < 1e15)) {
        out += QLocale::c().toString(archived, 'f', QLocale::FloatingPointShortest).toLatin1();
        return;
    }
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, archived, std::chars_format::fixed);
    out.append(text, written.ptr - text);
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
    QByteArray text;
    appendRate(text, rate);
    return QString::fromLatin1(text);
}

QByteArray RateSeriesWriter::render(Format format, const QString& code, const QList<Quotation>& series)
{
    const QByteArray letters = code.toUtf8();
    QByteArray out;
    switch (format) {
    case Format::Csv:
        out.reserve(16 + series.size() * (letters.size() + 24));
        out += "date,code,rate\n";
        for (const Quotation& quotation : series) {
            appendIsoDate(out, quotation.date);
            out += ',';
            out += letters;
            out += ',';
            appendRate(out, quotation.rate);
            out += '\n';
        }
        break;
    case Format::Json: {
        QJsonArray rows;
        for (const Quotation& quotation : series) {
            QByteArray date;
            appendIsoDate(date, quotation.date);
            rows.append(QJsonObject{{QStringLiteral("date"), QString::fromLatin1(date)},
                                    {QStringLiteral("code"), code},
                                    {QStringLiteral("rate"), archived(quotation.rate)}});
        }
        out = QJsonDocument(rows).toJson(QJsonDocument::Indented);
        break;
    }
    case Format::Ledger:
        // The rouble is written as its letter code, which hledger and ledger take as a commodity.
        out.reserve(series.size() * (letters.size() + 30));
        for (const Quotation& quotation : series) {
            out += "P ";
            appendIsoDate(out, quotation.date);
            out += ' ';
            out += letters;
            out += ' ';
            appendRate(out, quotation.rate);
            out += " RUB\n";
        }
        break;
    case Format::Beancount:
        // Beancount's own price directive; the letter codes are valid commodity names as they stand.
        out.reserve(series.size() * (letters.size() + 34));
        for (const Quotation& quotation : series) {
            appendIsoDate(out, quotation.date);
            out += " price ";
            out += letters;
            out += ' ';
            appendRate(out, quotation.rate);
            out += " RUB\n";
        }
        break;
    }
    return out;
}
