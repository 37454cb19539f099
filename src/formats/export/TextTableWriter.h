#pragma once

#include "formats/export/TableWriter.h"

// Plain text in UTF-8, the cells as displayed: a line of titles, then a line per row; cells
// separated by a tab, lines by CR LF, no line break after the last line. A tab or a line break
// inside a cell becomes a space, so that every row stays one line of cells.
class TextTableWriter : public TableWriter
{
protected:
    QByteArray render(const ExportTable& table) const override;
};
