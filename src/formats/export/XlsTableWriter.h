#pragma once

#include "formats/export/TableWriter.h"

// An Excel 97-2003 workbook (BIFF8 in an OLE2 compound document) with one worksheet named after
// the table's caption. Titles are bold text and text cells shared strings; number and date cells
// hold their values with the column's number format, so they stay usable in formulas. A number
// that is not finite, or a date that Excel cannot hold or holds differently from other readers
// (before March 1900), is written as its text. Columns are sized to their longest text. A table
// larger than a BIFF8 sheet (65 536 rows with the titles, 256 columns, 32 767 characters in a
// cell) raises std::runtime_error.
class XlsTableWriter : public TableWriter
{
protected:
    QByteArray render(const ExportTable& table) const override;
};
