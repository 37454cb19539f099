/*
 * Supplies the sample table for the export tests and the two ways of judging a writer's output. A
 * table is rendered to bytes in memory, saved to disk and handed to a Python script, whose JSON
 * answer is turned into lists of strings. Those lists are compared with the displayed text of the
 * same table or with strings spelled out in a test.
 */
#include "ExportFixture.h"

#include "TestPaths.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <limits>

namespace ExportFixture {

ExportTable table()
{
    ExportTable table;
    table.caption = QStringLiteral("Доллар США");
    table.columns = {{QStringLiteral("Дата"), {}},
                     {QStringLiteral("Курс"), QStringLiteral("General\" р.\"")},
                     {QStringLiteral("Примечание, \"ЦБ\""), {}}};
    // The last row has two cells for three columns, and neither its null date nor its NaN has a
    // value to store; only the NaN has a text to show instead.
    table.rows = {
        {ExportCell::date(QDate(2026, 12, 14), QStringLiteral("14.12.2026")),
         ExportCell::number(31.5, QStringLiteral("31,5 р.")),
         ExportCell::text(QStringLiteral("Курс \"ЦБ\", с запятой"))},
        {ExportCell::date(QDate(2000, 1, 1), QStringLiteral("01.01.2000")),
         ExportCell::number(1234.5678, QStringLiteral("1234,5678 р.")),
         ExportCell::text(QStringLiteral("две\nстроки\tи таб; Ёё € ω {\\} <b>&amp;"))},
        {ExportCell::date(QDate(), QString()),
         ExportCell::number(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("н/д"))},
    };
    return table;
}

QList<QStringList> displayed(const ExportTable& table)
{
    QList<QStringList> rows;
    QStringList titles;
    for (int column = 0; column < table.columnCount(); ++column)
        titles.append(table.title(column));
    rows.append(titles);
    for (int row = 0; row < table.rows.size(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells.append(table.cell(row, column).text());
        rows.append(cells);
    }
    return rows;
}

QByteArray render(ExportFormat format, const ExportTable& table)
{
    // An exception from the writer passes through to the caller, so a test that gets bytes back
    // knows that writing did not throw.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TableWriter::create(format)->write(table, buffer);
    return buffer.data();
}

bool saveBytes(const QString& path, const QByteArray& bytes)
{
    // The file is closed when the function returns, so another process can read it straight away.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QJsonObject readBack(const QStringList& arguments)
{
    QProcess process;
    process.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{TestPaths::sourceDir() + QStringLiteral("/tests/formats/export/read_export.py")} +
            arguments);
    // The wait is false after two minutes and also when the interpreter did not start. The error
    // text may then be empty, which is why callers look for the key and not for its text.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(process.readAllStandardError())}};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    if (!document.isObject())
        return {{QStringLiteral("error"), error.errorString()}};
    return document.object();
}

QList<QStringList> rows(const QJsonObject& readBack)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : readBack.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            if (cell.isArray()) {
                // A spreadsheet cell: type, value, number format, bold.
                const QJsonArray parts = cell.toArray();
                // A number is printed with 17 significant digits, enough to tell any two doubles
                // apart; a null value becomes an empty string. For example, number, 31.5, General,
                // false gives "number|31.5|General|plain".
                const QJsonValue value = parts.at(1);
                cells.append(QStringList{parts.at(0).toString(),
                                         value.isDouble() ? QString::number(value.toDouble(), 'g', 17)
                                                          : value.toString(),
                                         parts.at(2).toString(), parts.at(3).toBool() ? "bold" : "plain"}
                                 .join(u'|'));
            } else {
                cells.append(cell.toString());
            }
        }
        rows.append(cells);
    }
    return rows;
}

} // namespace ExportFixture
