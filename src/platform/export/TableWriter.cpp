/*
 * Picks the writer for an export format and sends its rendered table to a device. The chosen
 * writer supplies the bytes through render; checking the device and reporting a failed write by
 * exception is done once, in write.
 */
#include "TableWriter.h"

#include "CsvTableWriter.h"
#include "HtmlTableWriter.h"
#include "RtfTableWriter.h"
#include "TextTableWriter.h"
#include "XlsTableWriter.h"

#include <stdexcept>

std::unique_ptr<TableWriter> TableWriter::create(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Text:
        return std::make_unique<TextTableWriter>();
    case ExportFormat::Csv:
        return std::make_unique<CsvTableWriter>();
    case ExportFormat::Html:
        return std::make_unique<HtmlTableWriter>();
    case ExportFormat::Rtf:
        return std::make_unique<RtfTableWriter>();
    case ExportFormat::Xls:
        return std::make_unique<XlsTableWriter>();
    }
    throw std::invalid_argument("unknown export format");
}

void TableWriter::write(const ExportTable& table, QIODevice& device) const
{
    if (!device.isWritable())
        throw std::runtime_error("Не удалось записать файл: он не открыт для записи.");
    const QByteArray bytes = render(table);
    // A short count is treated like the -1 of an outright error, so a partly written table is
    // reported too.
    if (device.write(bytes) != bytes.size())
        throw std::runtime_error(
            QStringLiteral("Не удалось записать файл: %1").arg(device.errorString()).toStdString());
}
