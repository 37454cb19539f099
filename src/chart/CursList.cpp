/*
 * Keeps the rates in a list, with a hash from Julian day to list position. Both change together,
 * because a stale position would lead to the wrong record.
 */
#include "chart/CursList.h"

#include <stdexcept>

void TCursList::Add(int slot, QDate date, double rate)
{
    if (slot < 0 || slot > 1)
        throw std::out_of_range("TCursList::Add: slot must be 0 or 1");
    auto known = m_positions.find(date.toJulianDay());
    if (known == m_positions.end()) {
        known = m_positions.insert(date.toJulianDay(), m_records.size());
        // Both rates start at 0, so the slot not yet set reads as no rate.
        m_records.append(TCursRecord{date, {0.0, 0.0}});
    }
    m_records[*known].Rate[static_cast<size_t>(slot)] = rate;
}

qsizetype TCursList::IndexOf(QDate date) const
{
    return m_positions.value(date.toJulianDay(), -1);
}

void TCursList::Clear()
{
    m_records.clear();
    m_positions.clear();
}
