#include "RatesRefresh.h"

#include "Catalogue.h"
#include "Clock.h"
#include "RateLookup.h"
#include "ServiceQuoting.h"
#include "ValutaSlots.h"

RatesRefresh::RatesRefresh(RateLookup& lookup, ValutaSlots& valuta, RowDisplay display)
    : m_lookup(lookup), m_valuta(valuta), m_display(std::move(display))
{
}

bool RatesRefresh::RefreshRates(bool online, bool display, QDate date)
{
    bool obtained = false;
    for (int index = 1; index < ValutaCount; ++index) {
        if (m_valuta[index].Visible && ShowCurs(index, online, display, date))
            obtained = true;
    }
    return obtained && date == Clock::today();
}

bool RatesRefresh::ShowCurs(int index, bool online, bool display, QDate date)
{
    QDate quotationDate = date;
    double rate = 0.0;
    const bool found = m_lookup.GetCurs(online, index, rate, quotationDate);
    if (!display)
        return found;
    if (!found) {
        m_display(index, RatePresentation::notObtained());
        return false;
    }
    const QDate today = Clock::today();
    TValutaSlot& slot = m_valuta[index];
    const bool stale = date > today && quotationDate < date;
    if (!stale && date == today) {
        if (quotationDate != today) {
            slot.TodayCursDate = quotationDate;
            slot.TodayCurs = rate;
        } else {
            slot.TodayCursDate = QDate();
        }
    }
    const std::optional<double> previous = stale ? std::nullopt : previousRate(m_lookup, index, quotationDate);
    m_display(index, RatePresentation::obtained(rate, quotationDate, date, today, previous));
    return true;
}

QDate RatesRefresh::PrevCursDate(int index, QDate date)
{
    if (ServiceQuoting::monthlyOn(index, date))
        return QDate(date.year(), date.month(), 1).addDays(-1);
    return date.addDays(-1);
}

std::optional<double> RatesRefresh::previousRate(RateLookup& lookup, int index, QDate quotationDate)
{
    // A monthly quotation is filed at the end of the month before the one it serves, so the
    // lookup for its own date finds the monthly quotation just before it.
    QDate previousDate =
        ServiceQuoting::monthlyOn(index, quotationDate) ? quotationDate : PrevCursDate(index, quotationDate);
    double previous = 0.0;
    if (!lookup.GetCurs(false, index, previous, previousDate))
        return std::nullopt;
    return previous;
}
