/*
 * Collects daily rates into a TCursList in passes, one currency and slot per pass. A pass walks
 * the period through the archive, notes the absent days in MissingDays, and then, if online, asks
 * the service for them. MissingDays and the flags built from it are members shared by the steps of
 * a pass, so the order matters: the walk fills the days, markMissingDays() derives the flags, and
 * only then can isMissingDay() be asked. Each pass overwrites them.
 */
#include "chart/RateHistory.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ServiceQuoting.h"
#include "chart/CursList.h"
#include "rates/RateDocuments.h"
#include "rates/RateLookup.h"
#include "rates/ServiceClient.h"
#include "rates/ServicePaths.h"
#include "rates/TemporaryDocument.h"

const char* const RateHistory::NoStartDateMessage = "Не введена начальная дата периода";
const char* const RateHistory::NoEndDateMessage = "Не введена конечная дата периода";

RateHistory::PeriodProblem RateHistory::checkPeriod(QDate start, QDate end)
{
    if (!start.isValid())
        return PeriodProblem::NoStartDate;
    // An end before the start counts as no end date; equal dates pass and make a period of one
    // day.
    if (!end.isValid() || end < start)
        return PeriodProblem::NoEndDate;
    return PeriodProblem::None;
}

RateHistory::RateHistory(RateLookup& lookup, ServiceClient& client) : m_lookup(lookup), m_client(client)
{
}

LookupResult RateHistory::gather(CatalogueIndex valutaIndex, CatalogueIndex reference, QDate first,
                                 QDate last, TCursList& CursList)
{
    CursList.Clear();
    // A failure here skips the reference currency. When both passes run, missingDays() afterwards
    // tells only of the reference, since the second pass clears the list.
    const LookupResult charted = gatherPass(0, valutaIndex, first, last, CursList);
    if (!charted.isOk())
        return charted;
    return gatherPass(1, reference, first, last, CursList);
}

LookupResult RateHistory::gatherSeries(CatalogueIndex valutaIndex, QDate first, QDate last,
                                       TCursList& CursList, bool online)
{
    CursList.Clear();
    return gatherPass(0, valutaIndex, first, last, CursList, online);
}

LookupResult RateHistory::gatherPass(int slot, CatalogueIndex index, QDate first, QDate last,
                                     TCursList& CursList, bool online)
{
    MissingDays.clear();
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // A copy goes to the lookup, so the loop's own day cannot be altered by it: the list takes
        // `date`, while MissingDays takes the day asked for.
        QDate date = day;
        double rate = 0;
        // The archive alone: it fails only when it cannot be read.
        const LookupResult archived = m_lookup.GetCurs(false, index, rate, date);
        if (!archived.isOk())
            return archived;
        if (archived.found())
            CursList.Add(slot, date, rate);
        else
            MissingDays.append(day);
    }

    if (!online || MissingDays.isEmpty())
        return LookupResult::ok();
    // Found days are already in the list by now, so fetched ones are added after them and the
    // additions do not run in date order.
    if (MissingDays.size() > 1)
        return requestPeriod(slot, index, CursList);
    QDate date = MissingDays.first();
    double rate = 0;
    const LookupResult result = m_lookup.GetCurs(true, index, rate, date);
    if (result.found())
        CursList.Add(slot, date, rate);
    // A day without a rate is not an error: only a result that is not ok is passed on.
    return result.isOk() ? LookupResult::ok() : result;
}

LookupResult RateHistory::requestPeriod(int slot, CatalogueIndex index, TCursList& CursList)
{
    // One request from the first to the last missing day, whatever lies between: the days the
    // archive had come back too and are left as the archive has them.
    markMissingDays();
    const TemporaryDocument file;
    // The currency's service id is the one valid on the last missing day, and it serves for the
    // whole stretch.
    const QString path = ServicePaths::dynamic(MissingDays.first(), MissingDays.last(),
                                               ServiceQuoting::serviceIdOn(index, MissingDays.last()));
    const LookupResult downloaded = m_client.DownloadFile(path, file.fileName());
    // Two cases end here: an ok result without a document leaves the days empty, and anything else
    // goes back to the caller as it came.
    if (!downloaded.found())
        return downloaded.isOk() ? LookupResult::ok() : downloaded;
    const QString unreadable =
        ReadDynamicRecords(file.fileName(), [&](QDate date, const DocumentRate& record) {
            StoreHistoryRecord(slot, index, date, record, CursList);
        });
    return unreadable.isEmpty() ? LookupResult::ok() : LookupResult::failed(unreadable);
}

// Needs a non-empty, ascending MissingDays. With 3 and 5 March missing, the vector has 5 - 3 + 1 =
// 3 flags: true, false, true.
void RateHistory::markMissingDays()
{
    const qint64 first = MissingDays.first().toJulianDay();
    m_missingByDay.assign(std::size_t(MissingDays.last().toJulianDay() - first + 1), false);
    for (const QDate& day : MissingDays)
        m_missingByDay[std::size_t(day.toJulianDay() - first)] = true;
}

bool RateHistory::isMissingDay(QDate date) const
{
    const qint64 offset = date.toJulianDay() - MissingDays.first().toJulianDay();
    // The answer may hold dates outside the stretch, so both bounds are checked before indexing;
    // the negative case must come first, as the cast to an unsigned type would turn it into a huge
    // index.
    return offset >= 0 && offset < qint64(m_missingByDay.size()) && m_missingByDay[std::size_t(offset)];
}

void RateHistory::StoreHistoryRecord(int slot, CatalogueIndex index, QDate date, const DocumentRate& record,
                                     TCursList& CursList)
{
    // Figures that are not a rate give none; the walk goes on.
    const std::optional<double> rate = rateFromValue(record.valueText, record.nominal, date);
    if (!rate)
        return;
    // The walk has already added the days the archive had, and adding them again would duplicate
    // them. If 2 and 4 March are missing, the answer's 3 March is kept out of the list here, yet
    // still goes to StoreRate below.
    if (isMissingDay(date))
        CursList.Add(slot, date, *rate);
    m_lookup.StoreRate(index, date, *rate);
}
