/*
 * Streams a table to a device in one forward pass, with no seeking back. The header goes out first
 * and already carries the record count, so writeRecord() and finish() hold the caller to that
 * number. A failed write or a wrong count ends in std::runtime_error.
 */
#include "formats/dbf/DbfWriter.h"

#include "system/wholefile/FileErrorText.h"

#include <QIODevice>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

DbfWriter::DbfWriter(QIODevice& device, const QList<DbfField>& fields, quint32 recordCount)
    : m_device(device), m_header(DbfHeader::level4(fields))
{
    m_header.recordCount = recordCount;
    const QByteArray header = m_header.level4Bytes(QDate::currentDate());
    write(header.constData(), header.size());
}

void DbfWriter::write(const char* data, qint64 size)
{
    // A short write counts as a failure too; the rest is not retried.
    if (m_device.write(data, size) != size)
        fail(QStringLiteral("Не удалось записать таблицу: %1").arg(deviceErrorText(m_device)));
}

void DbfWriter::writeRecord(const char* fieldBytes)
{
    // Checked before the flag byte goes out, so a surplus record adds nothing to the device.
    if (m_written >= m_header.recordCount)
        fail(QStringLiteral("Записей больше, чем объявлено в заголовке."));
    write(&DbfHeader::LiveFlag, 1);
    write(fieldBytes, m_header.recordLength - 1);
    ++m_written;
}

void DbfWriter::finish()
{
    if (m_written != m_header.recordCount)
        fail(QStringLiteral("Записей меньше, чем объявлено в заголовке."));
    write(&DbfHeader::EndOfFile, 1);
}
