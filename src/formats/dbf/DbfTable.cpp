/*
 * Gives access to a dBase table one record at a time, with an optional key index kept in step with
 * it. The current record lies in m_record, deletion flag first: the readers decode from it, and
 * the setters change it between edit() or append() and post(), which writes the record, then the
 * header, then the index. A record found through the index is checked against the wanted key, and
 * a mismatch rebuilds the index. Between beginBatch() and commitBatch() posted records are
 * gathered, and the header's count is written last, so that a failure before that can be undone.
 */
#include "formats/dbf/DbfTable.h"

#include "formats/dbf/DbfValue.h"
#include "formats/dbf/DbfWriter.h"
#include "system/wholefile/FileErrorText.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Both sizes are divided by the record length to get a number of records, at least one, so a
// record longer than the buffer size is still read whole.
constexpr qint64 ReadAheadBytes = 64 * 1024;
constexpr qint64 WalkBytes = 256 * 1024;
// Half the range of quint32, so that a record number plus one, or plus a whole chunk of records,
// cannot wrap round.
constexpr quint32 MaxRecords = 0x7FFFFFFF;
// New records of a batch gathered before they are written.
constexpr qsizetype BatchWriteBytes = 1024 * 1024;
// The changed records of a batch are kept in blocks of this size.
constexpr qsizetype ChangeBlockBytes = 1024 * 1024;
// Records a batch looks up through the table's map before it lets the pages read go: at most
// 16 MB of them, as few as 50 pages for a walk by date.
constexpr quint32 BatchViewedRecords = 4096;

// The message travels as UTF-8, which is why open() decodes a caught error with fromUtf8() before
// putting the file name in front of it.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString shortName(const QString& fileName)
{
    return QFileInfo(fileName).fileName();
}

} // namespace

// What a batch holds between beginBatch() and its commit or cancellation. New records are numbered
// from the header's count, which stays as it was until the commit succeeds, so written and
// appended both count from the old end of the table.
struct DbfTable::Batch
{
    // A changed record: the bytes it is to have, at `at` in the block `block` of `changeBlocks`.
    // Blocks of a fixed size, so that many changes are never copied into an ever larger array as
    // they come. The bytes it had are in the file until the commit, which reads them first.
    struct Change
    {
        quint32 recordNumber;
        quint32 block;
        qsizetype at;
    };
    qint64 oldSize = 0;   // the file's end before the batch
    QByteArray oldTail;   // what lay past the counted records (the end mark), put back on failure
    quint32 appended = 0; // new records, written or gathered
    quint32 written = 0;  // new records already past the counted ones
    QByteArray pending;   // new records not yet written
    std::vector<DbfIndex::Entry> added; // until so many that the index is better built anew
    bool rebuild = false;
    std::vector<Change> changed;
    std::vector<QByteArray> changeBlocks;
    quint32 viewedRecords = 0; // records looked up through the file's map

    // The bytes each changed record had, in the order of `changed`, read as the commit goes.
    QByteArray originals;

    const char* record(const Change& change) const
    {
        return changeBlocks[change.block].constData() + change.at;
    }
    // Found by position, not by record number: entry i of the sorted and merged list of changes
    // has its old bytes at i * length.
    const char* original(std::size_t change, int length) const
    {
        return originals.constData() + qsizetype(change) * length;
    }
    // Keeps the bytes a record is to have.
    void keep(quint32 recordNumber, const QByteArray& bytes)
    {
        // A block is filled only up to its reserved capacity, so appending to it does not move it.
        // With 100-byte records a block takes at least 10485 of them, and a record longer than
        // ChangeBlockBytes gets a block of its own size.
        if (changeBlocks.empty() ||
            changeBlocks.back().size() + bytes.size() > changeBlocks.back().capacity()) {
            changeBlocks.emplace_back();
            changeBlocks.back().reserve(qMax(ChangeBlockBytes, bytes.size()));
        }
        QByteArray& block = changeBlocks.back();
        // The position is the block's size before the bytes are appended, so this has to come
        // before the append below.
        changed.push_back({recordNumber, quint32(changeBlocks.size() - 1), block.size()});
        block += bytes;
    }
};

DbfTable::DbfTable() = default;

void DbfTable::readFailed() const
{
    fail(QStringLiteral("Не удалось прочитать файл «%1»: файл укорочен или заменён другой программой.")
             .arg(shortName(fileName())));
}

void DbfTable::checkFlag(char flag, quint32 recordNumber) const
{
    if (flag == DbfHeader::LiveFlag || flag == DbfHeader::DeletedFlag)
        return;
    // The zeros past the end of a file shortened meanwhile are a failed read; zeros where records
    // should be (a file extended without being written) are no records.
    if (m_file.size() < m_header.recordOffset(m_header.recordCount))
        readFailed();
    // Records are numbered from 0 in the code and from 1 in the message, so record 0 is reported
    // as 1.
    fail(QStringLiteral("Таблица «%1» повреждена: запись %2 не помечена ни как действующая, ни как "
                        "удалённая.")
             .arg(shortName(fileName()))
             .arg(qint64(recordNumber) + 1));
}

