#pragma once

#include "formats/export/ExportTable.h"

class QAbstractItemModel;

// The rows of a grid's table model as the export writers take them: the titles and the cells as
// the grid shows them, with the dates and numbers behind them.
class GridExport
{
public:
    static ExportTable table(const QAbstractItemModel& model, const QList<int>& rows,
                             const QString& caption = {});

    // Puts these rows on the clipboard with the title line: plain text with a tab between cells
    // and CR LF between lines, and an HTML table for programs that paste tables.
    static void copyToClipboard(const QAbstractItemModel& model, const QList<int>& rows);
};
