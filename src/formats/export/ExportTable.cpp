/*
 * Builds cells that keep their displayed text beside a typed value, and lets writers read a ragged
 * table as a rectangle: columnCount() gives the widest extent, and title() and cell() fill the
 * gaps with empty values.
 */
#include "formats/export/ExportTable.h"

#include <algorithm>

ExportCell ExportCell::text(const QString& text)
{
    ExportCell cell;
    cell.m_text = text;
    return cell;
}

ExportCell ExportCell::number(double value, const QString& text)
{
    ExportCell cell;
    cell.m_kind = Kind::Number;
    cell.m_number = value;
    cell.m_text = text;
    return cell;
}

ExportCell ExportCell::date(const QDate& value, const QString& text)
{
    ExportCell cell;
    cell.m_kind = Kind::Date;
    cell.m_date = value;
    cell.m_text = text;
    return cell;
}

int ExportTable::columnCount() const
{
    // Three titles over a row of five cells give 5.
    qsizetype count = columns.size();
    for (const QList<ExportCell>& row : rows)
        count = std::max(count, row.size());
    return int(count);
}

QString ExportTable::title(int column) const
{
    return column < columns.size() ? columns.at(column).title : QString();
}

ExportCell ExportTable::cell(int row, int column) const
{
    // Only the column may run past the end; the row must exist, as QList::at() requires.
    const QList<ExportCell>& cells = rows.at(row);
    return column < cells.size() ? cells.at(column) : ExportCell();
}
