/*
 * Keeps an index on disk as a header, groups, 8-byte values, 4-byte slots, a run and a log, in
 * that order. Reading checks the header, groups, run and log and fills the layout; opening then
 * maps the values and slots, whose places follow from the layout's counts. An update marks the
 * header as unfinished, gathers log entries in memory, appends them and writes the header again
 * without the mark. The log count and the two running checksums are held here between updates and
 * must match what the file contains. When a write fails, the index goes on from memory.
 */
#include "formats/dbf/DbfIndexFile.h"

#include "system/wholefile/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int HeaderSize = DbfIndexHeader::Size;
constexpr int GroupSize = DbfIndexLayout::GroupSize;
// The top bit of a log entry's record number marks a removal: removing record 5 is stored as
// 0x80000005. Numbers in the log therefore have 31 bits, while those in the run are taken whole.
constexpr quint32 RemovalBit = 0x80000000u;
constexpr qint64 ReadChunkBytes = 256 * 1024;

} // namespace

DbfIndexFile::DbfIndexFile(int keyLength, quint64 expressionHash)
    : m_keyLength(keyLength), m_expressionHash(expressionHash)
{
}

// Counts of the body come from the layout, but the log count and both checksums come from members,
// so a caller must bring those up to date before asking for the bytes.
QByteArray DbfIndexFile::headerBytes(const DbfIndexLayout& layout, const DbfTableState& table,
                                     bool updating) const
{
    DbfIndexHeader header;
    header.keyLength = quint32(m_keyLength);
    header.updating = updating;
    header.recordCount = table.recordCount;
    header.groupCount = quint32(layout.groups().size());
    header.runCount = quint32(layout.run().size());
    header.logCount = m_logCount;
    header.tableStamp = table.stamp;
    header.expressionHash = m_expressionHash;
    header.slotCount = layout.slotCount();
    header.valueCount = layout.valueCount();
    header.bodyHash = m_bodyHash;
    header.logHash = m_logHash.result();
    return header.encode();
}

bool DbfIndexFile::read(const QString& fileName, const DbfTableState& table, DbfIndexLayout& layout,
                        const std::function<void(const Entry& entry, bool removal)>& logged)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) // guard: open
        return refuse(layout, "файл не открывается");
    return read(file, file.size(), table, layout, logged);
}

