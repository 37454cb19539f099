#pragma once

#include "archive/ArchiveRead.h"
#include "catalogue/CatalogueIndex.h"
#include "formats/dbf/DbfTable.h"

#include <QDate>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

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
    void close();
    bool isOpen() const { return m_table.isActive(); }
    bool isWritable() const { return isOpen() && !m_readOnly; }
    QString errorString() const { return m_errorString; }
    // Why the last open() could not convert a level-7 table, for the user; empty otherwise.
    QString conversionError() const { return m_conversionError; }
    // Why the index lives in memory only for this run (its file cannot be written), for a
    // status line; empty while the index file is kept current.
    QString indexWarning() const { return m_table.indexWarning(); }

    // The record of the currency and date, with its rate, when the archive holds it; none when it
    // does not or is closed. Nothing throws: a table that cannot be read gives a failed read.
    ArchiveRead LocateCurs(CatalogueIndex index, QDate date);

    // Hands over the date and rate of every record of this currency, in file order, from the
    // index alone: the archive's records are not read. Ok when the walk went through (a closed
    // archive has no records); failed, after the records handed over so far, when the table
    // cannot be read.
    ArchiveRead forEachRecordOf(CatalogueIndex index,
                                const std::function<void(QDate cursDate, double curs)>& visit);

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
            Removed,  // the record was deleted
            Absent,   // the archive held no record to delete
            Closed,   // the archive is not open for writing
            Failed    // the table refused the change or could not be read; nothing was written
        };
        Outcome outcome = Outcome::Failed;
        double archived = 0.0; // the rate the archive held, for Same, Kept and Replaced
        QString error;         // why, for Failed
        bool written() const { return outcome == Outcome::Stored || outcome == Outcome::Replaced; }
    };
    // The one way a rate enters the archive: one record per currency and date. Nothing throws; a
    // record the table refuses is cancelled.
    StoreResult store(CatalogueIndex index, QDate date, double curs, Existing existing);

    struct DatedRate
    {
        QDate date;
        double rate = 0;
    };
    // Many rates of one currency stored as store() would store them one after another (a date
    // given twice: the first rate kept, the last with Replace), written in one batch: Stored when
    // the batch went through, and on any failure nothing is written and the error says why.
    StoreResult store(CatalogueIndex index, const QList<DatedRate>& rates, Existing existing);

    // Deletes the record of the currency and date: Removed, or Absent when the archive holds none.
    StoreResult remove(CatalogueIndex index, QDate date);

private:
    // Why a store cannot begin: the archive is not open for writing (Closed), or the index names
    // no foreign currency (Failed); nothing when it can.
    std::optional<StoreResult> refusal(CatalogueIndex index) const;
    static const QString KeyExpression;
    static const QString ConversionFileName; // in GetTempDir()

    // The record under the cursor.
    int valutaId() const;
    QDate cursDate() const;
    double curs() const;

    // The cursor's record calls, for the writers alone.
    void edit();
    void append();
    void setValutaId(int valutaId);
    void setCursDate(QDate date);
    // Throws std::runtime_error for a figure that is not a rate, as for one too wide for CURS.
    void setCurs(double curs);
    void post();
    void cancel();
    void deleteRecord();

    // The key's part of a currency number, STR(VALUTAID,3), in `out` (3 bytes); false when the
    // number does not fit three places.
    static bool idPrefix(int valutaId, char* out);
    // True when the archive holds the record of the currency (catalogue row) and date; the cursor
    // then stands on it. Throws when the table cannot be read.
    bool locate(CatalogueIndex index, QDate date);
    void walkRecordsOf(CatalogueIndex index, const std::function<void(QDate cursDate, double curs)>& visit);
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