DbfTable::~DbfTable()
{
    close();
}

void DbfTable::create(const QString& fileName, const QList<DbfField>& fields)
{
    if (QFileInfo::exists(fileName))
        fail(QStringLiteral("Файл «%1» уже существует.").arg(shortName(fileName)));
    // Written beside under a temporary name and moved into place only when complete, and only
    // when nothing has appeared under the name meanwhile.
    QTemporaryFile file(fileName + QStringLiteral(".XXXXXX"));
    if (!file.open())
        fail(
            QStringLiteral("Не удалось создать файл «%1»: %2").arg(shortName(fileName), fileErrorText(file)));
    DbfWriter writer(file, fields, 0);
    writer.finish();
    if (!file.flush())
        fail(QStringLiteral("Не удалось записать файл «%1»: %2")
                 .arg(shortName(fileName), fileErrorText(file)));
    // QTemporaryFile creates its file for the owner alone; a table is to be readable by others as
    // well.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (!file.rename(fileName))
        fail(
            QStringLiteral("Не удалось создать файл «%1»: %2").arg(shortName(fileName), fileErrorText(file)));
    // After the rename the object stands for the finished table, which its destructor would
    // otherwise delete.
    file.setAutoRemove(false);
}

void DbfTable::open(const QString& fileName, bool writable, std::chrono::milliseconds lockWait)
{
    close();
    if (!m_file.open(fileName, writable, lockWait)) {
        // The reason is copied before the file is closed, so that closing cannot change it.
        const QString reason = m_file.errorString();
        m_file.close();
        fail(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(shortName(fileName), reason));
    }
    try {
        m_header = DbfHeader::read(m_file.device(), m_file.size());
        if (m_header.recordCount > MaxRecords)
            fail(QStringLiteral("слишком много записей"));
    } catch (const std::exception& error) {
        m_file.close();
        m_header = {};
        fail(QStringLiteral("«%1»: %2").arg(shortName(fileName), QString::fromUtf8(error.what())));
    }
    // Both buffers have the record's full length, which lets goToIndexed() swap them instead of
    // copying.
    m_record = QByteArray(m_header.recordLength, ' ');
    m_scratch = QByteArray(m_header.recordLength, ' ');
    try {
        // Reading the first record may throw on a bad deletion flag or a failed read. The table is
        // then closed again, so that open() ends either with a usable cursor or with nothing open.
        first();
    } catch (...) {
        close();
        throw;
    }
}

// Pending edits and an uncommitted batch are dropped here, not written, so callers post or commit
// first. open() calls this even with nothing open, to start from a blank state.
void DbfTable::close()
{
    m_batch.reset();
    m_index.reset();
    m_valueField = -1;
    m_expression.reset();
    m_file.close();
    m_header = {};
    m_record.clear();
    m_original.clear();
    m_indexedValue.reset();
    m_readAhead.clear();
    m_readAheadCount = 0;
    m_state = State::Browse;
    m_eof = true;
    m_recordNumber = 0;
}