// Checks go from the header's own fields to sizes, then contents, and each refusal leaves the
// layout empty. Log entries are handed over before the log's checksum is known, so on false the
// caller must discard whatever it received.
bool DbfIndexFile::read(QIODevice& file, qint64 fileSize, const DbfTableState& table, DbfIndexLayout& layout,
                        const std::function<void(const Entry& entry, bool removal)>& logged)
{
    close();
    layout.clear();
    QString headerRefusal;
    const std::optional<DbfIndexHeader> read = DbfIndexHeader::decode(file.read(HeaderSize), &headerRefusal);
    if (!read)
        return refuse(layout, headerRefusal);
    const DbfIndexHeader& header = *read;
    if (header.keyLength != quint32(m_keyLength)) // guard: key-length
        return refuse(layout, "ключ другой длины");
    // The mark is still set when a writer stopped between beginUpdate() and endUpdate(); the table
    // may then hold changes that the log lacks.
    if (header.updating) // guard: updating
        return refuse(layout, "изменение таблицы не было закончено");
    if (header.recordCount != table.recordCount) // guard: record-count
        return refuse(layout, "сделан для другого числа записей");
    if (!(header.tableStamp == table.stamp)) // guard: table-stamp
        return refuse(layout, "таблица с тех пор изменена");
    if (header.expressionHash != m_expressionHash) // guard: expression
        return refuse(layout, "сделан для другого ключа");
    const quint32 groupCount = header.groupCount;
    const quint32 runCount = header.runCount;
    const quint32 logCount = header.logCount;
    const quint64 slotCount = header.slotCount;
    const quint64 valueCount = header.valueCount;
    // Counts no table of this size gives are refused before they size a read.
    if (groupCount > table.recordCount) // guard: group-count
        return refuse(layout, "групп больше, чем записей в таблице");
    if (runCount > table.recordCount) // guard: run-count
        return refuse(layout, "в ряду больше элементов, чем записей в таблице");
    if (valueCount > table.recordCount) // guard: value-count
        return refuse(layout, "значений больше, чем записей в таблице");
    if (logCount > RemovalBit) // guard: log-count
        return refuse(layout, "журнал длиннее возможного");
    if (slotCount > DbfIndexLayout::maxSlotCount(groupCount)) // guard: slot-count
        return refuse(layout, "ячеек больше, чем может быть у групп");
    // A key without a date has its entries in the run and the log alone.
    if (!layout.isDated() && (groupCount != 0 || slotCount != 0 || valueCount != 0)) // guard: undated
        return refuse(layout, "группы по датам у ключа без даты");
    const int stride = layout.stride();
    const qint64 slotsAt = HeaderSize + qint64(groupCount) * GroupSize + qint64(valueCount) * 8;
    const qint64 runAt = slotsAt + qint64(slotCount) * 4;
    const qint64 logAt = runAt + qint64(runCount) * stride;
    // The size must match exactly, so both a cut file and one with extra bytes at the end are
    // refused. The sums are made in 64 bits because the counts alone may fill 32. For example, 10
    // values and 12 slots put the run 80 + 48 = 128 bytes after the groups.
    if (fileSize != logAt + qint64(logCount) * stride) // guard: file-size
        return refuse(layout, "длина файла не совпадает с заголовком");

    DbfStreamHash body;
    const QByteArray groups = file.read(qint64(groupCount) * GroupSize);
    if (groups.size() != qint64(groupCount) * GroupSize) // guard: groups-read
        return refuse(layout, "группы не читаются");
    if (!layout.readGroups(groups, slotCount, valueCount)) // guard: groups
        return refuse(layout, "неверные группы");
    // The body's checksum takes the groups and then the run, the same order as in write(); another
    // order would give another sum.
    body.add(groups.constData(), groups.size());

    // The values and slots are not read here: they are used from the file's map, each group's
    // checked against its own checksum when it is first used, and only the pages touched cost
    // memory and time.
    if (!file.seek(runAt)) // guard: run-seek
        return refuse(layout, "начало ряда не читается");
    QByteArray piece(ReadChunkBytes, Qt::Uninitialized);

    // The run and the log are read into memory; both are short unless the key has no date.
    const qint64 chunk = ReadChunkBytes / stride;
    layout.reserveRun(runCount);
    DbfStreamHash logHash;
    // One loop reads the run and then the log, and a piece stops at the border between them so
    // that each goes to its own checksum. With 9362 entries a piece, a run of 10000 and a log of
    // 50 are read as 9362, 638 and 50.
    for (quint32 done = 0; done < runCount + logCount;) {
        const bool inLog = done >= runCount;
        const quint32 count =
            quint32(qMin<qint64>(chunk, inLog ? runCount + logCount - done : runCount - done));
        const qint64 length = qint64(count) * stride;
        if (file.read(piece.data(), length) != length) // guard: entries-read
            return refuse(layout, inLog ? "журнал не читается" : "ряд не читается");
        (inLog ? logHash : body).add(piece.constData(), length);
        for (quint32 i = 0; i < count; ++i) {
            const char* bytes = piece.constData() + qint64(i) * stride;
            const quint32 stored = qFromLittleEndian<quint32>(bytes + m_keyLength);
            const double value = std::bit_cast<double>(qFromLittleEndian<quint64>(bytes + m_keyLength + 4));
            // The zeros behind a shorter key give decode() the same bytes each time instead of
            // leftovers.
            char key[24] = {};
            memcpy(key, bytes, size_t(m_keyLength));
            const Entry next = layout.decode(key, inLog ? stored & ~RemovalBit : stored, value);
            // Record numbers count from 0, so the table's record count is already one too many.
            // The test covers removals in the log as well.
            if (next.recordNumber >= table.recordCount) // guard: record-number
                return refuse(layout, "запись за концом таблицы");
            // Lookups search the run by its order, so an entry out of place would make others
            // impossible to find.
            if (!inLog && !layout.readRunEntry(next)) // guard: run-order
                return refuse(layout, "ряд не по порядку ключей");
            if (inLog)
                logged(next, (stored & RemovalBit) != 0);
        }
        done += count;
    }
    // The checksums can be compared only after the last piece, so the run is finished and the
    // members are set below this point.
    if (body.result() != header.bodyHash) // guard: body-checksum
        return refuse(layout, "неверная контрольная сумма групп и ряда");
    if (logHash.result() != header.logHash) // guard: log-checksum
        return refuse(layout, "неверная контрольная сумма журнала");
    layout.finishRun();
    m_bodyHash = body.result();
    // The running hash itself is kept, not just its result, so that endUpdate() can extend it
    // without reading the old log again.
    m_logHash = logHash;
    m_logCount = logCount;
    return true;
}

