#pragma once

#include "formats/export/ExportTable.h"
#include "formats/export/TableWriter.h"

#include <QString>

// Saves a table to a file in one go: the file is replaced only when everything was written, so
// a failure (no such folder, no right to write, a full disk) leaves the old file as it was.
// Returns why it failed, for the user; empty when the file was saved.
QString saveTableToFile(const QString& fileName, ExportFormat format, const ExportTable& table);
