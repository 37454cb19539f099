#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QDate>

// Where the quotation of a currency for a date lies: under which dates the archive files it,
// which period the service is asked for, how old an answer may be and where the quotation in
// force and the previous quotation are sought. Every lookup asks this one type.
class QuotationDates
{
public:
    // The dates of the currency for the date asked.
    QuotationDates(CatalogueIndex index, QDate asked);

    bool monthly() const { return m_monthly; }
    QDate asked() const { return m_asked; }

    // The first and second date under which the archive files the quotation: the last two days of
    // the month before for a monthly currency, the date asked (twice) for a daily one.
    QDate first() const { return m_first; }
    QDate second() const { return m_second; }

    // For a monthly currency, the date under which a record can only be the date's own daily
    // quotation, stored from the daily document that quoted it: the date asked, unless it is one
    // of the two days a monthly quotation is filed under. Invalid otherwise.
    QDate ownDailyDate() const;

    // The period of a dynamic request: from first() to second().
    QDate serviceFirst() const { return m_first; }
    QDate serviceLast() const { return m_second; }

    // The earliest date that a daily answer for the date asked can carry: the service answers a
    // day without a quotation of its own with its last quotation, and its longest gap since 2000
    // is the New Year holidays (15 days; 31 days before 2000).
    static QDate earliestAnswer(QDate asked) { return asked.addDays(-longestGap(asked)); }

    // The days, latest first, that may hold the quotation in force on the date asked when the
    // archive has none of its own for it: from the day before the date asked back to
    // earliestAnswer(). Invalid for a monthly currency, whose quotation serves its whole month.
    QDate inForceFrom() const;
    QDate inForceTo() const;

    // The days, latest first, that may hold the quotation before one dated `quotationDate` of a
    // daily currency: from the day before back to the longest gap.
    static QDate previousFrom(QDate quotationDate) { return quotationDate.addDays(-1); }
    static QDate previousTo(QDate quotationDate) { return quotationDate.addDays(-longestGap(quotationDate)); }

    // Days the service may go without a quotation before `date`.
    static int longestGap(QDate date);

    // The first monthly lookup date for `date`: the first day of its month minus two days.
    static QDate firstMonthlyDate(QDate date);

private:
    QDate m_asked;
    bool m_monthly = false;
    QDate m_first;
    QDate m_second;
};
