/*
 * Composes one desktop message from a refresh summary when it carries a quotation date later than
 * the last one told. The rates of that date are put in the board's order and written one per line,
 * with the change against the archive's previous rate. The last told date moves forward just
 * before the message is returned, so a second call with the same date gives nothing.
 */
#include "rates/NewRatesNotice.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "formats/format/FormatFloat.h"
#include "rates/ArchiveRates.h"
#include "rates/RatePresentation.h"

#include <QStringList>
#include <algorithm>

NewRatesNotice::NewRatesNotice(const ArchiveRates& rates, const ValutaSlots& valuta)
    : m_rates(rates), m_valuta(valuta)
{
}

std::optional<NewRatesNotice::Message> NewRatesNotice::take(const RefreshSummary& summary, QDate today)
{
    // Rates looked up for a past date, or from the archive alone, are not news.
    if (!summary.online || summary.date < today || summary.obtained.isEmpty())
        return std::nullopt;
    const QDate date = summary.quotationDate;
    // An invalid last date lets the first message through. After 15.03 was told, 14.03 and 15.03
    // are dropped and 16.03 passes.
    if (m_lastDate.isValid() && date <= m_lastDate)
        return std::nullopt;

    // The heading names a single date, so rates obtained under another date are left out.
    QList<RefreshedRate> quoted;
    std::copy_if(summary.obtained.cbegin(), summary.obtained.cend(), std::back_inserter(quoted),
                 [date](const RefreshedRate& obtained) { return obtained.quotationDate == date; });
    std::sort(quoted.begin(), quoted.end(), [this](const RefreshedRate& a, const RefreshedRate& b) {
        return m_valuta[a.index].Order < m_valuta[b.index].Order;
    });
    QStringList lines;
    for (const RefreshedRate& obtained : quoted) {
        QString line =
            valutaName(obtained.index) + u' ' + FormatFloat(RatePresentation::NumberFormat, obtained.rate);
        const QString change = RatePresentation::changeText(
            obtained.rate, m_rates.PrevCursDate(obtained.index, date).foundRate());
        if (!change.isEmpty())
            line += QStringLiteral(" (%1)").arg(change);
        lines.append(line);
    }
    m_lastDate = date;
    return Message{QStringLiteral("Курсы ЦБ РФ на %1").arg(date.toString(QStringLiteral("dd.MM.yyyy"))),
                   lines.join(u'\n')};
}
