#pragma once

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

// The catalogue index of the currency with this number; -1 when no row carries it.
inline CatalogueIndex indexOfValutaId(int valutaId)
{
    return valutaIndexOfId(valutaId).value_or(CatalogueIndex(-1));
}

// Stores one rate record through the archive's one write path, as the program stores a rate.
inline bool storeRate(ArchiveTable& archive, int valutaId, QDate date, double curs)
{
    return archive.store(indexOfValutaId(valutaId), date, curs, ArchiveTable::Existing::Replace).written();
}

// Appends one rate record with the rate written straight into the table file of the archive in
// `folder`, past the archive's own check of a rate: the way a damaged record's 0 gets into an
// archive. The archive is closed for the write and opened again over the changed table.
inline void storeRawRate(ArchiveTable& archive, const QString& folder, int valutaId, QDate date, double curs)
{
    archive.close();
    {
        DbfTable table;
        table.open(folder + u'/' + ArchiveTable::FileName);
        table.append();
        table.setInteger(table.fieldIndex("VALUTAID"), valutaId);
        table.setDate(table.fieldIndex("CURSDATE"), date);
        table.setFloat(table.fieldIndex("CURS"), curs);
        table.post();
    }
    QVERIFY(archive.open(folder));
}

// The table file of the archive in `folder`, opened for reading through the dBase engine itself
// (beside an archive that has it open for writing): what the archive wrote, record by record.
inline std::unique_ptr<DbfTable> archiveFile(const QString& folder)
{
    auto table = std::make_unique<DbfTable>();
    table->open(folder + u'/' + ArchiveTable::FileName, false);
    return table;
}

// Dates the index file of the archive in `folder` back, so that indexWritten() tells whether an
// opening since built it anew (a build writes the file; an opening that reads it does not).
inline void backdateIndex(const QString& folder)
{
    QFile index(folder + u'/' + ArchiveTable::IndexName);
    QVERIFY(index.open(QIODevice::ReadWrite));
    QVERIFY(index.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
}

inline bool indexWritten(const QString& folder)
{
    return QFileInfo(folder + u'/' + ArchiveTable::IndexName).lastModified().date() != QDate(2000, 1, 1);
}