int DbfTable::fieldIndex(const QByteArray& name) const
{
    for (int i = 0; i < m_header.fields.size(); ++i) {
        if (m_header.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const DbfField& DbfTable::field(int index) const
{
    // The check also covers the -1 of fieldIndex(), so the result of a failed name search can be
    // passed on and is reported here.
    if (index < 0 || index >= m_header.fields.size())
        fail(QStringLiteral("Нет такого поля в таблице."));
    return m_header.fields[index];
}

// ---- index

void DbfTable::openIndex(const QString& indexFileName, const QString& expression,
                         const QByteArray& valueField)
{
    if (!isActive())
        fail(QStringLiteral("Таблица не открыта."));
    // The former index goes before the new one is made, and the catch below clears a half-made
    // one, so after a throw the table stays open without an index.
    m_index.reset();
    m_valueField = -1;
    try {
        m_expression = std::make_unique<DbfKeyExpression>(expression, m_header.fields);
        if (!valueField.isEmpty()) {
            m_valueField = fieldIndex(valueField);
            if (m_valueField < 0 || (field(m_valueField).type != 'N' && field(m_valueField).type != 'F'))
                fail(QStringLiteral("В таблице «%1» нет числового поля %2.")
                         .arg(shortName(fileName()), QString::fromLatin1(valueField)));
        }
        // The value field is part of what the file was made for.
        const QByteArray made = expression.toUpper().toUtf8() + '|' + valueField.toUpper();
        // Upper case makes the text the same however the names were typed: dtos(day) with the
        // value field rate gives DTOS(DAY)|RATE.
        m_index = std::make_unique<DbfIndex>(m_expression->keyLength(), made, m_expression->endsWithDate());
        // A reader uses the file when it matches the table, but never writes it: the file
        // belongs to whoever writes the table.
        m_indexFileName = indexFileName;
        // Anything load() does not accept leads to a rebuild from the records, and m_indexRebuilt
        // keeps a note that this happened.
        m_indexRebuilt = !m_index->load(indexFileName, tableState(), m_file.isWritable());
        if (m_indexRebuilt)
            rebuildIndex(indexFileName);
    } catch (...) {
        m_index.reset();
        m_expression.reset();
        m_valueField = -1;
        throw;
    }
}

// This has to read the field just as asFloat() does, because asFloat() may hand out the index's
// copy of the value instead of decoding the record. Without a value field every entry carries 0.
double DbfTable::indexedValue(const char* record) const
{
    if (m_valueField < 0)
        return 0;
    const DbfField& f = m_header.fields[m_valueField];
    return DbfValue::parseNumber(record + f.offset, f.length).value_or(0);
}

// The walk has a buffer of its own and leaves the cursor, m_record and the read-ahead alone. It
// covers the records the header counts, so a batch's new records are not among them. With 100-byte
// records a chunk is 262144 / 100 = 2621 records.
void DbfTable::forEachLiveRecord(const std::function<void(const char* record, quint32 recordNumber)>& visit)
{
    if (!isActive())
        return;
    const quint32 chunk = quint32(qMax<qint64>(1, WalkBytes / m_header.recordLength));
    QByteArray buffer(qsizetype(qMin(chunk, qMax(1u, m_header.recordCount))) * m_header.recordLength,
                      Qt::Uninitialized);
    for (quint32 first = 0; first < m_header.recordCount; first += chunk) {
        const quint32 count = qMin(chunk, m_header.recordCount - first);
        if (!m_file.readAt(m_header.recordOffset(first), buffer.data(),
                           qint64(count) * m_header.recordLength))
            readFailed();
        const char* record = buffer.constData();
        for (quint32 i = 0; i < count; ++i, record += m_header.recordLength) {
            checkFlag(record[0], first + i);
            if (record[0] == DbfHeader::LiveFlag)
                visit(record, first + i);
        }
    }
}

void DbfTable::rebuildIndex(const QString& indexFileName)
{
    // The source is a callback rather than a list, so the index takes the entries as the table is
    // walked and no second copy of them has to be gathered here.
    const auto records = [this](const std::function<void(const DbfIndex::Entry&)>& add) {
        char key[DbfKeyExpression::MaxKeyLength];
        forEachLiveRecord([&](const char* record, quint32 number) {
            m_expression->keyOf(record, key);
            add(m_index->entry(key, number, indexedValue(record)));
        });
    };
    // A table opened for reading gets its rebuilt index in memory, and the index file is left as
    // it is.
    if (m_file.isWritable())
        m_index->build(indexFileName, records, tableState());
    else
        m_index->buildInMemory(records, tableState());
}

QByteArray DbfTable::currentKey() const
{
    // At the end of the table m_record is not a current record, so it has no key; the empty result
    // says so.
    if (!m_expression || m_eof)
        return {};
    QByteArray key(m_expression->keyLength(), Qt::Uninitialized);
    m_expression->keyOf(m_record.constData(), key.data());
    return key;
}

bool DbfTable::locateKey(const QByteArray& key)
{
    if (!isActive() || !m_expression || key.size() != m_expression->keyLength())
        return false;
    // A pending change is posted before the search because a hit replaces m_record.
    if (m_state != State::Browse)
        post();
    if (m_index) {
        return findIndexed([&] { return m_index->find(key.constData()); },
                           [&](const char* record) {
                               char found[DbfKeyExpression::MaxKeyLength];
                               m_expression->keyOf(record, found);
                               return memcmp(found, key.constData(), size_t(key.size())) == 0;
                           });
    }
    // first() and next() move the cursor, so its place is kept here and put back when the key is
    // not found.
    const quint32 savedNumber = m_recordNumber;
    const bool savedEof = m_eof;
    const QByteArray savedRecord = m_record;
    QByteArray candidate(key.size(), Qt::Uninitialized);
    for (bool live = first(); live; live = next()) {
        m_expression->keyOf(m_record.constData(), candidate.data());
        if (candidate == key)
            return true;
    }
    m_recordNumber = savedNumber;
    m_eof = savedEof;
    m_record = savedRecord;
    return false;
}

bool DbfTable::locateDated(QByteArrayView prefix, QDate date)
{
    // Without an index split by date the whole key is put together and sought the plain way: a
    // prefix of three bytes "USD" and 5 March 2024 give the 11 bytes "USD20240305". locateKey()
    // then answers false if that is not the length of the expression's key.
    if (!m_index || !m_index->isDated() || prefix.size() != m_index->prefixLength()) {
        QByteArray key(prefix.size() + 8, ' ');
        memcpy(key.data(), prefix.data(), size_t(prefix.size()));
        DbfValue::formatDate(date, key.data() + prefix.size());
        return locateKey(key);
    }
    if (!isActive())
        return false;
    if (m_state != State::Browse)
        post();
    const qint64 day = date.toJulianDay();
    // The check compares the prefix and the day with the record's fields, so no key has to be
    // written out for the wanted date.
    return findIndexed(
        [&] { return m_index->findDated(prefix, date); },
        [&](const char* record) { return m_expression->hasDatedKey(record, prefix.data(), qint32(day)); });
}

// ---- navigation

bool DbfTable::load(quint32 recordNumber, bool sequential)
{
    if (recordNumber >= m_header.recordCount)
        return false;
    const int length = m_header.recordLength;
    // Both comparisons are needed as the numbers are unsigned: for a record before the window the
    // difference wraps round to a large number, and the second test rules it out whatever the
    // count is.
    if (recordNumber - m_readAheadFirst < m_readAheadCount && recordNumber >= m_readAheadFirst) {
        memcpy(m_record.data(), m_readAhead.constData() + qsizetype(recordNumber - m_readAheadFirst) * length,
               size_t(length));
        return true;
    }
    if (!sequential) {
        if (!m_file.readAt(m_header.recordOffset(recordNumber), m_record.data(), length))
            readFailed();
        return true;
    }
    const quint32 chunk = quint32(qMax<qint64>(1, ReadAheadBytes / length));
    const quint32 count = qMin(chunk, m_header.recordCount - recordNumber);
    m_readAhead.resize(qsizetype(count) * length);
    // The window counts as empty while it is being refilled, since a failed read may leave the
    // buffer partly overwritten and a later load() must not take records from it.
    m_readAheadCount = 0;
    if (!m_file.readAt(m_header.recordOffset(recordNumber), m_readAhead.data(), m_readAhead.size()))
        readFailed();
    m_readAheadFirst = recordNumber;
    m_readAheadCount = count;
    memcpy(m_record.data(), m_readAhead.constData(), size_t(length));
    return true;
}

bool DbfTable::findLive(quint32 from)
{
    // The indexed value belongs to the record being left, so it goes before the search for another
    // one.
    m_indexedValue.reset();
    for (quint32 number = from; load(number, true); ++number) {
        checkFlag(m_record.at(0), number);
        if (m_record.at(0) == DbfHeader::LiveFlag) {
            m_recordNumber = number;
            m_eof = false;
            return true;
        }
    }
    // m_record still holds the last record loaded at this point, which is why the value readers
    // test m_eof before they look at it.
    m_eof = true;
    m_recordNumber = m_header.recordCount;
    return false;
}

bool DbfTable::first()
{
    if (!isActive())
        return false;
    if (m_state != State::Browse)
        post();
    return findLive(0);
}

bool DbfTable::next()
{
    if (!isActive() || m_eof)
        return false;
    if (m_state != State::Browse)
        post();
    // Posting an insert makes the new record the current one, so a next() that posted it continues
    // after that record and reaches the end of the table.
    return findLive(m_recordNumber + 1);
}

// The record is fetched into m_scratch, from the map where there is one and by a plain read
// otherwise. m_record stays untouched, so a lookup that fails or finds a deleted record leaves the
// cursor alone. The pointer holds only until the next call or a swap of the buffers.
const char* DbfTable::recordAt(quint32 recordNumber)
{
    const qint64 offset = m_header.recordOffset(recordNumber);
    const char* record = m_file.view(offset, m_header.recordLength);
    // A batch looks up one record after another across the whole table: every page read through
    // the map would stay in the program's memory until the table is closed.
    if (record && m_batch && ++m_batch->viewedRecords % BatchViewedRecords == 0)
        m_file.releaseViewedPages();
    if (record) {
        memcpy(m_scratch.data(), record, size_t(m_header.recordLength));
        // Copied before the check: a file shortened meanwhile gave zeros, not its bytes.
        if (!m_file.mapIntact())
            readFailed();
    } else if (!m_file.readAt(offset, m_scratch.data(), m_scratch.size())) {
        readFailed();
    }
    checkFlag(m_scratch.at(0), recordNumber);
    return m_scratch.constData();
}

bool DbfTable::goTo(quint32 recordNumber)
{
    // Records beyond the header's count, among them those a batch has added, cannot be reached
    // this way. A record changed in the open batch comes with the bytes in the file, as the new
    // ones are written by the commit.
    if (!isActive() || recordNumber >= m_header.recordCount)
        return false;
    if (m_state != State::Browse)
        post();
    const char* record = recordAt(recordNumber);
    if (record[0] == DbfHeader::DeletedFlag)
        return false;
    memcpy(m_record.data(), record, size_t(m_header.recordLength));
    m_recordNumber = recordNumber;
    m_eof = false;
    m_indexedValue.reset();
    return true;
}

// Accepts a hit only when its record is live and has the wanted key. Otherwise the index is
// rebuilt and false returned, which tells findIndexed() to look again.
template <typename HoldsKey> bool DbfTable::goToIndexed(const DbfIndex::Hit& hit, const HoldsKey& holdsKey)
{
    if (hit.recordNumber < m_header.recordCount) {
        const char* record = recordAt(hit.recordNumber);
        if (record[0] == DbfHeader::LiveFlag && holdsKey(record)) {
            // A swap saves copying the record; the pointer from recordAt() now leads into m_record
            // and is not used again.
            m_record.swap(m_scratch);
            m_recordNumber = hit.recordNumber;
            m_eof = false;
            // The value that came with the hit is kept, so that asFloat() need not decode the
            // number from the record.
            if (m_valueField >= 0)
                m_indexedValue = hit.value;
            else
                m_indexedValue.reset();
            return true;
        }
    }
    // The index names a record that is not there, or not with this key: the index file was
    // made for other contents and is built anew from the records.
    indexDisagrees();
    return false;
}

void DbfTable::indexDisagrees()
{
    rebuildIndex(m_indexFileName);
    m_indexRebuilt = true;
}

template <typename Find, typename HoldsKey>
bool DbfTable::findIndexed(const Find& find, const HoldsKey& holdsKey)
{
    // The second attempt looks in the index that a mismatch in the first has just rebuilt. The
    // limit keeps an index that still disagrees from being rebuilt without end; the key then
    // counts as not found.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<DbfIndex::Hit> found = fromIndex(find);
        if (!found)
            return false;
        if (goToIndexed(*found, holdsKey))
            return true;
    }
    return false;
}

// ---- values

bool DbfTable::isNull(int index) const
{
    const DbfField& f = field(index);
    // m_eof alone is not enough: a record appended at the end of the table is being filled in
    // m_record while m_eof is still true, and its fields must be readable.
    return m_eof && m_state == State::Browse ? true
                                             : DbfValue::isBlank(m_record.constData() + f.offset, f.length);
}

double DbfTable::asFloat(int index) const
{
    const DbfField& f = field(index);
    if (m_eof && m_state == State::Browse)
        return 0;
    // Only in Browse, because during an edit the field in m_record may already differ from what
    // the index carries.
    if (index == m_valueField && m_indexedValue && m_state == State::Browse)
        return *m_indexedValue;
    if (f.type == 'L')
        return DbfValue::parseLogical(m_record.at(f.offset)) ? 1 : 0;
    return DbfValue::parseNumber(m_record.constData() + f.offset, f.length).value_or(0);
}

qint64 DbfTable::asInteger(int index) const
{
    // Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives
    // 4. The bound below lies under the largest qint64 (about 9.22e18), which keeps the conversion
    // defined; larger values and NaN give 0.
    const double value = std::nearbyint(asFloat(index));
    return std::fabs(value) < 9.2e18 ? qint64(value) : 0;
}

QDate DbfTable::asDate(int index) const
{
    const DbfField& f = field(index);
    if ((m_eof && m_state == State::Browse) || f.type != 'D')
        return {};
    return DbfValue::parseDate(m_record.constData() + f.offset);
}

bool DbfTable::asBoolean(int index) const
{
    const DbfField& f = field(index);
    return !(m_eof && m_state == State::Browse) && f.type == 'L' &&
           DbfValue::parseLogical(m_record.at(f.offset));
}

QByteArray DbfTable::asBytes(int index) const
{
    const DbfField& f = field(index);
    if (m_eof && m_state == State::Browse)
        return {};
    int length = f.length;
    const char* bytes = m_record.constData() + f.offset;
    // Padding is cut at the end only, so "AB" in a field of four bytes comes back as two bytes
    // while leading blanks stay.
    while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == '\0'))
        --length;
    return QByteArray(bytes, length);
}

