#include "rates/RatesRefresh.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "rates/RateLookup.h"
#include "system/clock/Clock.h"

#include <stdexcept>

RatesRefresh::RatesRefresh(RateLookup& lookup, ValutaSlots& valuta, RowDisplay display)
    : m_lookup(lookup), m_valuta(valuta), m_display(std::move(display))
{
}

bool RatesRefresh::RefreshRates(bool online, bool display, QDate date)
{
    // One daily document serves every watched currency it quotes for the date; only the others
    // cost a request of their own.
    const RateLookup::Round round(m_lookup);
    // What earlier lookups noticed was theirs to tell; this summary tells this round's.
    m_lookup.takeNotices();
    m_last = RefreshSummary();
    m_last.date = date;
    m_last.online = online;
    try {
        refreshWatched(online, display, date);
    } catch (...) {
        m_last.reason = m_lookup.roundReason();
        throw;
    }
    m_last.reason = m_lookup.roundReason();
    m_last.notices = m_lookup.takeNotices();
    // Every row has what the archive holds; the error that ended the network part goes on to
    // the caller.
    m_last.error = m_lookup.roundError();
    if (!m_last.error.isEmpty())
        throw std::runtime_error(m_last.error.toStdString());
    return !m_last.obtained.isEmpty() && date == Clock::today();
}

void RatesRefresh::refreshWatched(bool online, bool display, QDate date)
{
    QList<int> watched;
    for (int index = 1; index < m_valuta.count(); ++index) {
        if (m_valuta[index].Visible)
            watched.append(index);
    }
    m_last.watched = int(watched.size());
    if (online)
        m_lookup.TakeDaily(date, watched);
    for (const int index : watched) {
        ShowCurs(index, online, display, date);
        switch (m_shownState) {
        case RatePresentation::State::Obtained:
            m_last.obtained.append(m_shown);
            m_last.quotationDate = std::max(m_last.quotationDate, m_shown.quotationDate);
            break;
        case RatePresentation::State::InForce:
            m_last.inForce.append(m_shown);
            break;
        case RatePresentation::State::NotQuoted:
            ++m_last.notQuoted;
            break;
        case RatePresentation::State::NotObtained:
            break;
        }
    }
}

bool RatesRefresh::ShowCurs(int index, bool online, bool display, QDate date)
{
    QDate quotationDate = date;
    double rate = 0.0;
    const bool found = m_lookup.GetCurs(online, index, rate, quotationDate);
    m_shown = RefreshedRate{index, rate, quotationDate};
    m_shownState = found ? RatePresentation::State::Obtained : RatePresentation::State::NotObtained;
    if (!display)
        return found;
    if (!found) {
        const ArchiveRates& archive = m_lookup.archiveRates();
        if (archive.notQuotedOn(index, date)) {
            const std::optional<ArchiveRates::Quotation> last = archive.lastBefore(index, date);
            m_shownState = RatePresentation::State::NotQuoted;
            m_display(index, last ? RatePresentation::notQuoted(last->rate, last->date)
                                  : RatePresentation::notQuoted(std::nullopt, QDate()));
            return false;
        }
        // Nothing for the date itself: the quotation in force as the archive knows it.
        const std::optional<ArchiveRates::Quotation> last = archive.inForce(index, date);
        if (!last) {
            m_display(index, RatePresentation::notObtained());
            return false;
        }
        m_shown = RefreshedRate{index, last->rate, last->date};
        m_shownState = RatePresentation::State::InForce;
        m_display(index, RatePresentation::inForce(last->rate, last->date));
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
    const std::optional<double> previous =
        stale ? std::nullopt : m_lookup.archiveRates().previousRate(index, quotationDate);
    m_display(index, RatePresentation::obtained(rate, quotationDate, date, today, previous));
    return true;
}