bool DbfIndexFile::refuse(DbfIndexLayout& layout, const QString& reason)
{
    close();
    layout.clear();
    // Set after close(), which empties the previous reason.
    m_refusal = reason;
    return false;
}

// The layout must already hold its groups and counts, from read() or from a layout just written,
// because the offsets are computed from them.
bool DbfIndexFile::open(const QString& fileName, DbfIndexLayout& layout, bool writable)
{
    if (!m_file.open(fileName, writable))
        return false;
    const qint64 valuesAt = HeaderSize + qint64(layout.groups().size()) * GroupSize;
    const qint64 valuesLength = qint64(layout.valueCount()) * 8;
    const qint64 slotsLength = qint64(layout.slotCount()) * 4;
    const char* mappedValues = m_file.view(valuesAt, valuesLength);
    const char* mappedSlots = m_file.view(valuesAt + valuesLength, slotsLength);
    // Both views are needed; with only one, the arrays are taken from memory instead.
    if (mappedValues && mappedSlots) {
        layout.useArrays(mappedValues, mappedSlots);
        return true;
    }
    // No map: the parts are read into memory, unless they are there already.
    if (layout.ownsArrays())
        return true;
    char* valueArea = nullptr;
    char* slotArea = nullptr;
    // Gives the two areas to be filled. A failed read of either makes the whole opening fail.
    layout.ownArrays(valueArea, slotArea);
    return m_file.readAt(valuesAt, valueArea, valuesLength) &&
           m_file.readAt(valuesAt + valuesLength, slotArea, slotsLength);
}

QString DbfIndexFile::write(const QString& fileName, DbfIndexLayout& layout, const DbfTableState& table)
{
    // Written from memory: the file's map, if any, is let go here.
    layout.ownArrays();
    // The arrays were just copied out of the map, so a file shortened meanwhile is noticed here,
    // before its bytes are written into a new file.
    checkMap();
    m_file.close();
    // The new file starts with an empty log. These members and the body's checksum below must be
    // set before the header is made from them.
    m_logCount = 0;
    m_logHash = DbfStreamHash();

    const QByteArray groups = layout.groupBytes();
    const QByteArray run = layout.runBytes();
    const QByteArrayView parts[] = {groups, layout.valueBytes(), layout.slotBytes(), run};
    // The groups carry the checksums of their values and slots; the body's covers the rest.
    DbfStreamHash body;
    body.add(groups.constData(), groups.size());
    body.add(run.constData(), run.size());
    m_bodyHash = body.result();
    WholeFile file(fileName);
    // A failure here leaves the layout usable, since it owns its arrays by now.
    if (!file.open())
        return file.errorString();
    file.write(headerBytes(layout, table, false));
    for (const QByteArrayView part : parts)
        file.write(part.data(), part.size());
    return file.commit() ? QString() : file.errorString();
}