char* DbfTable::editableField(int index)
{
    const DbfField& f = field(index);
    if (m_state == State::Browse)
        fail(QStringLiteral("Таблица не в режиме редактирования."));
    // data() gives m_record bytes of its own if it still shares them with m_original, so writing
    // through the pointer leaves the old record intact for cancel() and post().
    return m_record.data() + f.offset;
}

void DbfTable::setFloat(int index, double value)
{
    char* bytes = editableField(index);
    const DbfField& f = field(index);
    if (f.type != 'N' && f.type != 'F')
        fail(QStringLiteral("Поле %1 не числовое.").arg(QString::fromLatin1(f.name)));
    // A value that does not fit throws and leaves the table in its editing state, so the caller
    // can set another value or cancel.
    if (!DbfValue::formatNumber(value, f.length, f.decimals, bytes))
        fail(QStringLiteral("Значение %1 не помещается в поле %2.")
                 .arg(value)
                 .arg(QString::fromLatin1(f.name)));
}

void DbfTable::setInteger(int index, qint64 value)
{
    setFloat(index, double(value));
}

void DbfTable::setDate(int index, QDate date)
{
    char* bytes = editableField(index);
    const DbfField& f = field(index);
    if (f.type != 'D')
        fail(QStringLiteral("Поле %1 не является датой.").arg(QString::fromLatin1(f.name)));
    DbfValue::formatDate(date, bytes);
}

