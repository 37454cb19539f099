/*
 * Reads and writes exchange rates in a dBase table through one shared cursor. An opening finds the
 * three fields and the index; only then can a currency's catalogue row and a date be turned into a
 * key and looked up. The writers build on that lookup: locate() leaves the cursor on the record,
 * which is then edited or deleted, while a miss leads to an append. Lookups, stores and deletes
 * run inside failureOf(), so an engine exception reaches the caller as a result value.
 */
#include "archive/ArchiveTable.h"

#include "catalogue/Catalogue.h"
#include "formats/dbf/DbfRecordWalk.h"
#include "system/userdirs/PrivateFolder.h"
#include "system/wholefile/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

const QString ArchiveTable::FileName = QStringLiteral("Valuta.DBF");
const QString ArchiveTable::IndexName = QStringLiteral("VALUTA.CDX");
// Currency 36 on 5 March 2024 has the key " 3620240305". The currency comes first, so one
// currency's records lie together in the index, in date order. idPrefix() must build the first
// three characters exactly as STR does, or lookups miss.
const QString ArchiveTable::KeyExpression = QStringLiteral("STR(VALUTAID,3)+DTOS(CURSDATE)");
const QString ArchiveTable::ConversionFileName = QStringLiteral("TMP.dbf");

namespace {

[[noreturn]] void fail(const QString& message)
{
    // toStdString() encodes as UTF-8, which failureOf() decodes again; the Russian texts survive
    // only while both sides agree.
    throw std::runtime_error(message.toStdString());
}

// Runs `work` and returns why it failed, or nothing when it went through. The table engine
// reports what it cannot read or write by an exception; here, and only here, it becomes a value.
template <typename Work> std::optional<QString> failureOf(Work&& work)
{
    try {
        std::forward<Work>(work)();
        return std::nullopt;
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        // An exception without a text still gets one here, because convertToLevel4() takes an
        // empty string to mean success.
        return message.isEmpty() ? QStringLiteral("Архив курсов не удалось прочитать или записать.")
                                 : message;
    }
}

} // namespace

QList<DbfField> ArchiveTable::fieldDefinitions()
{
    // Eighteen places with nine decimals and the point leave eight places for the whole part of a
    // number.
    return {{"VALUTAID", 'N', 18, 9, 0}, {"CURSDATE", 'D', 8, 0, 0}, {"CURS", 'N', 18, 9, 0}};
}

