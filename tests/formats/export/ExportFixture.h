#pragma once

#include "formats/export/ExportTable.h"
#include "formats/export/TableWriter.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// A small table with what trips export writers up: Cyrillic, commas, quotes, a tab and a line
// break in a cell, markup characters, a character outside Windows-1251, a short row and values
// that a spreadsheet cannot hold as numbers.
namespace ExportFixture {

ExportTable table();
// The titles and the displayed text of every cell, row by row, short rows filled up.
QList<QStringList> displayed(const ExportTable& table);

// The bytes a writer puts into a memory buffer.
QByteArray render(ExportFormat format, const ExportTable& table);
// Writes `bytes` to `path`; false when that fails.
bool saveBytes(const QString& path, const QByteArray& bytes);

// Runs tests/formats/export/read_export.py with `arguments` (Debian's python3 and readers);
// on failure the object holds "error".
QJsonObject readBack(const QStringList& arguments);
QList<QStringList> rows(const QJsonObject& readBack);

} // namespace ExportFixture
