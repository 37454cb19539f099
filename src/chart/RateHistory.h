#pragma once

#include "catalogue/CatalogueIndex.h"
#include "rates/LookupResult.h"

#include <QDate>
#include <QList>
#include <vector>

class RateLookup;
class ServiceClient;
class TCursList;
struct DocumentRate;

// Gathers the rouble rates of a charted currency and of a reference currency for every day of
// a period. The archive answers first; the days it lacks are fetched from the rates service,
// a single day through GetCurs and a stretch of days in one dynamic request, and every rate
// fetched that the archive does not hold yet is stored there.
class RateHistory
{
public:
    enum class PeriodProblem
    {
        None,
        NoStartDate,
        NoEndDate
    };
    static const char* const NoStartDateMessage; // "Не введена начальная дата периода"
    static const char* const NoEndDateMessage; // "Не введена конечная дата периода"

    // A null start date; a null end date or one before the start.
    static PeriodProblem checkPeriod(QDate start, QDate end);

    RateHistory(RateLookup& lookup, ServiceClient& client);

    // Clears `CursList` and fills it: slot 0 with the rates of `valutaIndex`, slot 1 with those
    // of `reference`, each under the date of its quotation. A download that brings nothing
    // leaves its days without a rate and the result ok; a cancelled credentials dialog, a file
    // that cannot be written, a quotation date that is not a date and an archive that cannot be
    // read end the gathering there, cancelled or failed.
    LookupResult gather(CatalogueIndex valutaIndex, CatalogueIndex reference, QDate first, QDate last,
                        TCursList& CursList);
    // The same for one currency alone, in slot 0; `online` false reads the archive only.
    LookupResult gatherSeries(CatalogueIndex valutaIndex, QDate first, QDate last, TCursList& CursList,
                              bool online);

    // The days of the period that the archive lacked in the last pass.
    const QList<QDate>& missingDays() const { return MissingDays; }

private:
    LookupResult gatherPass(int slot, CatalogueIndex index, QDate first, QDate last, TCursList& CursList,
                            bool online = true);
    LookupResult requestPeriod(int slot, CatalogueIndex index, TCursList& CursList);
    // Which days between the first and the last missing day are missing, by their distance from
    // the first: a record of the answer is checked in constant time.
    void markMissingDays();
    bool isMissingDay(QDate date) const;
    void StoreHistoryRecord(int slot, CatalogueIndex index, QDate date, const DocumentRate& record,
                            TCursList& CursList);

    RateLookup& m_lookup;
    ServiceClient& m_client;
    QList<QDate> MissingDays;
    std::vector<bool> m_missingByDay;
};
