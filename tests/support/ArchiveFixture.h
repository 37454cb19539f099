#pragma once

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"

#include <QTest>

// The catalogue index of the currency with this number.
inline int indexOfValutaId(int valutaId)
{
    return valutaIndexOfId(valutaId);
}

// Stores one rate record through the archive's one write path, as the program stores a rate.
inline bool storeRate(ArchiveTable& archive, int valutaId, QDate date, double curs)
{
    return archive.store(indexOfValutaId(valutaId), date, curs, ArchiveTable::Existing::Replace).written();
}

// Appends one rate record with the rate written straight into the table, past the archive's own
// check of a rate: the way a damaged record's 0 gets into an archive.
inline void storeRawRate(ArchiveTable& archive, int valutaId, QDate date, double curs)
{
    DbfTable& table = archive.table();
    table.append();
    table.setInteger(table.fieldIndex("VALUTAID"), valutaId);
    table.setDate(table.fieldIndex("CURSDATE"), date);
    table.setFloat(table.fieldIndex("CURS"), curs);
    table.post();
}
