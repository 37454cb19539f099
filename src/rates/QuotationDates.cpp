#include "rates/QuotationDates.h"

#include "catalogue/ServiceQuoting.h"

QuotationDates::QuotationDates(CatalogueIndex index, QDate asked) : m_asked(asked)
{
    // The monthly rule follows the date asked for: the service has changed it for some currencies
    // over the years.
    m_monthly = asked.isValid() && ServiceQuoting::monthlyOn(index, asked);
    m_first = m_monthly ? firstMonthlyDate(asked) : asked;
    m_second = m_monthly ? m_first.addDays(1) : asked;
}

QDate QuotationDates::firstMonthlyDate(QDate date)
{
    return QDate(date.year(), date.month(), 1).addDays(-2);
}

int QuotationDates::longestGap(QDate date)
{
    return date.year() < 2000 ? 31 : 15;
}

QDate QuotationDates::ownDailyDate() const
{
    if (!m_monthly || m_asked.addDays(2).month() != m_asked.month())
        return QDate();
    return m_asked;
}

QDate QuotationDates::inForceFrom() const
{
    return m_monthly ? QDate() : m_asked.addDays(-1);
}

QDate QuotationDates::inForceTo() const
{
    return m_monthly ? QDate() : earliestAnswer(m_asked);
}
