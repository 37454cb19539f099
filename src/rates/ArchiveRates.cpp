#include "rates/ArchiveRates.h"

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceQuoting.h"

ArchiveRates::ArchiveRates(ArchiveTable& archive) : m_archive(archive)
{
}

QDate ArchiveRates::firstMonthlyDate(QDate date)
{
    return QDate(date.year(), date.month(), 1).addDays(-2);
}

bool ArchiveRates::GetCurs(int index, double& rate, QDate& date) const
{
    bool found = false;
    if (index == RoubleIndex) {
        rate = 1.0;
        return true;
    }
    // The monthly rule follows the date asked for: the service has changed it for some
    // currencies over the years. A monthly currency is looked up under the last two days of the
    // month before; the date argument moves to the first of them whatever happens later.
    const bool monthly = ServiceQuoting::monthlyOn(index, date);
    if (monthly) {
        date = firstMonthlyDate(date);
        found = m_archive.LocateCurs(index, date) || m_archive.LocateCurs(index, date.addDays(1));
    } else {
        found = m_archive.LocateCurs(index, date);
    }
    if (!found)
        return false;
    rate = m_archive.curs();
    if (monthly)
        date = m_archive.cursDate();
    return true;
}

QDate ArchiveRates::PrevCursDate(int index, QDate date)
{
    if (ServiceQuoting::monthlyOn(index, date))
        return QDate(date.year(), date.month(), 1).addDays(-1);
    return date.addDays(-1);
}

std::optional<double> ArchiveRates::previousRate(int index, QDate quotationDate) const
{
    // A monthly quotation is filed at the end of the month before the one it serves, so the
    // lookup for its own date finds the monthly quotation just before it.
    QDate previousDate =
        ServiceQuoting::monthlyOn(index, quotationDate) ? quotationDate : PrevCursDate(index, quotationDate);
    double previous = 0.0;
    if (!GetCurs(index, previous, previousDate))
        return std::nullopt;
    return previous;
}
