#pragma once

#include "formats/export/ExportTable.h"

#include <QByteArray>
#include <QIODevice>
#include <memory>

enum class ExportFormat
{
    Text,
    Csv,
    Html,
    Rtf,
    Xls,
    Xlsx
};

// Writes a table in one file format. A device that is not open for writing or takes fewer
// bytes than given raises std::runtime_error, so a failed export is never taken for a saved one.
class TableWriter
{
public:
    virtual ~TableWriter() = default;

    static std::unique_ptr<TableWriter> create(ExportFormat format);

    void write(const ExportTable& table, QIODevice& device) const;

protected:
    // The whole file. May throw std::runtime_error when the table does not fit the format.
    virtual QByteArray render(const ExportTable& table) const = 0;
};