void DbfTable::setBytes(int index, const QByteArray& value)
{
    char* bytes = editableField(index);
    const DbfField& f = field(index);
    // Text that is too long is refused rather than cut; shorter text is padded with blanks below,
    // so nothing of the former value remains.
    if (f.type != 'C' || value.size() > f.length)
        fail(QStringLiteral("Значение не помещается в поле %1.").arg(QString::fromLatin1(f.name)));
    memset(bytes, ' ', size_t(f.length));
    memcpy(bytes, value.constData(), size_t(value.size()));
}

void DbfTable::setNull(int index)
{
    char* bytes = editableField(index);
    // Blanks are what isNull() takes for no value, in a field of any type.
    memset(bytes, ' ', size_t(field(index).length));
}

// ---- editing

void DbfTable::edit()
{
    if (!isActive() || !m_file.isWritable())
        fail(QStringLiteral("Таблица открыта только для чтения."));
    // A second edit() must not take m_original again: cancel() would then bring back a half-edited
    // record, and post() would work out the old index key from it.
    if (m_state != State::Browse)
        return;
    if (m_eof)
        fail(QStringLiteral("Нет текущей записи."));
    m_original = m_record;
    m_indexedValue.reset();
    m_state = State::Edit;
}

void DbfTable::append()
{
    if (!isActive() || !m_file.isWritable())
        fail(QStringLiteral("Таблица открыта только для чтения."));
    if (m_state != State::Browse)
        post();
    // The cursor's place and the record under it are kept so that cancel() can return to them. No
    // record number is given out yet; post() does that.
    m_savedRecordNumber = m_recordNumber;
    m_savedEof = m_eof;
    m_original = m_record;
    m_record.fill(' ');
    m_indexedValue.reset();
    m_state = State::Insert;
}

