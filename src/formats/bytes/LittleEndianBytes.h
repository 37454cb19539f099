#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>
#include <bit>
#include <concepts>

// The little-endian fields of a binary file format: appended in order to a growing byte array,
// or written over bytes already there (a size or an offset known only later). Each append
// returns the record being built, so a record type that adds fields of its own (a BIFF string)
// chains them with these.
template <typename Record> class LittleEndianFields
{
public:
    Record& u8(quint8 value)
    {
        m_data.append(char(value));
        return self();
    }
    Record& u16(quint16 value) { return put(value); }
    Record& i16(qint16 value) { return put(value); }
    Record& u32(quint32 value) { return put(value); }
    Record& i32(qint32 value) { return put(value); }
    Record& u64(quint64 value) { return put(value); }
    Record& i64(qint64 value) { return put(value); }
    Record& f32(float value) { return put(std::bit_cast<quint32>(value)); }
    Record& f64(double value) { return put(std::bit_cast<quint64>(value)); }
    Record& bytes(QByteArrayView value)
    {
        m_data.append(value);
        return self();
    }
    Record& zeros(qsizetype count)
    {
        m_data.append(count, '\0');
        return self();
    }
    // Zero bytes up to the next multiple of alignment.
    Record& pad(int alignment) { return zeros((alignment - m_data.size() % alignment) % alignment); }

    const QByteArray& data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }

    // Overwrites the field at offset, which lies within what was appended.
    template <std::integral T> void patch(qsizetype offset, T value) { store(m_data, offset, value); }
    // Overwrites the field at offset of bytes built elsewhere.
    template <std::integral T> static void store(QByteArray& bytes, qsizetype offset, T value)
    {
        Q_ASSERT(offset >= 0 && offset + qsizetype(sizeof(T)) <= bytes.size());
        qToLittleEndian(value, bytes.data() + offset);
    }

protected:
    ~LittleEndianFields() = default;

private:
    Record& self() { return static_cast<Record&>(*this); }
    template <std::integral T> Record& put(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        m_data.append(raw, sizeof(T));
        return self();
    }

    QByteArray m_data;
};

// A byte array built from little-endian fields.
class LittleEndianBytes : public LittleEndianFields<LittleEndianBytes>
{
};
