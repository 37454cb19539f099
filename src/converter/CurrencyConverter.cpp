#include "converter/CurrencyConverter.h"

#include "formats/format/FormatFloat.h"
#include "rates/RateLookup.h"

const QString CurrencyConverter::InitialFormat = QStringLiteral(",0.00##");
const QString CurrencyConverter::KnownFormat = QStringLiteral(",0.00######");
const QString CurrencyConverter::UnknownFormat = QStringLiteral("(неизвестно)");

CurrencyConverter::CurrencyConverter(RateLookup& lookup) : m_lookup(lookup)
{
}

ConversionResult CurrencyConverter::convert(double sum, int from, int into, QDate date, int decimals) const
{
    double fromRate = 0.0;
    double intoRate = 0.0;
    const bool found =
        m_lookup.GetCurs(true, from, fromRate, date) && m_lookup.GetCurs(true, into, intoRate, date);

    ConversionResult result;
    if (!found || fromRate == 0.0 || intoRate == 0.0) {
        result.displayFormat = UnknownFormat;
        return result;
    }
    result.value = RoundHalfAway(sum * fromRate / intoRate, decimals);
    result.displayFormat = KnownFormat;
    result.hint = QStringLiteral("Сумма на ") + date.toString(QStringLiteral("dd.MM.yyyy"));
    return result;
}

double CurrencyConverter::withMarkup(double sum, double percent, int decimals)
{
    return RoundHalfAway(sum * (percent / 100.0 + 1.0), decimals);
}
