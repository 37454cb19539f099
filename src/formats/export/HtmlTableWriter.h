#pragma once

#include "formats/export/TableWriter.h"

// An HTML page in UTF-8 (declared in the page) with the table: the titles as header cells, the
// rows as data cells with the text as displayed, escaped; a line break inside a cell becomes
// <br>, numbers and dates are right-aligned. The table's caption is the page title.
class HtmlTableWriter : public TableWriter
{
protected:
    QByteArray render(const ExportTable& table) const override;
};
