/*
 * Turns chosen rows of a table model into an ExportTable and puts them on the clipboard. Each cell
 * pairs the text on display with the typed value behind it, where that value is a date or a
 * number. The clipboard path builds the table once and renders it through TableWriter in two
 * formats, so both carry the same rows.
 */
#include "archive/GridExport.h"

#include "formats/export/TableWriter.h"
#include "widgets/MemoryTableModel.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QByteArray rendered(ExportFormat format, const ExportTable& table)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TableWriter::create(format)->write(table, buffer);
    return buffer.data();
}

ExportCell exportCell(const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant value = index.data(Qt::EditRole);
    // Without an edit value there is no type to go by, so the displayed text is the whole cell.
    if (value.isNull())
        return ExportCell::text(text);
    switch (value.typeId()) {
    case QMetaType::QDate:
        return ExportCell::date(value.toDate(), text);
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Integers pass through double too, which is exact up to 2^53; the displayed text goes
        // along unchanged.
        return ExportCell::number(value.toDouble(), text);
    default:
        return ExportCell::text(text);
    }
}

} // namespace

ExportTable GridExport::table(const QAbstractItemModel& model, const QList<int>& rows, const QString& caption)
{
    ExportTable table;
    table.caption = caption;
    const int columns = model.columnCount();
    for (int column = 0; column < columns; ++column) {
        table.columns.append(
            {model.headerData(column, Qt::Horizontal).toString(),
             model.headerData(column, Qt::Horizontal, MemoryTableModel::SpreadsheetFormatRole).toString()});
    }
    // Rows come out in the order given, and a repeated number gives a repeated row. An empty list
    // leaves a table of titles only.
    for (const int row : rows) {
        QList<ExportCell> cells;
        for (int column = 0; column < columns; ++column)
            cells.append(exportCell(model.index(row, column)));
        table.rows.append(cells);
    }
    return table;
}

void GridExport::copyToClipboard(const QAbstractItemModel& model, const QList<int>& rows)
{
    const ExportTable copied = table(model, rows);
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(rendered(ExportFormat::Text, copied)));
    data->setHtml(QString::fromUtf8(rendered(ExportFormat::Html, copied)));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}
