#include "converter/CurrencyConverter.h"

#include "catalogue/Catalogue.h"
#include "formats/format/FormatFloat.h"
#include "rates/RateLookup.h"

const QString CurrencyConverter::InitialFormat = QStringLiteral(",0.00##");
const QString CurrencyConverter::KnownFormat = QStringLiteral(",0.00######");
const QString CurrencyConverter::UnknownFormat = QStringLiteral("(неизвестно)");

CurrencyConverter::CurrencyConverter(RateLookup& lookup) : m_lookup(lookup)
{
}

std::optional<double> CurrencyConverter::rateOf(int index, QDate& date, QStringList& archived) const
{
    const QDate asked = date;
    double rate = 0.0;
    if (m_lookup.GetCurs(true, index, rate, date).found())
        return rate;
    // Nothing for the date itself, offline or unanswered: the quotation in force as the archive
    // holds it, named in the hint.
    date = asked;
    const std::optional<ArchiveRates::Quotation> last = m_lookup.archiveRates().inForce(index, asked);
    if (!last)
        return std::nullopt;
    archived.append(QStringLiteral("Курс «%1» на %2 — последний в архиве")
                        .arg(valutaName(index), last->date.toString(QStringLiteral("dd.MM.yyyy"))));
    return last->rate;
}

ConversionResult CurrencyConverter::convert(double sum, int from, int into, QDate date, int decimals) const
{
    // The day's daily document first: one request answers both sides it quotes.
    const RateLookup::Round round(m_lookup);
    QStringList archived;
    std::optional<double> fromRate;
    std::optional<double> intoRate;
    ConversionResult result;
    result.lookup = readingArchive([&] {
        m_lookup.TakeDaily(date, {from, into});
        fromRate = rateOf(from, date, archived);
        intoRate = fromRate ? rateOf(into, date, archived) : std::nullopt;
        return m_lookup.roundEnd();
    });
    if (!result.lookup.isOk())
        return result;
    if (!fromRate || !intoRate || *fromRate == 0.0 || *intoRate == 0.0) {
        result.displayFormat = UnknownFormat;
        return result;
    }
    result.value = RoundHalfAway(sum * *fromRate / *intoRate, decimals);
    result.displayFormat = KnownFormat;
    result.hint = QStringLiteral("Сумма на ") + date.toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString& line : archived)
        result.hint += u'\n' + line;
    return result;
}

double CurrencyConverter::withMarkup(double sum, double percent, int decimals)
{
    return RoundHalfAway(sum * (percent / 100.0 + 1.0), decimals);
}
