/*
 * Flattens each title and cell to a single line, then joins cells with tabs and lines with CR LF;
 * joining puts separators between items only, so none is left at the end.
 */
#include "formats/export/TextTableWriter.h"

#include <QStringList>

namespace {

QString flattened(QString text)
{
    // The pair goes first, so that CR LF becomes one space and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

} // namespace

QByteArray TextTableWriter::render(const ExportTable& table) const
{
    const int columns = table.columnCount();
    QStringList lines;
    QStringList cells;
    for (int column = 0; column < columns; ++column)
        cells.append(flattened(table.title(column)));
    lines.append(cells.join(u'\t'));
    for (int row = 0; row < table.rows.size(); ++row) {
        cells.clear();
        for (int column = 0; column < columns; ++column)
            cells.append(flattened(table.cell(row, column).text()));
        lines.append(cells.join(u'\t'));
    }
    return lines.join(QLatin1String("\r\n")).toUtf8();
}
