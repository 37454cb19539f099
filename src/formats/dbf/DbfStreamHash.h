#pragma once

#include <QtGlobal>

// A checksum of a byte stream taken a 64-bit word at a time in four independent lanes, so that
// checking a large file costs little more than reading it. The same bytes give the same sum
// however they are split into pieces.
class DbfStreamHash
{
public:
    void add(const char* data, qint64 size);
    quint64 result() const;

private:
    void mix(quint64 word);

    quint64 m_lanes[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                          0x27d4eb2f165667c5ull};
    quint64 m_words = 0;
    char m_pending[8] = {};
    int m_pendingSize = 0;
};
