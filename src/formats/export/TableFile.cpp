#include "formats/export/TableFile.h"

#include "system/wholefile/WholeFile.h"

#include <QDir>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& fileName, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("Не удалось сохранить файл «%1»: %2")
                                 .arg(QDir::toNativeSeparators(fileName), reason)
                                 .toStdString());
}

} // namespace

void saveTableToFile(const QString& fileName, ExportFormat format, const ExportTable& table)
{
    const std::unique_ptr<TableWriter> writer = TableWriter::create(format);
    WholeFile file(fileName);
    if (!file.open())
        fail(fileName, file.errorString());
    // A failed write leaves the file uncommitted: the new file is then dropped.
    try {
        writer->write(table, file);
    } catch (const std::runtime_error& error) {
        fail(fileName, file.failed() ? file.errorString() : QString::fromUtf8(error.what()));
    }
    if (!file.commit())
        fail(fileName, file.errorString());
}
