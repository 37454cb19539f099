#include "rates/ArchiveRates.h"

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceQuoting.h"
#include "rates/QuotationDates.h"

ArchiveRates::ArchiveRates(ArchiveTable& archive) : m_archive(archive)
{
}

LookupResult ArchiveRates::GetCurs(CatalogueIndex index, double& rate, QDate& date) const
{
    if (index == RoubleIndex) {
        rate = 1.0;
        return LookupResult::ok();
    }
    const QuotationDates dates(index, date);
    date = dates.first();
    // A monthly currency the daily document quoted on the date has that record first.
    const QDate own = dates.ownDailyDate();
    const QDate candidates[] = {own, dates.first(), dates.monthly() ? dates.second() : QDate()};
    for (const QDate candidate : candidates) {
        if (!candidate.isValid())
            continue;
        const ArchiveRead read = m_archive.LocateCurs(index, candidate);
        if (!read.isOk())
            return LookupResult::failed(read.message());
        if (read.found()) {
            rate = read.rate();
            date = read.date();
            return LookupResult::ok();
        }
    }
    return LookupResult::ok(false);
}

ArchiveRead ArchiveRates::latest(CatalogueIndex index, QDate from, QDate to) const
{
    if (!from.isValid() || !to.isValid())
        return ArchiveRead::none();
    for (QDate day = from; day >= to; day = day.addDays(-1)) {
        const ArchiveRead read = m_archive.LocateCurs(index, day);
        if (!read.isOk() || read.found())
            return read;
    }
    return ArchiveRead::none();
}

ArchiveRead ArchiveRates::inForce(CatalogueIndex index, QDate date) const
{
    double rate = 0.0;
    QDate own = date;
    const LookupResult archived = GetCurs(index, rate, own);
    if (!archived.isOk())
        return ArchiveRead::failed(archived.message());
    if (archived.found())
        return ArchiveRead::record(rate, own);
    const QuotationDates dates(index, date);
    return latest(index, dates.inForceFrom(), dates.inForceTo());
}

ArchiveRead ArchiveRates::lastBefore(CatalogueIndex index, QDate date) const
{
    ArchiveRead last = ArchiveRead::none();
    const ArchiveRead walk = m_archive.forEachRecordOf(index, [&last, date](QDate cursDate, double curs) {
        if (cursDate < date && (!last.found() || cursDate > last.date()))
            last = ArchiveRead::record(curs, cursDate);
    });
    return walk.isOk() ? last : walk;
}

ArchiveRead ArchiveRates::PrevCursDate(CatalogueIndex index, QDate quotationDate) const
{
    // A monthly quotation is filed at the end of the month before the one it serves, so the
    // lookup for its own date finds the monthly quotation just before it. A quotation of a
    // monthly currency dated within a month came from that day's daily document: the one before
    // it is sought as for a daily currency.
    const QuotationDates dates(index, quotationDate);
    if (dates.monthly() && !dates.ownDailyDate().isValid()) {
        double rate = 0.0;
        QDate before = quotationDate;
        const LookupResult archived = GetCurs(index, rate, before);
        if (!archived.isOk())
            return ArchiveRead::failed(archived.message());
        return archived.found() ? ArchiveRead::record(rate, before) : ArchiveRead::none();
    }
    return latest(index, QuotationDates::previousFrom(quotationDate),
                  QuotationDates::previousTo(quotationDate));
}

LookupResult ArchiveRates::notQuotedOn(CatalogueIndex index, QDate date) const
{
    if (ServiceQuoting::listed(index))
        return LookupResult::ok(false);
    bool later = false;
    const ArchiveRead walk = m_archive.forEachRecordOf(
        index, [&later, date](QDate cursDate, double) { later = later || cursDate >= date; });
    if (!walk.isOk())
        return LookupResult::failed(walk.message());
    return LookupResult::ok(!later);
}
