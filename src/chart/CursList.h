#pragma once

#include "chart/CursRecord.h"

#include <QHash>
#include <QList>

// The rates gathered for a chart, one record per date, in the order the dates came. A record is
// found by its date in constant time, so that gathering a century of days stays linear.
class TCursList
{
public:
    // Sets the rate of `slot` (0 the charted currency, 1 the reference) on the date, adding the
    // date's record when there is none yet. A later rate for the same date and slot wins.
    void Add(int slot, QDate date, double rate);
    // Position of the record of exactly this date; -1 when there is none.
    qsizetype IndexOf(QDate date) const;
    const TCursRecord& Items(qsizetype position) const { return m_records.at(position); }
    qsizetype Count() const { return m_records.size(); }
    void Clear();

private:
    QList<TCursRecord> m_records;
    QHash<qint64, qsizetype> m_positions; // Julian day -> position in m_records
};
