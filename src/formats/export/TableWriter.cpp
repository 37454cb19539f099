/*
 * Separates making the bytes from storing them: write() has the format's render() build the whole
 * file in memory and only then hands it to the device, so a table that the format refuses leaves
 * the device untouched.
 */
#include "formats/export/TableWriter.h"

#include "formats/export/ExportFormats.h"
#include "system/wholefile/FileErrorText.h"

#include <stdexcept>

std::unique_ptr<TableWriter> TableWriter::create(ExportFormat format)
{
    return ExportFormats::writer(format);
}

void TableWriter::write(const ExportTable& table, QIODevice& device) const
{
    if (!device.isWritable())
        throw std::runtime_error("Не удалось записать файл: он не открыт для записи.");
    const QByteArray bytes = render(table);
    // This also catches -1, which QIODevice returns on an error.
    if (device.write(bytes) != bytes.size())
        throw std::runtime_error(
            QStringLiteral("Не удалось записать файл: %1").arg(deviceErrorText(device)).toStdString());
}
