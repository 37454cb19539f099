/*
 * Converts through roubles: the source's rate takes the sum into roubles and the target's rate
 * takes it out again. convert looks both rates up within one round of the lookup, passing the same
 * date variable through both, and rateOf falls back on the archive when a lookup finds nothing.
 */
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

LookupResult CurrencyConverter::rateOf(CatalogueIndex index, QDate& date, double& rate,
                                       QStringList& archived) const
{
    // Kept because GetCurs may move the date even when it finds nothing.
    const QDate asked = date;
    const LookupResult looked = m_lookup.GetCurs(true, index, rate, date);
    if (!looked.isOk() || looked.found())
        return looked;
    // Nothing for the date itself, offline or unanswered: the quotation in force as the archive
    // holds it, named in the hint.
    date = asked;
    const ArchiveRead last = m_lookup.archiveRates().inForce(index, asked);
    if (!last.isOk())
        return LookupResult::failed(last.message());
    if (!last.found())
        return LookupResult::ok(false);
    archived.append(QStringLiteral("Курс «%1» на %2 — последний в архиве")
                        .arg(valutaName(index), last.date().toString(QStringLiteral("dd.MM.yyyy"))));
    // The date stays the one asked for; the quotation's own, earlier or equal, date appears only
    // in the hint line.
    rate = last.rate();
    return LookupResult::ok();
}

ConversionResult CurrencyConverter::convert(double sum, CatalogueIndex from, CatalogueIndex into, QDate date,
                                            int decimals) const
{
    // The day's daily document first: one request answers both sides it quotes.
    const RateLookup::Round round(m_lookup);
    QStringList archived;
    double fromRate = 0.0;
    double intoRate = 0.0;
    ConversionResult result;
    // Within the round only the archive fails a lookup; what ended the network part comes after.
    LookupResult looked = m_lookup.TakeDaily(date, {from, into});
    if (looked.isOk())
        looked = rateOf(from, date, fromRate, archived);
    if (looked.found())
        looked = rateOf(into, date, intoRate, archived);
    result.lookup = looked.isOk() ? m_lookup.roundEnd() : looked;
    if (!result.lookup.isOk())
        return result;
    // A rate of 0 counts as unknown on either side, which also keeps the division below from a
    // zero divisor.
    if (!looked.found() || fromRate == 0.0 || intoRate == 0.0) {
        result.displayFormat = UnknownFormat;
        return result;
    }
    // For example, 10 units at 90 roubles into a currency at 7 give 128.5714 with four decimals.
    result.value = RoundHalfAway(sum * fromRate / intoRate, decimals);
    result.displayFormat = KnownFormat;
    // A hint that is not empty is what makes known() true, so it is set only on this path.
    result.hint = QStringLiteral("Сумма на ") + date.toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString& line : archived)
        result.hint += u'\n' + line;
    return result;
}

double CurrencyConverter::withMarkup(double sum, double percent, int decimals)
{
    // A markup of 5 on 200 multiplies by 1.05 and gives 210; a negative percentage is a discount.
    return RoundHalfAway(sum * (percent / 100.0 + 1.0), decimals);
}
