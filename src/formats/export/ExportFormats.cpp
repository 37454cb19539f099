/*
 * Answers questions about an export format from one constant table, whose rows pair the format
 * with its caption, extension and writer factory. Lookups by format go through row(), while all()
 * walks the table from the top, so the order of the rows is also the order of the save dialog's
 * filter.
 */
#include "formats/export/ExportFormats.h"

#include "formats/export/CsvTableWriter.h"
#include "formats/export/HtmlTableWriter.h"
#include "formats/export/RtfTableWriter.h"
#include "formats/export/TextTableWriter.h"
#include "formats/export/XlsTableWriter.h"
#include "formats/export/XlsxTableWriter.h"

#include <QStringList>
#include <stdexcept>

namespace {

// Gives the writers' constructors one common signature, so that a plain function pointer in the
// table can create any of them.
template <class Writer> std::unique_ptr<TableWriter> make()
{
    return std::make_unique<Writer>();
}

struct FormatRow
{
    ExportFormat format;
    const char* caption;
    const char* extension;
    std::unique_ptr<TableWriter> (*writer)();
};

const FormatRow formats[] = {
    {ExportFormat::Text, "TXT", "txt", make<TextTableWriter>},
    {ExportFormat::Csv, "CSV", "csv", make<CsvTableWriter>},
    {ExportFormat::Html, "HTML", "htm", make<HtmlTableWriter>},
    {ExportFormat::Rtf, "RTF", "rtf", make<RtfTableWriter>},
    {ExportFormat::Xls, "Microsoft Excel", "xls", make<XlsTableWriter>},
    {ExportFormat::Xlsx, "Excel 2007+", "xlsx", make<XlsxTableWriter>},
};

// A format without a row in the table throws std::invalid_argument, so a new enumerator needs its
// row before it can be named or written.
const FormatRow& row(ExportFormat format)
{
    for (const FormatRow& each : formats)
        if (each.format == format)
            return each;
    throw std::invalid_argument("unknown export format");
}

} // namespace

namespace ExportFormats {

QList<ExportFormat> all()
{
    QList<ExportFormat> result;
    for (const FormatRow& each : formats)
        result << each.format;
    return result;
}

QString nameFilter(ExportFormat format)
{
    const FormatRow& each = row(format);
    return QStringLiteral("Файлы %1 (*.%2)")
        .arg(QString::fromUtf8(each.caption), QString::fromLatin1(each.extension));
}

QString dialogFilter()
{
    QStringList parts;
    // Each format adds two parts, the description and then the pattern: Html gives "Файлы HTML
    // (*.htm)" and "*.HTM".
    for (const ExportFormat format : all())
        parts << nameFilter(format) << QStringLiteral("*.") + extension(format).toUpper();
    return parts.join(u'|');
}

QString extension(ExportFormat format)
{
    return QString::fromLatin1(row(format).extension);
}

std::unique_ptr<TableWriter> writer(ExportFormat format)
{
    return row(format).writer();
}

} // namespace ExportFormats