// Ask for this after the table's writes are done, as the callers that update the index do, so that
// it describes the table the index now agrees with.
DbfTableState DbfTable::tableState() const
{
    return {m_header.recordCount, m_file.stamp()};
}

// Writes the update date together with the count, which is why it is also called when the count
// has not changed. m_header is left to the caller, who raises its count once the write has
// succeeded.
void DbfTable::writeHeaderCount(quint32 recordCount)
{
    const QByteArray bytes = DbfHeader::updateBytes(QDate::currentDate(), recordCount);
    m_file.writeAt(DbfHeader::UpdateDateOffset, bytes.constData(), bytes.size());
}

void DbfTable::post()
{
    if (m_state == State::Browse)
        return;
    m_record[0] = DbfHeader::LiveFlag;
    if (m_batch) {
        postToBatch();
        return;
    }
    // The read-ahead may hold the old bytes of the record about to be written, so it is dropped.
    m_readAheadCount = 0;
    // The index is told before the table's first write and gets the new table state in endUpdate()
    // after the last one.
    if (m_index)
        m_index->beginUpdate();
    if (m_state == State::Insert) {
        const quint32 number = m_header.recordCount;
        if (number >= MaxRecords)
            fail(QStringLiteral("Таблица «%1» заполнена.").arg(shortName(fileName())));
        // The record and a fresh end mark first; only then does the header count it.
        const QByteArray bytes = m_record + DbfHeader::EndOfFile;
        m_file.writeAt(m_header.recordOffset(number), bytes.constData(), bytes.size());
        writeHeaderCount(number + 1);
        // Raised only after both writes: if one of them throws, the count in memory is the old one
        // and the record is still pending in m_record.
        m_header.recordCount = number + 1;
        m_recordNumber = number;
        m_state = State::Browse;
        // This has to come before currentKey(), which returns an empty key while m_eof is set, as
        // it is after an append at the end of the table.
        m_eof = false;
        if (m_index) {
            m_index->add(currentKey().constData(), number, indexedValue(m_record.constData()));
            m_index->endUpdate(tableState());
        }
        return;
    }
    m_file.writeAt(m_header.recordOffset(m_recordNumber), m_record.constData(), m_record.size());
    writeHeaderCount(m_header.recordCount);
    m_state = State::Browse;
    if (m_index) {
        QByteArray oldKey(m_expression->keyLength(), Qt::Uninitialized);
        m_expression->keyOf(m_original.constData(), oldKey.data());
        const QByteArray newKey = currentKey();
        const double newValue = indexedValue(m_record.constData());
        // The values are compared by their bits, so a change from 0 to -0 counts as one and equal
        // NaNs do not. When key and value are both unchanged the entry stays and only the table
        // state is renewed.
        if (oldKey != newKey || std::bit_cast<quint64>(newValue) !=
                                    std::bit_cast<quint64>(indexedValue(m_original.constData()))) {
            // Removal goes first: when only the value has changed both keys are the same, and
            // removing afterwards would hit the entry just added.
            m_index->remove(oldKey.constData(), m_recordNumber);
            m_index->add(newKey.constData(), m_recordNumber, newValue);
        }
        m_index->endUpdate(tableState());
    }
}

void DbfTable::cancel()
{
    // An insert has to return to the record that was current before it, while an edit never left
    // its record. Only the unposted change is undone; what a batch has already gathered stays.
    if (m_state == State::Insert) {
        m_recordNumber = m_savedRecordNumber;
        m_eof = m_savedEof;
    }
    if (m_state != State::Browse)
        m_record = m_original;
    m_state = State::Browse;
}

