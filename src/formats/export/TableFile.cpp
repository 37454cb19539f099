#include "formats/export/TableFile.h"

#include "system/wholefile/WholeFile.h"

#include <QDir>
#include <stdexcept>

namespace {

QString failure(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Не удалось сохранить файл «%1»: %2")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

} // namespace

QString saveTableToFile(const QString& fileName, ExportFormat format, const ExportTable& table)
{
    const std::unique_ptr<TableWriter> writer = TableWriter::create(format);
    WholeFile file(fileName);
    if (!file.open())
        return failure(fileName, file.errorString());
    // The writers report by an exception; it stops here. A failed write leaves the file
    // uncommitted: the new file is then dropped.
    try {
        writer->write(table, file);
    } catch (const std::runtime_error& error) {
        return failure(fileName, file.failed() ? file.errorString() : QString::fromUtf8(error.what()));
    }
    if (!file.commit())
        return failure(fileName, file.errorString());
    return {};
}
