#include "rates/RatesRefresh.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "rates/RateLookup.h"
#include "system/clock/Clock.h"

#include <algorithm>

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
    const LookupResult read = readingArchive([&] {
        refreshWatched(online, display, date);
        return LookupResult::ok();
    });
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

QList<int> RatesRefresh::watched() const
{
    QList<int> indexes;
    for (int index = 1; index < m_valuta.count(); ++index) {
        if (m_valuta[index].Visible)
            indexes.append(index);
    }
    return indexes;
}

LookupResult RatesRefresh::isQuotedOn(QDate date)
{
    const RateLookup::Round round(m_lookup);
    const QList<int> indexes = watched();
    return readingArchive([&] {
        // The daily document of the date stores what it quotes under exactly that date.
        m_lookup.TakeDaily(date, indexes);
        const ArchiveRates& archive = m_lookup.archiveRates();
        return LookupResult::ok(std::any_of(indexes.cbegin(), indexes.cend(), [&](int index) {
            const std::optional<ArchiveRates::Quotation> quotation = archive.inForce(index, date);
            return quotation && quotation->date == date;
        }));
    });
}

void RatesRefresh::refreshWatched(bool online, bool display, QDate date)
{
    const QList<int> watched = this->watched();
    m_last.watched = int(watched.size());
    if (online) {
        // What the archive holds is on the board before the service is asked for the rest, and
        // stays there whatever the service answers or however long it takes.
        if (display) {
            for (const int index : watched)
                static_cast<void>(showCurs(index, false, true, date)); // the archive alone fails in nothing
        }
        m_lookup.TakeDaily(date, watched);
    }
    // An error ends the round's network part, and the round tells it once at the end.
    for (const int index : watched) {
        static_cast<void>(showCurs(index, online, display, date));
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
}

LookupResult RatesRefresh::ShowCurs(int index, bool online, bool display, QDate date)
{
    return readingArchive([&] { return showCurs(index, online, display, date); });
}

LookupResult RatesRefresh::showCurs(int index, bool online, bool display, QDate date)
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
        if (archive.notQuotedOn(index, date)) {
            const std::optional<ArchiveRates::Quotation> last = archive.lastBefore(index, date);
            m_shownState = RatePresentation::State::NotQuoted;
            m_display(index, last ? RatePresentation::notQuoted(last->rate, last->date)
                                  : RatePresentation::notQuoted(std::nullopt, QDate()));
            return result;
        }
        // Nothing for the date itself: the quotation in force as the archive knows it.
        const std::optional<ArchiveRates::Quotation> last = archive.inForce(index, date);
        if (!last) {
            m_display(index, RatePresentation::notObtained());
            return result;
        }
        m_shown = RefreshedRate{index, last->rate, last->date};
        m_shownState = RatePresentation::State::InForce;
        m_display(index, RatePresentation::inForce(last->rate, last->date));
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
    const std::optional<double> previous =
        stale ? std::nullopt : m_lookup.archiveRates().previousRate(index, quotationDate);
    m_display(index, RatePresentation::obtained(rate, quotationDate, date, today, previous));
    return result;
}