void DbfTable::deleteRecord()
{
    if (m_state != State::Browse)
        cancel();
    if (m_batch)
        fail(QStringLiteral("Запись нельзя удалить посреди пакета изменений."));
    if (!isActive() || !m_file.isWritable())
        fail(QStringLiteral("Таблица открыта только для чтения."));
    if (m_eof)
        fail(QStringLiteral("Нет текущей записи."));
    // The key is taken while m_record still holds the record, because the index entry is removed
    // by it after the file has been written.
    const QByteArray key = currentKey();
    m_readAheadCount = 0;
    if (m_index)
        m_index->beginUpdate();
    // Deleting changes the flag byte alone: the record keeps its place and number, and the
    // header's count stays the same.
    m_file.writeAt(m_header.recordOffset(m_recordNumber), &DbfHeader::DeletedFlag, 1);
    writeHeaderCount(m_header.recordCount);
    if (m_index) {
        m_index->remove(key.constData(), m_recordNumber);
        m_index->endUpdate(tableState());
    }
    // The cursor moves to the next live record, or to the end if there is none, so a loop that
    // deletes must not call next() as well.
    findLive(m_recordNumber + 1);
}

// ---- batches

void DbfTable::beginBatch()
{
    if (!isActive() || !m_file.isWritable())
        fail(QStringLiteral("Таблица открыта только для чтения."));
    if (m_state != State::Browse)
        post();
    auto batch = std::make_unique<Batch>();
    batch->oldSize = m_file.size();
    const qint64 end = m_header.recordOffset(m_header.recordCount);
    // The tail is what lies past the last counted record, at most 16 bytes: a single end mark
    // gives 1, a file that stops right after its last record gives 0. The lower bound covers a
    // file shorter than its header says.
    batch->oldTail.resize(qMax<qint64>(0, qMin<qint64>(batch->oldSize - end, 16)));
    if (!m_file.readAt(end, batch->oldTail.data(), batch->oldTail.size()))
        readFailed();
    // The batch is installed only now, so a failed read above leaves the table outside a batch.
    m_batch = std::move(batch);
}

void DbfTable::postToBatch()
{
    Batch& batch = *m_batch;
    if (m_state == State::Insert) {
        // The header's count stands still during a batch, so the number comes from both: with 100
        // records counted and 2 already added, the next one is number 102.
        const quint32 number = m_header.recordCount + batch.appended;
        if (number >= MaxRecords)
            fail(QStringLiteral("Таблица «%1» заполнена.").arg(shortName(fileName())));
        batch.pending += m_record;
        if (m_index && !batch.rebuild) {
            char key[DbfKeyExpression::MaxKeyLength];
            m_expression->keyOf(m_record.constData(), key);
            batch.added.push_back(m_index->entry(key, number, indexedValue(m_record.constData())));
            // Beyond this many entries the commit builds the index from the records, so those
            // gathered are let go and no more are collected.
            if (m_index->prefersRebuild(batch.added.size())) {
                batch.rebuild = true;
                batch.added = std::vector<DbfIndex::Entry>(); // `= {}` would keep its memory
            }
        }
        ++batch.appended;
        m_recordNumber = number;
        m_eof = false;
        m_state = State::Browse;
        // The records go past the counted end of the table, where the unchanged header does not
        // yet include them.
        if (batch.pending.size() >= BatchWriteBytes)
            flushBatchRecords();
        return;
    }
    batch.keep(m_recordNumber, m_record);
    m_state = State::Browse;
}

void DbfTable::flushBatchRecords()
{
    Batch& batch = *m_batch;
    if (batch.pending.isEmpty())
        return;
    // The place follows the records already written: with 100 counted and 50 written, the pending
    // ones start at record 150. The first such write covers the old end mark, which is why
    // beginBatch() keeps it.
    m_file.writeAt(m_header.recordOffset(m_header.recordCount + batch.written), batch.pending.constData(),
                   batch.pending.size());
    // The pending bytes hold every record from written up to appended, so once they are out the
    // two are equal.
    batch.written = batch.appended;
    batch.pending.clear();
}

