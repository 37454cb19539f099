/*
 * Turns an export table into the bytes of an XLSX file. The table's size is checked first, then
 * the library is fetched, the workbook is filled and closed in a temporary folder, and the file is
 * read back into memory. Between opening and closing the workbook, library errors are not thrown
 * but noted, so that control still reaches the close that frees the workbook. The formats belong
 * to the workbook, so they may be used only until that close.
 */
#include "formats/export/XlsxTableWriter.h"

#include "formats/export/ExcelSheet.h"
#include "formats/export/XlsxApi.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

constexpr qsizetype MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr qsizetype MaxCellText = 32767;
const QString DefaultDateFormat = QStringLiteral("DD.MM.YYYY");

[[noreturn]] void tooLarge()
{
    throw std::runtime_error("Таблица слишком велика для листа Excel: в нём помещается не более 1 048 576 "
                             "строк и 16 384 столбцов, а в ячейке не более 32 767 знаков.");
}

// The workbook's cell formats, each made once: libxlsxwriter keeps them until the workbook closes.
class Formats
{
public:
    Formats(const XlsxApi& api, lxw_workbook* workbook) : m_api(api), m_workbook(workbook) {}

    // Null stands for the library's default cell format, so plain text needs no format of its own.
    lxw_format* text(bool bold, bool wrap)
    {
        if (!bold && !wrap)
            return nullptr;
        return find(QStringLiteral("text %1 %2").arg(bold).arg(wrap), [&](lxw_format* format) {
            if (bold)
                m_api.formatSetBold(format);
            if (wrap)
                m_api.formatSetTextWrap(format);
        });
    }

    lxw_format* number(const QString& code)
    {
        if (code.isEmpty())
            return nullptr;
        // The prefix keeps a number code from ever sharing a key with a text format.
        return find(QStringLiteral("number ") + code,
                    [&](lxw_format* format) { m_api.formatSetNumFormat(format, code.toUtf8().constData()); });
    }

private:
    template <class Setup> lxw_format* find(const QString& key, Setup setup)
    {
        // The reference points into the hash: a new key starts as null and is filled in place. The
        // setup function must therefore not touch m_formats, since an insertion could move the
        // entry.
        lxw_format*& format = m_formats[key];
        if (!format) {
            format = m_api.workbookAddFormat(m_workbook);
            if (format)
                setup(format);
        }
        return format;
    }

    const XlsxApi& m_api;
    lxw_workbook* m_workbook;
    QHash<QString, lxw_format*> m_formats;
};

// Nothing is written before the whole table is known to fit a sheet.
void checkSize(const ExportTable& table)
{
    // The added row is the title row, so 1 048 575 data rows still fit and one more raises.
    if (table.columnCount() > MaxColumns || table.rows.size() + 1 > MaxRows)
        tooLarge();
    for (int column = 0; column < table.columnCount(); ++column) {
        if (table.title(column).size() > MaxCellText)
            tooLarge();
    }
    for (const QList<ExportCell>& row : table.rows) {
        for (const ExportCell& cell : row) {
            if (cell.text().size() > MaxCellText)
                tooLarge();
        }
    }
}

} // namespace

