#pragma once

#include "formats/bytes/LittleEndianBytes.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The body of one record of an Excel binary (BIFF8) stream, built from little-endian fields.
class BiffRecord : public LittleEndianFields<BiffRecord>
{
public:
    // The largest body a record may have; longer data goes on in CONTINUE records.
    static constexpr qsizetype MaxBody = 8224;

    explicit BiffRecord(quint16 type) : m_type(type) {}

    // A string with a 16-bit or an 8-bit character count, always stored as UTF-16.
    BiffRecord& string16(const QString& text);
    BiffRecord& string8(const QString& text);
    // UTF-16 characters without count or flags.
    BiffRecord& characters(QStringView text);

    quint16 type() const { return m_type; }
    const QByteArray& body() const { return data(); }
    void patch32(qsizetype offset, quint32 value) { patch(offset, value); }

private:
    quint16 m_type;
};

// A stream of records; positions are byte offsets from the stream's start.
class BiffStream
{
public:
    explicit BiffStream(qint64 origin = 0) : m_origin(origin) {}

    // The stream position at which the next record starts.
    qint64 position() const { return m_origin + m_bytes.size(); }
    // Appends a record and returns its stream position.
    qint64 append(const BiffRecord& record);
    void append(const BiffStream& other) { m_bytes += other.m_bytes; }
    // Overwrites four bytes of the body of the record written at `recordPosition`.
    void patch32(qint64 recordPosition, qsizetype bodyOffset, quint32 value);
    // Rewrites the record written at `recordPosition` with a body of the same size.
    void replace(qint64 recordPosition, const BiffRecord& record);

    const QByteArray& bytes() const { return m_bytes; }

private:
    qint64 m_origin;
    QByteArray m_bytes;
};
