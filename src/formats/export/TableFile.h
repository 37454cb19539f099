#pragma once

#include "formats/export/ExportTable.h"
#include "formats/export/TableWriter.h"

#include <QString>

// Saves a table to a file in one go: the file is replaced only when everything was written, so
// a failure (no such folder, no right to write, a full disk) leaves the old file as it was and
// raises std::runtime_error with a message for the user.
void saveTableToFile(const QString& fileName, ExportFormat format, const ExportTable& table);