void DbfIndexFile::keepInMemory(DbfIndexLayout& layout, const QString& fileName, const QString& reason)
{
    // The arrays must be copied before the file is closed, as they may still lie in its map.
    layout.ownArrays();
    checkMap();
    m_file.close();
    // From here beginUpdate() and endUpdate() leave the file alone until close() resets this;
    // lookups and changes in memory go on.
    m_writeFailed = true;
    m_warning = QStringLiteral("Индекс «%1» не удалось записать (%2): он ведётся в памяти до конца работы "
                               "программы и будет построен заново при следующем запуске.")
                    .arg(QFileInfo(fileName).fileName(), reason);
}

void DbfIndexFile::close()
{
    m_file.close();
    m_logCount = 0;
    m_bodyHash = 0;
    m_logHash = DbfStreamHash();
    m_pendingLog.clear();
    m_writeFailed = false;
    m_warning.clear();
    m_refusal.clear();
}

void DbfIndexFile::beginUpdate(DbfIndexLayout& layout, const DbfTableState& table)
{
    // Entries left from an update that did not end must not enter this one's log.
    m_pendingLog.clear();
    if (m_writeFailed)
        return;
    // The header still carries the old counts and checksums; only the mark is new. It has to be
    // written before the table changes, so that a stop at any later point is seen at the next
    // reading.
    const QByteArray updating = headerBytes(layout, table, true);
    try {
        m_file.writeAt(0, updating.constData(), HeaderSize);
    } catch (const std::exception& error) {
        keepInMemory(layout, m_file.fileName(), QString::fromUtf8(error.what()));
    }
}

void DbfIndexFile::log(const DbfIndexLayout& layout, const Entry& entry, bool removal)
{
    // Entries are only gathered here; endUpdate() writes them with one call, however many there
    // are.
    const qsizetype at = m_pendingLog.size();
    m_pendingLog.resize(at + layout.stride());
    layout.putEntry(entry, entry.recordNumber | (removal ? RemovalBit : 0), m_pendingLog.data() + at);
}

void DbfIndexFile::endUpdate(DbfIndexLayout& layout, const DbfTableState& table)
{
    // After a failed write the file is never declared clean again: the next open rebuilds it.
    if (m_writeFailed)
        return;
    try {
        // The log's end is found with the count from before this update. With a run of 100, a log
        // of 20 and a stride of 28, new entries start 120 * 28 = 3360 bytes after the slots.
        const qint64 logEnd = HeaderSize + qint64(layout.groups().size()) * GroupSize +
                              qint64(layout.valueCount()) * 8 + qint64(layout.slotCount()) * 4 +
                              (qint64(layout.run().size()) + m_logCount) * layout.stride();
        m_file.writeAt(logEnd, m_pendingLog.constData(), m_pendingLog.size());
        // Hash and count grow only after the entries are written, so that they describe what the
        // file holds. With a stride of 28, 84 pending bytes add 3 to the count.
        m_logHash.add(m_pendingLog.constData(), m_pendingLog.size());
        m_logCount += quint32(m_pendingLog.size() / layout.stride());
        m_pendingLog.clear();
        const QByteArray clean = headerBytes(layout, table, false);
        // The header goes last: written earlier, it could vouch for entries that had not reached
        // the file. It is written even when no key changed, because the table's state is new.
        m_file.writeAt(0, clean.constData(), HeaderSize);
    } catch (const std::exception& error) {
        keepInMemory(layout, m_file.fileName(), QString::fromUtf8(error.what()));
    }
}

void DbfIndexFile::checkMap() const
{
    // Throws a plain runtime_error, which handlers of DbfIndexDamaged do not catch, so that a file
    // changed from outside is reported instead of being treated as damage.
    if (!m_file.mapIntact())
        throw std::runtime_error(
            QStringLiteral("Не удалось прочитать индекс «%1»: файл укорочен или заменён другой программой.")
                .arg(QFileInfo(m_file.fileName()).fileName())
                .toStdString());
}
