#pragma once

#include "formats/export/TableWriter.h"

// Comma-separated values after RFC 4180, in UTF-8, the cells as displayed: a record of titles,
// then a record per row, each ended by CR LF. A field holding a comma, a double quote or a line
// break is enclosed in double quotes, with its double quotes doubled (Russian rates hold commas).
class CsvTableWriter : public TableWriter
{
protected:
    QByteArray render(const ExportTable& table) const override;
};
