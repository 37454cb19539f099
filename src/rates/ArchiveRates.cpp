#include "rates/ArchiveRates.h"

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceQuoting.h"
#include "rates/QuotationDates.h"

ArchiveRates::ArchiveRates(ArchiveTable& archive) : m_archive(archive)
{
}

bool ArchiveRates::GetCurs(int index, double& rate, QDate& date) const
{
    if (index == RoubleIndex) {
        rate = 1.0;
        return true;
    }
    const QuotationDates dates(index, date);
    date = dates.first();
    // A monthly currency the daily document quoted on the date has that record first.
    const QDate own = dates.ownDailyDate();
    const bool found = (own.isValid() && m_archive.LocateCurs(index, own)) ||
                       m_archive.LocateCurs(index, dates.first()) ||
                       (dates.monthly() && m_archive.LocateCurs(index, dates.second()));
    if (!found)
        return false;
    rate = m_archive.curs();
    date = m_archive.cursDate();
    return true;
}

std::optional<ArchiveRates::Quotation> ArchiveRates::latest(int index, QDate from, QDate to) const
{
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    for (QDate day = from; day >= to; day = day.addDays(-1)) {
        if (m_archive.LocateCurs(index, day))
            return Quotation{m_archive.curs(), day};
    }
    return std::nullopt;
}

std::optional<ArchiveRates::Quotation> ArchiveRates::inForce(int index, QDate date) const
{
    Quotation own{0.0, date};
    if (GetCurs(index, own.rate, own.date))
        return own;
    const QuotationDates dates(index, date);
    return latest(index, dates.inForceFrom(), dates.inForceTo());
}

std::optional<ArchiveRates::Quotation> ArchiveRates::lastBefore(int index, QDate date) const
{
    std::optional<Quotation> last;
    m_archive.forEachRecordOf(index, [&last, date](QDate cursDate, double curs) {
        if (cursDate < date && (!last || cursDate > last->date))
            last = Quotation{curs, cursDate};
    });
    return last;
}

std::optional<ArchiveRates::Quotation> ArchiveRates::previous(int index, QDate quotationDate) const
{
    // A monthly quotation is filed at the end of the month before the one it serves, so the
    // lookup for its own date finds the monthly quotation just before it. A quotation of a
    // monthly currency dated within a month came from that day's daily document: the one before
    // it is sought as for a daily currency.
    const QuotationDates dates(index, quotationDate);
    if (dates.monthly() && !dates.ownDailyDate().isValid()) {
        Quotation before{0.0, quotationDate};
        if (GetCurs(index, before.rate, before.date))
            return before;
        return std::nullopt;
    }
    return latest(index, QuotationDates::previousFrom(quotationDate),
                  QuotationDates::previousTo(quotationDate));
}

bool ArchiveRates::notQuotedOn(int index, QDate date) const
{
    if (ServiceQuoting::listed(index))
        return false;
    bool later = false;
    m_archive.forEachRecordOf(index,
                              [&later, date](QDate cursDate, double) { later = later || cursDate >= date; });
    return !later;
}

QDate ArchiveRates::PrevCursDate(int index, QDate quotationDate) const
{
    const std::optional<Quotation> before = previous(index, quotationDate);
    return before ? before->date : QDate();
}

std::optional<double> ArchiveRates::previousRate(int index, QDate quotationDate) const
{
    const std::optional<Quotation> before = previous(index, quotationDate);
    return before ? std::optional<double>(before->rate) : std::nullopt;
}
