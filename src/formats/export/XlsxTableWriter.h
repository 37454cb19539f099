#pragma once

#include "formats/export/TableWriter.h"

// An Excel 2007+ workbook (OOXML) through libxlsxwriter, with one worksheet named after the
// table's caption. Titles are bold text; number and date cells hold their values with the
// column's number format, as in the BIFF8 workbook, but without its 65 536-row limit. A number
// that is not finite, or a date before March 1900, is written as its text. A table larger than
// a sheet (1 048 576 rows with the titles, 16 384 columns, 32 767 characters in a cell) raises
// std::runtime_error.
class XlsxTableWriter : public TableWriter
{
protected:
    QByteArray render(const ExportTable& table) const override;
};
