#include "formats/dbf/DbfStreamHash.h"

#include <QtEndian>
#include <cstring>

void DbfStreamHash::mix(quint64 word)
{
    quint64& lane = m_lanes[m_words++ & 3];
    lane = (lane ^ word) * 0x100000001b3ull;
    lane ^= lane >> 29;
}

void DbfStreamHash::add(const char* data, qint64 size)
{
    while (m_pendingSize > 0 && size > 0) {
        m_pending[m_pendingSize++] = *data++;
        --size;
        if (m_pendingSize == 8) {
            mix(qFromLittleEndian<quint64>(m_pending));
            m_pendingSize = 0;
        }
    }
    if (m_pendingSize > 0)
        return;
    for (; size >= 8; data += 8, size -= 8)
        mix(qFromLittleEndian<quint64>(data));
    memcpy(m_pending, data, size_t(size));
    m_pendingSize = int(size);
}

quint64 DbfStreamHash::result() const
{
    DbfStreamHash last = *this;
    char tail[8] = {};
    memcpy(tail, m_pending, size_t(m_pendingSize));
    last.mix(qFromLittleEndian<quint64>(tail));
    last.mix(m_words * 8 + quint64(m_pendingSize));
    quint64 sum = 0;
    for (const quint64 lane : last.m_lanes)
        sum = (sum ^ lane) * 0x9e3779b97f4a7c15ull + (lane >> 31);
    return sum;
}