namespace {

// Writes `value` as exactly `width` decimal digits.
void putDigits(char* out, int value, int width)
{
    // Fills from the right: 36 at width 2 writes '6', then '3'. The value must not be negative,
    // since its remainders would give characters below '0'. A value with fewer digits than the
    // width gets leading zeros.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

} // namespace

bool ArchiveTable::idPrefix(int valutaId, char* out)
{
    // STR(VALUTAID,3): right-aligned in three places, the sign before the digits.
    if (valutaId < -99 || valutaId > 999)
        return false;
    const int magnitude = valutaId < 0 ? -valutaId : valutaId;
    const int digits = magnitude >= 100 ? 3 : magnitude >= 10 ? 2 : 1;
    // The blanks go in first, so that only digits and sign need placing: 36 gives " 36", -5 gives
    // " -5" and -99 fills all three places. No terminating zero is written, so callers pass the
    // length 3 along with the buffer.
    memset(out, ' ', 3);
    putDigits(out + 3 - digits, magnitude, digits);
    if (valutaId < 0)
        out[2 - digits] = '-';
    return true;
}

bool ArchiveTable::open(const QString& folder, std::chrono::milliseconds lockWait)
{
    close();
    m_conversionError.clear();
    // The absolute path keeps later reopenings on the same folder even if the working directory
    // changes, and the closing slash lets file names simply be appended.
    m_folder = QDir(folder).absolutePath() + u'/';
    m_lockWait = lockWait;
    m_readOnly = false;
    m_errorString.clear();
    // A conversion that fails only fills m_conversionError and the opening still succeeds. An
    // exception gets here from it only when the table cannot be reopened afterwards.
    const std::optional<QString> failure = failureOf([this] {
        openTable();
        if (m_table.tableLevel() == 7)
            convertToLevel4();
    });
    if (!failure)
        return true;
    m_errorString = *failure;
    // The failure may have come after the table file was opened, for instance over a missing
    // field, so it is closed to make isOpen() false.
    close();
    return false;
}

bool ArchiveTable::openForReading(const QString& folder)
{
    close();
    m_conversionError.clear();
    m_folder = QDir(folder).absolutePath() + u'/';
    m_lockWait = {};
    // Must be set before openTable(), which decides by it whether a missing table is created and
    // whether the file is opened for writing.
    m_readOnly = true;
    m_errorString.clear();
    const std::optional<QString> failure = failureOf([this] { openTable(); });
    if (!failure)
        return true;
    m_errorString = *failure;
    close();
    return false;
}

void ArchiveTable::openTable()
{
    const QString path = m_folder + FileName;
    if (!QFileInfo::exists(path)) {
        if (m_readOnly)
            fail(QStringLiteral("Архив курсов «%1» не найден.").arg(QDir::toNativeSeparators(path)));
        DbfTable::create(path, fieldDefinitions());
    }
    m_table.open(path, !m_readOnly, m_lockWait);
    m_valutaIdField = m_table.fieldIndex("VALUTAID");
    m_cursDateField = m_table.fieldIndex("CURSDATE");
    m_cursField = m_table.fieldIndex("CURS");
    // The range test comes first because a missing field has a negative index, which must not
    // reach fields().
    const auto numeric = [this](int field) {
        return field >= 0 && (m_table.fields()[field].type == 'N' || m_table.fields()[field].type == 'F');
    };
    if (!numeric(m_valutaIdField) || !numeric(m_cursField) || m_cursDateField < 0 ||
        m_table.fields()[m_cursDateField].type != 'D')
        fail(QStringLiteral("В таблице «%1» нет полей архива курсов.").arg(FileName));
    // Opened last, once the fields named in the key expression are known to exist with usable
    // types.
    m_table.openIndex(m_folder + IndexName, KeyExpression, "CURS");
}

void ArchiveTable::convertToLevel4()
{
    // Nothing old is touched until the new table is whole on the disk: the copy is written and
    // checked in the temporary folder, then put in place of the table in one step. On any
    // failure the level-7 table stays as it was and is used for this run; the conversion is
    // tried again at the next start.
    const QString temporary = GetTempDir() + ConversionFileName;
    QString error = failureOf([&] { writeLevel4Copy(temporary); }).value_or(QString());
    if (error.isEmpty()) {
        // The table is closed before its file is replaced, and reopened at the end of this method.
        m_table.close();
        WholeFile table(m_folder + FileName);
        // The chain stops at the first step that fails, so commit() is reached only with a
        // complete copy. The old index file is removed only after the replacement; openTable()
        // then builds one for the new table.
        if (table.open() && table.copyFrom(temporary) && table.commit())
            QFile::remove(m_folder + IndexName);
        else
            error = QStringLiteral("Не удалось записать файл «%1»: %2").arg(FileName, table.errorString());
    }
    QFile::remove(temporary);
    if (!error.isEmpty())
        m_conversionError =
            QStringLiteral("Архив курсов «%1» не удалось перевести в формат dBase IV. %2\n"
                           "Архив оставлен как был; перевод будет повторён при следующем запуске.")
                .arg(QDir::toNativeSeparators(m_folder + FileName), error);
    // The table is still open when writing the copy failed. Otherwise it was closed above and is
    // reopened here, whether or not the replacement succeeded, which also finds the field
    // positions again.
    if (!m_table.isActive())
        openTable();
}

void ArchiveTable::writeLevel4Copy(const QString& fileName)
{
    WholeFile copy(fileName);
    if (!copy.open())
        fail(QStringLiteral("Не удалось создать файл «%1»: %2").arg(fileName, copy.errorString()));
    const quint32 records = DbfRecordWalk(m_table).copyTo(copy);
    if (!copy.commit())
        fail(QStringLiteral("Не удалось записать файл «%1»: %2").arg(fileName, copy.errorString()));
    // Read back: a level-4 table holding every record copied.
    DbfTable check;
    check.open(fileName, false);
    // The new file holds nothing but the copied records, so its physical count must equal the
    // number copyTo() returned.
    if (check.tableLevel() != 4 || check.physicalRecordCount() != records)
        fail(QStringLiteral("Файл «%1» записан не полностью.").arg(fileName));
}

void ArchiveTable::close()
{
    m_table.close();
    m_valutaIdField = m_cursDateField = m_cursField = -1;
}

ArchiveRead ArchiveTable::LocateCurs(CatalogueIndex index, QDate date)
{
    double rate = 0.0;
    bool found = false;
    const std::optional<QString> failure = failureOf([&] {
        // The rate is read within the same guarded call, since reading the field can fail just as
        // the lookup can.
        found = locate(index, date);
        if (found)
            rate = curs();
    });
    if (failure)
        return ArchiveRead::failed(*failure);
    return found ? ArchiveRead::record(rate, date) : ArchiveRead::none();
}

bool ArchiveTable::locate(CatalogueIndex index, QDate date)
{
    if (!isOpen() || !inCatalogue(index))
        return false;
    const int id = valutaInfo(index).ValutaId;
    // A currency number that does not fit the key's three places has no key.
    char prefix[3];
    if (!idPrefix(id, prefix) || !m_table.locateDated(QByteArrayView(prefix, 3), date))
        return false;
    // The record found holds the key, STR(VALUTAID,3)+DTOS(CURSDATE): this currency and date.
    return true;
}

int ArchiveTable::valutaId() const
{
    return isOpen() ? int(m_table.asInteger(m_valutaIdField)) : 0;
}

QDate ArchiveTable::cursDate() const
{
    return isOpen() ? m_table.asDate(m_cursDateField) : QDate();
}

double ArchiveTable::curs() const
{
    // The check keeps the field index -1 of a closed table from reaching the engine. The 0
    // returned then is not a rate by isRate().
    return isOpen() ? m_table.asFloat(m_cursField) : 0;
}

void ArchiveTable::edit()
{
    m_table.edit();
}

void ArchiveTable::append()
{
    m_table.append();
}

void ArchiveTable::setValutaId(int valutaId)
{
    m_table.setInteger(m_valutaIdField, valutaId);
}

void ArchiveTable::setCursDate(QDate date)
{
    m_table.setDate(m_cursDateField, date);
}

bool ArchiveTable::isRate(double curs)
{
    // Infinity is above 0, so the comparison alone would let it through.
    return std::isfinite(curs) && curs > 0;
}

void ArchiveTable::setCurs(double curs)
{
    if (!isRate(curs))
        fail(QStringLiteral("Значение %1 не является курсом.").arg(curs));
    m_table.setFloat(m_cursField, curs);
}

void ArchiveTable::post()
{
    m_table.post();
}

void ArchiveTable::cancel()
{
    m_table.cancel();
}

void ArchiveTable::deleteRecord()
{
    m_table.deleteRecord();
}

ArchiveTable::StoreResult ArchiveTable::remove(CatalogueIndex index, QDate date)
{
    StoreResult result;
    if (!isWritable()) {
        result.outcome = StoreResult::Outcome::Closed;
        return result;
    }
    // Absent stands unless a record is found. Removed is set only after the deletion returned, and
    // a failure overrides both.
    result.outcome = StoreResult::Outcome::Absent;
    const std::optional<QString> failure = failureOf([&] {
        if (locate(index, date)) {
            deleteRecord();
            result.outcome = StoreResult::Outcome::Removed;
        }
    });
    if (failure) {
        result.outcome = StoreResult::Outcome::Failed;
        result.error = *failure;
    }
    return result;
}

std::optional<ArchiveTable::StoreResult> ArchiveTable::refusal(CatalogueIndex index) const
{
    StoreResult result;
    if (!isWritable()) {
        result.outcome = StoreResult::Outcome::Closed;
        return result;
    }
    // Only the error is set, as a fresh StoreResult already has the outcome Failed. The rouble is
    // refused because rates are themselves given in roubles.
    if (index == RoubleIndex || !inCatalogue(index)) {
        result.error = QStringLiteral("Нет валюты с номером строки %1.").arg(index.row());
        return result;
    }
    return std::nullopt;
}

ArchiveTable::StoreResult ArchiveTable::store(CatalogueIndex index, QDate date, double curs,
                                              Existing existing)
{
    if (const std::optional<StoreResult> refused = refusal(index))
        return *refused;
    StoreResult result;
    const std::optional<QString> failure = failureOf([&] {
        if (locate(index, date)) {
            // Read before any edit, so that the caller learns the earlier rate even when it is
            // replaced. Against a stored 92.123456789, a new 92.1234567893 differs by 3e-10 and
            // counts as the same.
            result.archived = this->curs();
            // The archive keeps nine decimals: a rate that rounds to the stored one is the same.
            if (std::abs(result.archived - curs) < 5e-10) {
                result.outcome = StoreResult::Outcome::Same;
                return;
            }
            if (existing == Existing::Keep) {
                result.outcome = StoreResult::Outcome::Kept;
                return;
            }
            // Only the rate changes on this path; currency and date, which form the key, stay as
            // they are.
            edit();
            result.outcome = StoreResult::Outcome::Replaced;
        } else {
            append();
            setValutaId(valutaInfo(index).ValutaId);
            setCursDate(date);
            result.outcome = StoreResult::Outcome::Stored;
        }
        // A figure that is not a rate is refused only here, with the edit or append already begun;
        // the cancel() below drops that unfinished record.
        setCurs(curs);
        post();
    });
    if (failure) {
        cancel();
        result.outcome = StoreResult::Outcome::Failed;
        result.error = *failure;
    }
    return result;
}

ArchiveTable::StoreResult ArchiveTable::store(CatalogueIndex index, const QList<DatedRate>& rates,
                                              Existing existing)
{
    if (const std::optional<StoreResult> refused = refusal(index))
        return *refused;
    StoreResult result;
    // One rate a date, the one a run of store() calls would leave: the first when the archive's
    // record is kept, the last when it is replaced. Written in the order given.
    std::vector<std::pair<qint64, qsizetype>> byDate;
    byDate.reserve(size_t(rates.size()));
    for (qsizetype i = 0; i < rates.size(); ++i)
        byDate.emplace_back(rates.at(i).date.toJulianDay(), i);
    // Pairs sort by day and then by position in the list, so rates of one date become neighbours
    // in the order they were given.
    std::sort(byDate.begin(), byDate.end());
    std::vector<qsizetype> chosen;
    chosen.reserve(byDate.size());
    for (std::size_t i = 0; i < byDate.size(); ++i) {
        const bool firstOfDate = i == 0 || byDate[i - 1].first != byDate[i].first;
        const bool lastOfDate = i + 1 == byDate.size() || byDate[i + 1].first != byDate[i].first;
        // With 5 March, 4 March and 5 March at positions 0, 1 and 2, the sorted positions are 1,
        // 0, 2. Keep picks 1 and 0, Replace picks 1 and 2.
        if (existing == Existing::Keep ? firstOfDate : lastOfDate)
            chosen.push_back(byDate[i].second);
    }
    byDate = std::vector<std::pair<qint64, qsizetype>>(); // `= {}` would keep its memory
    // Back from date order to the order of the caller's list.
    std::sort(chosen.begin(), chosen.end());
    const int id = valutaInfo(index).ValutaId;
    const std::optional<QString> failure = failureOf([&] {
        m_table.beginBatch();
        for (const qsizetype at : chosen) {
            const DatedRate& quotation = rates.at(at);
            // Each date was chosen once, so no lookup in this loop depends on a record appended
            // earlier in it.
            if (locate(index, quotation.date)) {
                if (existing == Existing::Keep || std::abs(curs() - quotation.rate) < 5e-10)
                    continue;
                edit();
            } else {
                append();
                setValutaId(id);
                setCursDate(quotation.date);
            }
            setCurs(quotation.rate);
            post();
        }
        chosen = std::vector<qsizetype>();
        m_table.commitBatch();
        // Stored means that the batch went through, even if the list was empty or every rate was
        // skipped; `archived` stays 0 here.
        result.outcome = StoreResult::Outcome::Stored;
    });
    if (failure) {
        // Drops the whole batch, including records already posted in the loop.
        m_table.cancelBatch();
        result.outcome = StoreResult::Outcome::Failed;
        result.error = *failure;
    }
    return result;
}

ArchiveRead ArchiveTable::forEachRecordOf(CatalogueIndex index,
                                          const std::function<void(QDate cursDate, double curs)>& visit)
{
    // An exception thrown by `visit` itself also ends the walk and is returned as a failed read.
    const std::optional<QString> failure = failureOf([&] { walkRecordsOf(index, visit); });
    return failure ? ArchiveRead::failed(*failure) : ArchiveRead::none();
}

void ArchiveTable::walkRecordsOf(CatalogueIndex index,
                                 const std::function<void(QDate cursDate, double curs)>& visit)
{
    char prefix[3];
    // A closed archive, an unknown row or a number too wide for the key ends the walk without an
    // exception, so the caller gets an ok result with no records.
    if (!isOpen() || !inCatalogue(index) || !idPrefix(valutaInfo(index).ValutaId, prefix))
        return;
    for (const DbfRecordWalk::DatedValue& rate :
         DbfRecordWalk(m_table).datedValues(QByteArrayView(prefix, 3)))
        visit(rate.date(), rate.value);
}
