#pragma once

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"

#include <QTest>

// The catalogue index of the currency with this number.
inline int indexOfValutaId(int valutaId)
{
    return valutaIndexOfId(valutaId);
}

// Appends one rate record, as the rate lookup stores a rate it fetched.
inline void storeRate(ArchiveTable& archive, int valutaId, QDate date, double curs)
{
    archive.append();
    archive.setValutaId(valutaId);
    archive.setCursDate(date);
    archive.setCurs(curs);
    archive.post();
}

// Appends one rate record with the rate written straight into its field, past the archive's own
// check of a rate: the way a damaged record's 0 gets into an archive.
inline void storeRawRate(ArchiveTable& archive, int valutaId, QDate date, double curs)
{
    archive.append();
    archive.setValutaId(valutaId);
    archive.setCursDate(date);
    archive.table().setFloat(archive.table().fieldIndex("CURS"), curs);
    archive.post();
}
