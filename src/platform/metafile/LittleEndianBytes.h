/*
 * Builds binary records in memory. The append calls return the object itself, so fields chain in
 * the order of their layout, and numbers wider than a byte pass through put(), which gives the
 * same byte order on any host.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <bit>

// Appends the little-endian fields of a binary record to a byte array.
class LittleEndianBytes
{
public:
    LittleEndianBytes& u8(quint8 value)
    {
        m_data.append(char(value));
        return *this;
    }
    LittleEndianBytes& u16(quint16 value) { return put(value); }
    LittleEndianBytes& i16(qint16 value) { return put(value); }
    LittleEndianBytes& u32(quint32 value) { return put(value); }
    LittleEndianBytes& i32(qint32 value) { return put(value); }
    LittleEndianBytes& f32(float value) { return put(std::bit_cast<quint32>(value)); }
    LittleEndianBytes& bytes(const QByteArray& value)
    {
        m_data.append(value);
        return *this;
    }
    // Zero bytes up to the next multiple of alignment.
    LittleEndianBytes& pad(int alignment)
    {
        // Counts from the start of this buffer, not of the record it may end up in; alignment must
        // be positive.
        while (m_data.size() % alignment != 0)
            m_data.append('\0');
        return *this;
    }

    // The reference points into this object, so on a temporary it lasts only until the end of the
    // full expression.
    const QByteArray& data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }

private:
    template <typename T> LittleEndianBytes& put(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        m_data.append(raw, sizeof(T));
        return *this;
    }

    QByteArray m_data;
};
