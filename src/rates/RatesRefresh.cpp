#include "rates/RatesRefresh.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "rates/RateLookup.h"
#include "system/clock/Clock.h"

RatesRefresh::RatesRefresh(RateLookup& lookup, ValutaSlots& valuta, RowDisplay display)
    : m_lookup(lookup), m_valuta(valuta), m_display(std::move(display))
{
}

LookupResult RatesRefresh::RefreshRates(bool online, bool display, QDate date)
{
    // One daily document serves every watched currency it quotes for the date; only the others
    // cost a request of their own.
    const RateLookup::Round round(m_lookup);
    // What earlier lookups noticed was theirs to tell; this summary tells this round's.
    m_lookup.takeNotices();
    m_last = RefreshSummary();
    m_last.date = date;
    m_last.online = online;
    const LookupResult read = refreshWatched(online, display, date);
    m_last.reason = m_lookup.roundReason();
    m_last.notices = m_lookup.takeNotices();
    // An archive that cannot be read ends the refresh where it is: that is the reason told.
    if (!read.isOk()) {
        m_last.reason = read.message();
        return read;
    }
    // Every row has what the archive holds; the error that ended the network part goes on to
    // the caller.
    const LookupResult& end = m_lookup.roundEnd();
    m_last.error = end.message();
    if (!end.isOk())
        return end;
    return LookupResult::ok(!m_last.obtained.isEmpty() && date == Clock::today());
}

QList<CatalogueIndex> RatesRefresh::watched() const
{
    QList<CatalogueIndex> indexes;
    for (const CatalogueIndex index : m_valuta.indices()) {
        if (m_valuta[index].Visible)
            indexes.append(index);
    }
    return indexes;
}

LookupResult RatesRefresh::isQuotedOn(QDate date)
{
    const RateLookup::Round round(m_lookup);
    const QList<CatalogueIndex> indexes = watched();
    // The daily document of the date stores what it quotes under exactly that date.
    const LookupResult taken = m_lookup.TakeDaily(date, indexes);
    if (!taken.isOk())
        return taken;
    const ArchiveRates& archive = m_lookup.archiveRates();
    for (const CatalogueIndex index : indexes) {
        const ArchiveRead quotation = archive.inForce(index, date);
        if (!quotation.isOk())
            return LookupResult::failed(quotation.message());
        if (quotation.found() && quotation.date() == date)
            return LookupResult::ok();
    }
    return LookupResult::ok(false);
}

LookupResult RatesRefresh::refreshWatched(bool online, bool display, QDate date)
{
    const QList<CatalogueIndex> watched = this->watched();
    m_last.watched = int(watched.size());
    if (online) {
        // What the archive holds is on the board before the service is asked for the rest, and
        // stays there whatever the service answers or however long it takes.
        if (display) {
            for (const CatalogueIndex index : watched) {
                const LookupResult shown = ShowCurs(index, false, true, date);
                if (!shown.isOk())
                    return shown;
            }
        }
        const LookupResult taken = m_lookup.TakeDaily(date, watched);
        if (!taken.isOk())
            return taken;
    }
    // An error ends the round's network part, and the round tells it once at the end: within the
    // round a lookup fails only when the archive cannot be read.
    for (const CatalogueIndex index : watched) {
        const LookupResult shown = ShowCurs(index, online, display, date);
        if (!shown.isOk())
            return shown;
        if (m_shownState == RatePresentation::State::NotObtained ||
            m_shownState == RatePresentation::State::InForce)
            m_last.missing.append({index, m_lookup.lastDownloadError()});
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
    return LookupResult::ok();
}

LookupResult RatesRefresh::ShowCurs(CatalogueIndex index, bool online, bool display, QDate date)
{
    QDate quotationDate = date;
    double rate = 0.0;
    const LookupResult result = m_lookup.GetCurs(online, index, rate, quotationDate);
    const bool found = result.found();
    m_shown = RefreshedRate{index, rate, quotationDate};
    m_shownState = found ? RatePresentation::State::Obtained : RatePresentation::State::NotObtained;
    if (!display)
        return result;
    if (!found) {
        const ArchiveRates& archive = m_lookup.archiveRates();
        const LookupResult gone = archive.notQuotedOn(index, date);
        if (!gone.isOk())
            return gone;
        if (gone.found()) {
            const ArchiveRead last = archive.lastBefore(index, date);
            if (!last.isOk())
                return LookupResult::failed(last.message());
            m_shownState = RatePresentation::State::NotQuoted;
            m_display(index, RatePresentation::notQuoted(last.foundRate(), last.date()));
            return result;
        }
        // Nothing for the date itself: the quotation in force as the archive knows it.
        const ArchiveRead last = archive.inForce(index, date);
        if (!last.isOk())
            return LookupResult::failed(last.message());
        if (!last.found()) {
            m_display(index, RatePresentation::notObtained());
            return result;
        }
        m_shown = RefreshedRate{index, last.rate(), last.date()};
        m_shownState = RatePresentation::State::InForce;
        m_display(index, RatePresentation::inForce(last.rate(), last.date()));
        return result;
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
    std::optional<double> previous;
    if (!stale) {
        const ArchiveRead before = m_lookup.archiveRates().PrevCursDate(index, quotationDate);
        if (!before.isOk())
            return LookupResult::failed(before.message());
        previous = before.foundRate();
    }
    m_display(index, RatePresentation::obtained(rate, quotationDate, date, today, previous));
    return result;
}