QByteArray XlsxTableWriter::render(const ExportTable& table) const
{
    checkSize(table);
    const XlsxApi* api = XlsxApi::instance();
    if (!api)
        throw std::runtime_error(
            "Файл XLSX не записан: в системе не найдена библиотека libxlsxwriter (пакет libxlsxwriter4).");
    // libxlsxwriter writes files only: the workbook and its own parts go into a private folder.
    const QTemporaryDir folder;
    // The folder is deleted with its contents when render() returns or throws, so the finished
    // file has to be read before then.
    if (!folder.isValid())
        throw std::runtime_error(QStringLiteral("Не удалось создать временную папку для файла XLSX: %1")
                                     .arg(folder.errorString())
                                     .toStdString());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("table.xlsx")));
    QByteArray parts = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    // The option only points into the array, which must stay alive and unchanged while the
    // workbook is created.
    options.tmpdir = parts.data();
    lxw_workbook* workbook = api->workbookNewOpt(path.constData(), &options);
    if (!workbook)
        throw std::runtime_error("Не удалось начать файл XLSX.");

    lxw_error error = LXW_NO_ERROR;
    // Holds on to the first failure; a later result, success or not, cannot replace it.
    const auto keep = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR)
            error = result;
    };
    lxw_worksheet* sheet =
        api->workbookAddWorksheet(workbook, ExcelSheet::sheetName(table.caption).toUtf8().constData());
    // Without a sheet the three loops below are skipped, but the workbook is still closed before
    // the error is raised.
    if (!sheet)
        keep(LXW_ERROR_MEMORY_MALLOC_FAILED);
    Formats formats(*api, workbook);
    const int columns = table.columnCount();
    QList<qsizetype> longest(columns, 0);
    // The width is measured on the text as given, not on what cellText() makes of it. An empty
    // data cell is left out of the sheet, while an empty title is still written in bold. Excel
    // shows line breaks only in cells with text wrap, hence the check for a newline.
    const auto writeText = [&](lxw_row_t row, int column, const QString& text, bool bold) {
        const QString content = ExcelSheet::cellText(text);
        longest[column] = std::max(longest.at(column), text.size());
        if (content.isEmpty() && !bold)
            return;
        keep(api->worksheetWriteString(sheet, row, lxw_col_t(column), content.toUtf8().constData(),
                                       formats.text(bold, content.contains(u'\n'))));
    };
    for (int column = 0; sheet && column < columns; ++column)
        writeText(0, column, table.title(column), true);
    for (qsizetype row = 0; sheet && row < table.rows.size(); ++row) {
        const lxw_row_t at = lxw_row_t(row + 1);
        for (int column = 0; column < columns; ++column) {
            const ExportCell cell = table.cell(int(row), column);
            // A column past the end of table.columns has no format code. The conditional yields a
            // temporary string, which the reference keeps alive for the rest of the iteration.
            const QString& code =
                column < table.columns.size() ? table.columns.at(column).numberFormat : QString();
            if (cell.kind() == ExportCell::Kind::Number && std::isfinite(cell.number())) {
                longest[column] = std::max(longest.at(column), cell.text().size());
                keep(api->worksheetWriteNumber(sheet, at, lxw_col_t(column), cell.number(),
                                               formats.number(code)));
            } else if (cell.kind() == ExportCell::Kind::Date && ExcelSheet::serialDay(cell.date()) >= 0) {
                longest[column] = std::max(longest.at(column), cell.text().size());
                // Without a number format Excel would show a date as its bare day count, so an
                // empty code falls back to the default. A negative serialDay() marks a date that
                // has to go out as text instead.
                keep(api->worksheetWriteNumber(sheet, at, lxw_col_t(column),
                                               ExcelSheet::serialDay(cell.date()),
                                               formats.number(code.isEmpty() ? DefaultDateFormat : code)));
            } else {
                writeText(at, column, cell.text(), false);
            }
        }
    }
    // Two characters of room are added and the width is kept within 8 to 100: a longest text of 3
    // gives 8, of 20 gives 22, of 150 gives 100.
    for (int column = 0; sheet && column < columns; ++column)
        keep(api->worksheetSetColumn(sheet, lxw_col_t(column), lxw_col_t(column),
                                     double(std::clamp<qsizetype>(longest.at(column) + 2, 8, 100)), nullptr));
    // Closing writes the file and frees the workbook, whatever failed before.
    keep(api->workbookClose(workbook));
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(QStringLiteral("Не удалось собрать файл XLSX (ошибка libxlsxwriter %1).")
                                     .arg(int(error))
                                     .toStdString());
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Не удалось прочитать собранный файл XLSX.");
    const QByteArray bytes = file.readAll();
    // readAll() also returns what it got before a failure, so only error() reveals a partial read.
    if (file.error() != QFileDevice::NoError || bytes.isEmpty())
        throw std::runtime_error("Не удалось прочитать собранный файл XLSX.");
    return bytes;
}
