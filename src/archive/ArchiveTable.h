#pragma once

#include "formats/dbf/DbfTable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>

// The rates archive `taValuta`: the dBase IV table "Valuta.DBF" beside the program with one
// record per currency and quotation date (VALUTAID N 18.9, CURSDATE D 8, CURS N 18.9) and its
// index "VALUTA.CDX" over STR(VALUTAID,3)+DTOS(CURSDATE).
//
// open() is the start-up opening: it creates a missing table, rebuilds a missing index and
// converts a level-7 table to level 4. When it fails the table stays closed, and every lookup
// then misses and every writer leaves it alone.
class ArchiveTable
{
public:
    static const QString FileName;
    static const QString IndexName;
    static const QString KeyExpression;
    static const QString ConversionFileName; // in GetTempDir()

    // The three fields at their widths.
    static QList<DbfField> fieldDefinitions();
    // What may stand as a rate: a finite number of roubles above 0.
    static bool isRate(double curs);

    // Opens the archive in `folder`. False when it could not be opened or created; the table is
    // then closed and errorString() says why. A level-7 table that cannot be converted stays as it
    // was and open for the run, and conversionError() says why. The table is locked against other
    // writers while it is open; when another program holds it, opening waits up to `lockWait`.
    bool open(const QString& folder, std::chrono::milliseconds lockWait = {});
    // Opens the archive in `folder` for reading only, without taking the writers' lock, so that a
    // script reads it while another copy writes: nothing is created, converted or written; the
    // index file is used when it matches the table, else the index is built in memory. False when
    // there is no archive or it cannot be read.
    bool openForReading(const QString& folder);
    bool isWritable() const { return isOpen() && !m_readOnly; }
    QString errorString() const { return m_errorString; }
    // Why the last open() could not convert a level-7 table, for the user; empty otherwise.
    QString conversionError() const { return m_conversionError; }
    // Why the index lives in memory only for this run (its file cannot be written), for a
    // status line; empty while the index file is kept current.
    QString indexWarning() const { return m_table.indexWarning(); }
    void close();
    bool isOpen() const { return m_table.isActive(); }
    int tableLevel() const { return m_table.tableLevel(); }
    QString folder() const { return m_folder; }

    // True when the archive holds the record of the currency (catalogue index) and date; the
    // cursor then stands on it. A miss leaves the cursor where it stood; a record found by key
    // whose date or currency is not exactly the one asked for gives false with the cursor on it.
    bool LocateCurs(int index, QDate date);
    bool LocateCurs(int index, const QDateTime& moment);

    // What store() does with a record the archive already holds for the currency and date.
    enum class Existing
    {
        Keep,   // a rate from outside (the service): the archive's record is the truth
        Replace // the user's own change, on the archive page or by an import that asked
    };
    struct StoreResult
    {
        enum class Outcome
        {
            Stored,   // a new record
            Same,     // the archive already held this rate
            Kept,     // the archive holds another rate and keeps it
            Replaced, // the record's rate was changed
            Closed,   // the archive is not open for writing
            Failed    // the table refused the record; nothing was written
        };
        Outcome outcome = Outcome::Failed;
        double archived = 0.0; // the rate the archive held, for Same, Kept and Replaced
        QString error;         // why, for Failed
        bool written() const { return outcome == Outcome::Stored || outcome == Outcome::Replaced; }
    };
    // The one way a rate enters the archive: one record per currency (catalogue index) and date.
    // Nothing throws; a record the table refuses is cancelled.
    StoreResult store(int index, QDate date, double curs, Existing existing);

    struct DatedRate
    {
        QDate date;
        double rate = 0;
    };
    // Many rates of one currency (catalogue index) stored as store() would store them one after
    // another (a date given twice: the first rate kept, the last with Replace), written in one
    // batch: on any failure nothing is written and the error says why. Nothing throws.
    StoreResult storeAll(int index, const QList<DatedRate>& rates, Existing existing);

    // The record under the cursor.
    int valutaId() const;
    QDate cursDate() const;
    double curs() const;

    // Deletes the record under the cursor.
    void deleteRecord();

    // Hands over the date and rate of every record of this currency (catalogue index), in file
    // order, from the index alone: the archive's records are not read.
    void forEachRecordOf(int index, const std::function<void(QDate cursDate, double curs)>& visit);

    // The table itself, for walks in file order.
    DbfTable& table() { return m_table; }

private:
    // The cursor's record calls, for store() alone.
    void edit();
    void append();
    void setValutaId(int valutaId);
    void setCursDate(QDate date);
    // Throws std::runtime_error for a figure that is not a rate, as for one too wide for CURS.
    void setCurs(double curs);
    void post();
    void cancel();

    // The key's part of a currency number, STR(VALUTAID,3), in `out` (3 bytes); false when the
    // number does not fit three places.
    static bool idPrefix(int valutaId, char* out);
    bool locate(int index, QDate date, bool wholeDay);
    void openTable();
    void convertToLevel4();
    // Writes every live record into a new level-4 table file and reads it back; throws when
    // that fails.
    void writeLevel4Copy(const QString& fileName);

    QString m_folder;
    QString m_conversionError;
    QString m_errorString;
    std::chrono::milliseconds m_lockWait{};
    bool m_readOnly = false;
    DbfTable m_table;
    int m_valutaIdField = -1;
    int m_cursDateField = -1;
    int m_cursField = -1;
};
