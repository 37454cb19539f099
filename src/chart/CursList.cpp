/*
 * Keeps one record per date, found by a linear scan, so the rates of both slots meet in it
 * whichever comes first.
 */
#include "chart/CursList.h"

#include <stdexcept>

void TCursList::Add(int slot, QDate date, double rate)
{
    if (slot < 0 || slot > 1)
        throw std::out_of_range("TCursList::Add: slot must be 0 or 1");
    qsizetype position = IndexOf(date);
    if (position < 0) {
        // Both rates start at 0, so the other slot reads as missing until its own Add.
        m_records.append(TCursRecord{date, {0.0, 0.0}});
        position = m_records.size() - 1;
    }
    m_records[position].Rate[static_cast<size_t>(slot)] = rate;
}

qsizetype TCursList::IndexOf(QDate date) const
{
    for (qsizetype position = 0; position < m_records.size(); ++position) {
        if (m_records.at(position).RateDate == date)
            return position;
    }
    return -1;
}
