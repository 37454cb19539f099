/*
 * Renders a table as comma-separated text in UTF-8, the titles first and then one CRLF-ended
 * record per row. record() passes each text through field(), so titles and cells follow the same
 * quoting rules.
 */
#include "formats/export/CsvTableWriter.h"

#include <QStringList>

namespace {

QString field(const QString& text)
{
    const bool quoted =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted)
        return text;
    QString escaped = text;
    // Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}

QString record(const QStringList& texts)
{
    // A lone empty field is quoted: an empty line would read as no record at all.
    if (texts.size() == 1 && texts.first().isEmpty())
        return QStringLiteral("\"\"\r\n");
    QStringList fields;
    for (const QString& text : texts)
        fields.append(field(text));
    return fields.join(u',') + QLatin1String("\r\n");
}

} // namespace

QByteArray CsvTableWriter::render(const ExportTable& table) const
{
    const int columns = table.columnCount();
    // No columns give empty output, without even a line end; columns without rows still give the
    // title line.
    if (columns == 0)
        return {};
    QStringList texts;
    for (int column = 0; column < columns; ++column)
        texts.append(table.title(column));
    QString out = record(texts);
    for (int row = 0; row < table.rows.size(); ++row) {
        texts.clear();
        for (int column = 0; column < columns; ++column)
            texts.append(table.cell(row, column).text());
        out += record(texts);
    }
    return out.toUtf8();
}
