/*
 * Whole words go to the lanes in turn, bytes short of a word wait in m_pending for the next add(),
 * and result() finishes a copy, so more data can be added afterwards.
 */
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
    if (m_pendingSize > 0) {
        // The taking is bounded by what the pending word lacks, in a form the compiler can see.
        const std::size_t room = std::size_t(8 - m_pendingSize);
        // With 5 bytes pending and 10 arriving, 3 complete the word and the other 7 become the new
        // pending bytes.
        const std::size_t take = size < qint64(room) ? std::size_t(size) : room;
        memcpy(m_pending + (8 - room), data, take);
        m_pendingSize += int(take);
        data += take;
        size -= qint64(take);
        if (m_pendingSize < 8)
            return;
        mix(qFromLittleEndian<quint64>(m_pending));
        m_pendingSize = 0;
    }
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
    // The byte count tells apart streams whose zero-padded tails are equal, such as one byte and
    // the same byte followed by a zero.
    last.mix(m_words * 8 + quint64(m_pendingSize));
    quint64 sum = 0;
    for (const quint64 lane : last.m_lanes)
        sum = (sum ^ lane) * 0x9e3779b97f4a7c15ull + (lane >> 31);
    return sum;
}
