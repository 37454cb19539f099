/*
 * Bulk reads that go to the table's file, header and index rather than through its current record.
 * The field readers decode bytes that forEachLiveRecord() hands out, and copyTo() turns a list of
 * record numbers into positioned reads that feed a DbfWriter.
 */
#include "formats/dbf/DbfRecordWalk.h"

#include "formats/dbf/DbfTable.h"
#include "formats/dbf/DbfValue.h"
#include "formats/dbf/DbfWriter.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

void DbfRecordWalk::forEachLiveRecord(
    const std::function<void(const char* record, quint32 recordNumber)>& visit)
{
    m_table.forEachLiveRecord(visit);
}

double DbfRecordWalk::floatIn(const char* record, int index) const
{
    const DbfField& f = m_table.field(index);
    // A field without a readable number counts as 0, as in DbfTable::asFloat().
    return DbfValue::parseNumber(record + f.offset, f.length).value_or(0);
}

QDate DbfRecordWalk::dateIn(const char* record, int index) const
{
    const DbfField& f = m_table.field(index);
    return f.type == 'D' ? DbfValue::parseDate(record + f.offset) : QDate();
}

std::vector<DbfRecordWalk::DatedValue> DbfRecordWalk::datedValues(QByteArrayView prefix)
{
    if (!m_table.isActive())
        return {};
    const DbfIndex* index = m_table.m_index.get();
    // A closed table gives an empty list above, but an index of the wrong form or a prefix of
    // another length throws.
    if (!index || !index->isDated() || prefix.size() != index->prefixLength() || m_table.m_valueField < 0)
        fail(QStringLiteral("Индекс таблицы «%1» не ведёт дат и значений.")
                 .arg(QFileInfo(m_table.fileName()).fileName()));
    return m_table.fromIndex([&] { return m_table.m_index->datedValues(prefix); });
}

quint32 DbfRecordWalk::copyTo(QIODevice& device)
{
    if (!m_table.isActive())
        fail(QStringLiteral("Таблица не открыта."));
    // Outside a batch this puts a pending edit into the file, where the reads below fetch the
    // records.
    if (m_table.state() != DbfTable::State::Browse)
        m_table.post();
    // The whole order is gathered first because the writer is given the record count when it is
    // made.
    std::vector<quint32> order;
    if (m_table.m_index)
        order = m_table.fromIndex([this] { return m_table.m_index->recordsInOrder(); });
    else
        forEachLiveRecord([&order](const char*, quint32 number) { order.push_back(number); });
    const DbfHeader& header = m_table.m_header;
    DbfWriter writer(device, header.fields, quint32(order.size()));
    QByteArray record(header.recordLength, Qt::Uninitialized);
    for (quint32 number : order) {
        if (!m_table.m_file.readAt(header.recordOffset(number), record.data(), record.size()))
            m_table.readFailed();
        // The bytes are passed from after the deletion flag.
        writer.writeRecord(record.constData() + 1);
    }
    writer.finish();
    return quint32(order.size());
}
