/*
 * Serialises records as a four-byte head, type then body size, followed by the body. Strings are
 * written as UTF-16 behind a count and a flag byte. BiffStream hands out positions from append(),
 * which patch32() and replace() later use to fill in values not known at first.
 */
#include "formats/export/BiffRecord.h"

#include <QtEndian>
#include <stdexcept>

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

qint64 BiffStream::append(const BiffRecord& record)
{
    if (record.size() > BiffRecord::MaxBody)
        throw std::logic_error("BIFF record body too long");
    const qint64 start = position();
    m_bytes += LittleEndianBytes().u16(record.type()).u16(quint16(record.size())).bytes(record.body()).data();
    return start;
}

void BiffStream::patch32(qint64 recordPosition, qsizetype bodyOffset, quint32 value)
{
    // With origin 100, record position 120 and body offset 6, the index is 20 + 4 + 6 = 30.
    LittleEndianBytes::store(m_bytes, (recordPosition - m_origin) + 4 + bodyOffset, value);
}

void BiffStream::replace(qint64 recordPosition, const BiffRecord& record)
{
    const qsizetype at = recordPosition - m_origin;
    // An equal size keeps the positions of all later records valid. The type in the head stays as
    // it was.
    if (qFromLittleEndian<quint16>(m_bytes.constData() + at + 2) != record.size())
        throw std::logic_error("BIFF record replaced by one of another size");
    m_bytes.replace(at + 4, record.size(), record.body());
}
