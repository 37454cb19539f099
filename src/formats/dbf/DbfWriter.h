#pragma once

#include "formats/dbf/DbfHeader.h"

class QIODevice;

// Writes a whole level-4 table of a known number of records to a device: the header at
// construction, then each record through writeRecord(), then the end mark through finish().
class DbfWriter
{
public:
    // Throws std::runtime_error when a field definition is not valid for dBase IV.
    DbfWriter(QIODevice& device, const QList<DbfField>& fields, quint32 recordCount);
    const DbfHeader& header() const { return m_header; }
    // One record without its deletion flag: recordLength - 1 bytes.
    void writeRecord(const char* fieldBytes);
    void finish();

private:
    void write(const char* data, qint64 size);

    QIODevice& m_device;
    DbfHeader m_header;
    quint32 m_written = 0;
};
