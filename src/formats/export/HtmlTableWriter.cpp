/*
 * Builds the page as one string and converts it to UTF-8 at the end, to match the charset the page
 * declares. The caption, the titles and the cell texts pass through escaped() before they join the
 * markup. The loops run to columnCount() and not to a row's own length, so short rows are filled
 * out with empty cells.
 */
#include "formats/export/HtmlTableWriter.h"

namespace {

QString escaped(const QString& text)
{
    // Escaping comes first: done after the line breaks, it would turn the br tags themselves into
    // visible text.
    QString html = text.toHtmlEscaped();
    // The pair is folded before a lone CR is, so that CR LF gives one break and not two.
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(u'\r', u'\n');
    html.replace(QLatin1String("\n"), QLatin1String("<br>"));
    return html;
}

} // namespace

QByteArray HtmlTableWriter::render(const ExportTable& table) const
{
    const int columns = table.columnCount();
    // The caption is put in before any row is appended, so a "%1" inside a cell is not taken for
    // the placeholder.
    QString out = QStringLiteral("<!DOCTYPE html>\n"
                                 "<html>\n"
                                 "<head>\n"
                                 "<meta charset=\"utf-8\">\n"
                                 "<title>%1</title>\n"
                                 "<style>\n"
                                 "table { border-collapse: collapse; }\n"
                                 "th, td { border: 1px solid #a0a0a0; padding: 2px 6px; }\n"
                                 "th { background: #efefef; }\n"
                                 "td.value { text-align: right; }\n"
                                 "</style>\n"
                                 "</head>\n"
                                 "<body>\n"
                                 "<table>\n"
                                 "<thead>\n"
                                 "<tr>")
                      .arg(escaped(table.caption));
    for (int column = 0; column < columns; ++column)
        out += QLatin1String("<th>") + escaped(table.title(column)) + QLatin1String("</th>");
    out += QLatin1String("</tr>\n</thead>\n<tbody>\n");
    for (int row = 0; row < table.rows.size(); ++row) {
        out += QLatin1String("<tr>");
        for (int column = 0; column < columns; ++column) {
            const ExportCell cell = table.cell(row, column);
            // The class follows the kind of the cell and not its text: digits held in a text cell
            // are not right-aligned.
            out += cell.kind() == ExportCell::Kind::Text ? QLatin1String("<td>")
                                                         : QLatin1String("<td class=\"value\">");
            out += escaped(cell.text()) + QLatin1String("</td>");
        }
        out += QLatin1String("</tr>\n");
    }
    out += QLatin1String("</tbody>\n</table>\n</body>\n</html>\n");
    return out.toUtf8();
}
