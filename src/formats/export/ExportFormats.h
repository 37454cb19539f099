#pragma once

#include "formats/export/TableWriter.h"

#include <QList>
#include <QString>
#include <memory>

// The file formats of a table export, in the order the save dialog lists them (its positions
// 1..6): one table that gives the dialog's filter, the extension a name is completed with and
// the writer.
namespace ExportFormats {

// Every format, in the order above.
QList<ExportFormat> all();
// The file dialog's description of a format: "Файлы TXT (*.txt)", "Файлы HTML (*.htm)"...
QString nameFilter(ExportFormat format);
// The save dialog's filter text: "Файлы TXT (*.txt)|*.TXT|...".
QString dialogFilter();
// "txt", "csv", "htm", "rtf", "xls" or "xlsx".
QString extension(ExportFormat format);
// A new writer of the format.
std::unique_ptr<TableWriter> writer(ExportFormat format);

} // namespace ExportFormats