void DbfTable::commitBatch()
{
    if (!m_batch)
        return;
    if (m_state != State::Browse)
        post();
    Batch& batch = *m_batch;
    if (batch.appended == 0 && batch.changed.empty()) {
        m_batch.reset();
        return;
    }
    m_readAheadCount = 0;
    // After this the changes are in record order, one for each record, so the rewriting goes
    // through the file in one direction and each old record is saved once.
    mergeChanges();
    const int length = m_header.recordLength;
    std::size_t rewritten = 0;
    try {
        if (m_index)
            m_index->beginUpdate();
        if (batch.appended > 0) {
            // The end mark goes out with the last records; if those were already flushed, it is
            // written alone behind them.
            batch.pending += DbfHeader::EndOfFile;
            flushBatchRecords();
        }
        batch.originals.resize(qsizetype(batch.changed.size()) * length);
        // The old bytes of a record are read just before it is overwritten, so the first
        // `rewritten` entries of originals are what undoBatch() needs.
        for (const Batch::Change& change : batch.changed) {
            const qint64 offset = m_header.recordOffset(change.recordNumber);
            if (!m_file.readAt(offset, batch.originals.data() + qsizetype(rewritten) * length, length))
                readFailed();
            ++rewritten; // counted first: a failed write may have left part of its bytes
            m_file.writeAt(offset, batch.record(change), length);
        }
        // The header comes last, so until then the file still counts the old number of records and
        // everything above can be put back.
        writeHeaderCount(m_header.recordCount + batch.appended);
    } catch (...) {
        undoBatch(rewritten);
        throw;
    }
    m_header.recordCount += batch.appended;
    // Moved out so that the table is no longer in a batch while the index is brought up to date.
    // `batch` refers to what m_batch owned and must not be used after the reset.
    Batch done = std::move(batch);
    m_batch.reset();
    if (!m_index)
        return;
    // A changed record counts twice, as it may need one entry removed and one added: 3 new and 5
    // changed records make 13.
    if (done.rebuild || m_index->prefersRebuild(done.added.size() + 2 * done.changed.size())) {
        // The batch's records are written: their copies go before the build needs its memory.
        done = Batch();
        rebuildIndex(m_indexFileName);
        return;
    }
    std::vector<DbfIndex::Entry> removed;
    char oldKey[DbfKeyExpression::MaxKeyLength];
    char newKey[DbfKeyExpression::MaxKeyLength];
    for (std::size_t i = 0; i < done.changed.size(); ++i) {
        const quint32 number = done.changed[i].recordNumber;
        const char* original = done.original(i, length);
        const char* record = done.record(done.changed[i]);
        m_expression->keyOf(original, oldKey);
        m_expression->keyOf(record, newKey);
        const double oldValue = indexedValue(original);
        const double newValue = indexedValue(record);
        // A change that touches neither the key nor the indexed value needs nothing from the
        // index.
        if (memcmp(oldKey, newKey, size_t(m_expression->keyLength())) == 0 &&
            std::bit_cast<quint64>(oldValue) == std::bit_cast<quint64>(newValue))
            continue;
        removed.push_back(m_index->entry(oldKey, number, oldValue));
        done.added.push_back(m_index->entry(newKey, number, newValue));
    }
    m_index->updateMany(removed, done.added, tableState());
}

void DbfTable::mergeChanges()
{
    // A record changed twice takes the bytes of the last change.
    Batch& batch = *m_batch;
    // The sort has to be stable, so that changes of one record stay in the order they were posted
    // and the last one wins below. Changes to records 7, 3 and 7 become 3, 7, 7 and then 3 and the
    // later 7.
    std::stable_sort(
        batch.changed.begin(), batch.changed.end(),
        [](const Batch::Change& a, const Batch::Change& b) { return a.recordNumber < b.recordNumber; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < batch.changed.size(); ++i) {
        if (kept > 0 && batch.changed[kept - 1].recordNumber == batch.changed[i].recordNumber)
            batch.changed[kept - 1] = batch.changed[i];
        else
            batch.changed[kept++] = batch.changed[i];
    }
    batch.changed.resize(kept);
}

void DbfTable::undoBatch(std::size_t rewritten)
{
    // The records rewritten lie in blocks the file already has, so that putting them back needs
    // no room on the disk.
    const Batch& batch = *m_batch;
    // Only the records counted in `rewritten` have their old bytes saved. An error with one of
    // them is passed over so that the others are still put back and the first error reaches the
    // caller.
    for (std::size_t i = 0; i < rewritten; ++i) {
        try {
            m_file.writeAt(m_header.recordOffset(batch.changed[i].recordNumber),
                           batch.original(i, m_header.recordLength), m_header.recordLength);
        } catch (const std::exception&) {
        }
    }
    restoreTail();
    // Released only after restoreTail(), which reads the old tail and size from it.
    m_batch.reset();
    // The cursor goes to the end because m_record may hold a record that the file no longer has,
    // or bytes it never received.
    m_eof = true;
    m_recordNumber = m_header.recordCount;
    m_state = State::Browse;
    // The index saw no change: it is declared clean for the table as it now stands.
    if (m_index)
        m_index->updateMany({}, {}, tableState());
}

void DbfTable::restoreTail()
{
    const Batch& batch = *m_batch;
    try {
        // m_header still has the count from before the batch, so this is where the old tail began.
        // The truncation then takes off the records added behind it.
        m_file.writeAt(m_header.recordOffset(m_header.recordCount), batch.oldTail.constData(),
                       batch.oldTail.size());
    } catch (const std::exception&) {
    }
    m_file.truncate(batch.oldSize);
}

void DbfTable::cancelBatch()
{
    if (!m_batch)
        return;
    // An edit or insert not yet posted is dropped first, before the batch it would have gone to.
    cancel();
    // Changed records are kept in memory until the commit, so added records already flushed are
    // all there is to take back from the file.
    if (m_batch->written > 0)
        restoreTail();
    m_batch.reset();
    m_eof = true;
    m_recordNumber = m_header.recordCount;
}
