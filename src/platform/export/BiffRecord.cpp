/*
 * Builds BIFF records and joins them into one byte stream, little-endian throughout. A BiffRecord
 * gathers its body through chained calls; BiffStream::append puts the 4-byte header before it and
 * returns the record's position. That position is what patch32 and replace need to fill in values
 * known only later.
 */
#include "BiffRecord.h"

#include <QtEndian>
#include <cstring>
#include <stdexcept>

BiffRecord& BiffRecord::u8(quint8 value)
{
    m_body.append(char(value));
    return *this;
}

BiffRecord& BiffRecord::u16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    m_body.append(bytes, 2);
    return *this;
}

BiffRecord& BiffRecord::u32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    m_body.append(bytes, 4);
    return *this;
}

BiffRecord& BiffRecord::f64(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    m_body.append(bytes, 8);
    return *this;
}

BiffRecord& BiffRecord::zeros(qsizetype count)
{
    m_body.append(count, '\0');
    return *this;
}

// The count is in UTF-16 units and must fit 16 bits; string8 has room for 255.
BiffRecord& BiffRecord::string16(const QString& text)
{
    return u16(quint16(text.size())).u8(1).characters(text);
}

BiffRecord& BiffRecord::string8(const QString& text)
{
    return u8(quint8(text.size())).u8(1).characters(text);
}

BiffRecord& BiffRecord::characters(QStringView text)
{
    for (QChar c : text)
        u16(c.unicode());
    return *this;
}

// Overwrites four bytes that must already be in the body.
void BiffRecord::patch32(qsizetype offset, quint32 value)
{
    qToLittleEndian(value, m_body.data() + offset);
}

qint64 BiffStream::append(const BiffRecord& record)
{
    // Checked before anything is written, so the stream is unchanged on a throw.
    if (record.size() > BiffRecord::MaxBody)
        throw std::logic_error("BIFF record body too long");
    const qint64 start = position();
    char header[4];
    qToLittleEndian(record.type(), header);
    qToLittleEndian(quint16(record.size()), header + 2);
    m_bytes.append(header, 4);
    m_bytes += record.body();
    return start;
}

void BiffStream::patch32(qint64 recordPosition, qsizetype bodyOffset, quint32 value)
{
    // Positions include m_origin: with origin 200, position 1000 and body offset 4, the value goes
    // to byte 808.
    qToLittleEndian(value, m_bytes.data() + (recordPosition - m_origin) + 4 + bodyOffset);
}

// Keeps the old header, type included. The equal size keeps positions handed out for later records
// valid.
void BiffStream::replace(qint64 recordPosition, const BiffRecord& record)
{
    const qsizetype at = recordPosition - m_origin;
    if (qFromLittleEndian<quint16>(m_bytes.constData() + at + 2) != record.size())
        throw std::logic_error("BIFF record replaced by one of another size");
    m_bytes.replace(at + 4, record.size(), record.body());
}
