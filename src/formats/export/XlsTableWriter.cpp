/*
 * Turns a table into a BIFF8 workbook in two stages. SheetPlan first reads the table and settles
 * cell types, formats, styles, widths and shared strings; writeGlobals() and writeSheet() then
 * write out what it holds. The plan has to be complete first, because the globals list the styles
 * and strings that the later cells refer to by number. Offsets known only later are written as
 * zeros and patched. At the end render() joins the two streams and wraps them in a compound file.
 */
#include "formats/export/XlsTableWriter.h"

#include "formats/export/BiffRecord.h"
#include "formats/export/CompoundFile.h"
#include "formats/export/ExcelSheet.h"
#include "formats/export/SharedStrings.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
constexpr qsizetype MaxCellText = 32767;
constexpr int RowsPerBlock = 32;
// Numbers below 164 belong to the built-in formats.
constexpr quint16 FirstCustomFormat = 164;
// The sixteenth XF record: the fifteen style XFs that writeGlobals() puts before it take 0 to 14.
constexpr quint16 DefaultCellXf = 15;
// The XFs of SheetPlan::styles() follow the default one, in list order.
constexpr quint16 FirstOwnXf = 16;
constexpr quint16 BoldFont = 5; // the fifth FONT record: index 4 does not exist in BIFF
const QString DefaultDateFormat = QStringLiteral("DD.MM.YYYY");

namespace Record {
constexpr quint16 Bof = 0x0809, Eof = 0x000A, InterfaceHdr = 0x00E1, Mms = 0x00C1, InterfaceEnd = 0x00E2,
                  WriteAccess = 0x005C, CodePage = 0x0042, Dsf = 0x0161, RRTabId = 0x013D,
                  WinProtect = 0x0019, Protect = 0x0012, Password = 0x0013, Prot4Rev = 0x01AF,
                  Prot4RevPass = 0x01BC, Window1 = 0x003D, Backup = 0x0040, HideObj = 0x008D,
                  Date1904 = 0x0022, CalcPrecision = 0x000E, RefreshAll = 0x01B7, BookBool = 0x00DA,
                  Font = 0x0031, Format = 0x041E, Xf = 0x00E0, Style = 0x0293, UsesElfs = 0x0160,
                  BoundSheet = 0x0085, Country = 0x008C, Index = 0x020B, CalcMode = 0x000D,
                  CalcCount = 0x000C, CalcRefMode = 0x000F, CalcIter = 0x0011, CalcDelta = 0x0010,
                  CalcSaveRecalc = 0x005F, PrintRowCol = 0x002A, PrintGrid = 0x002B, GridSet = 0x0082,
                  Guts = 0x0080, DefaultRowHeight = 0x0225, WsBool = 0x0081, Header = 0x0014, Footer = 0x0015,
                  HCenter = 0x0083, VCenter = 0x0084, Setup = 0x00A1, DefColWidth = 0x0055, ColInfo = 0x007D,
                  Dimensions = 0x0200, Row = 0x0208, LabelSst = 0x00FD, Number = 0x0203, Blank = 0x0201,
                  DbCell = 0x00D7, Window2 = 0x023E;
}

// The built-in currency formats that every workbook lists (Russian forms, as Excel writes them).
const std::pair<quint16, const char16_t*> BuiltInFormats[] = {
    {5, u"#,##0\"р.\";\\-#,##0\"р.\""},
    {6, u"#,##0\"р.\";[Red]\\-#,##0\"р.\""},
    {7, u"#,##0.00\"р.\";\\-#,##0.00\"р.\""},
    {8, u"#,##0.00\"р.\";[Red]\\-#,##0.00\"р.\""},
    {42, u"_-* #,##0\"р.\"_-;\\-* #,##0\"р.\"_-;_-* \"-\"\"р.\"_-;_-@_-"},
    {41, u"_-* #,##0_р_._-;\\-* #,##0_р_._-;_-* \"-\"_р_._-;_-@_-"},
    {44, u"_-* #,##0.00\"р.\"_-;\\-* #,##0.00\"р.\"_-;_-* \"-\"??\"р.\"_-;_-@_-"},
    {43, u"_-* #,##0.00_р_._-;\\-* #,##0.00_р_._-;_-* \"-\"??_р_._-;_-@_-"},
};

// One message serves all three limits: rows, columns and the length of a cell's text.
[[noreturn]] void tooLarge()
{
    throw std::runtime_error("Таблица слишком велика для листа Excel: в нём помещается не более 65 536 строк "
                             "и 256 столбцов, а в ячейке не более 32 767 знаков.");
}

// The look of a cell, and the key by which cells share an XF record. A style with its default
// values is what DefaultCellXf already gives, so textCell() makes no record for it.
struct CellStyle
{
    bool bold = false;
    bool wrap = false;
    // The format number as the XF record takes it; 0 is General.
    quint16 format = 0;
    bool operator==(const CellStyle&) const = default;
};

// A cell ready to be written; its type tells which of `string` and `number` counts.
struct Cell
{
    enum class Type
    {
        Blank,
        String,
        Number
    } type = Type::Blank;
    // Index in the shared string table, for Type::String.
    quint32 string = 0;
    double number = 0;
    quint16 xf = DefaultCellXf;
};

// Numbers, formats and styles of the cells, collected before anything is written.
class SheetPlan
{
public:
    explicit SheetPlan(const ExportTable& table);

    // Counts the title row too: 10 data rows under titles give 11.
    int rowCount() const { return int(m_cells.size()); }
    int columnCount() const { return m_columns; }
    const Cell& cell(int row, int column) const { return m_cells.at(row).at(column); }
    // In 1/256 of a character's width, the unit of the COLINFO record.
    quint16 width(int column) const { return m_widths.at(column); }
    const QStringList& formats() const { return m_formats; }
    const QList<CellStyle>& styles() const { return m_styles; }
    const SharedStrings& strings() const { return m_strings; }

private:
    Cell textCell(const QString& text, bool bold);
    quint16 formatIndex(const QString& format);
    quint16 xfIndex(const CellStyle& style);

    int m_columns;
    // The title row first, then the data rows, each filled out to m_columns cells.
    QList<QList<Cell>> m_cells;
    QList<quint16> m_widths;
    // Distinct format codes. An entry's position plus FirstCustomFormat is its number in the file,
    // so entries may be appended but not moved or removed.
    QStringList m_formats;
    // Distinct styles, numbered in the same way from FirstOwnXf.
    QList<CellStyle> m_styles;
    SharedStrings m_strings;
};

// Reads the table once and fills every list of the plan. Text cells, numbers with a format and
// dates register their strings, formats and styles on the way, so the numbers stored in the cells
// are final when the constructor ends.
SheetPlan::SheetPlan(const ExportTable& table) : m_columns(table.columnCount())
{
    // The title row takes one of the 65 536 rows, so 65 535 data rows are the most that fit. The
    // check also keeps the later casts of row and column numbers to quint16 exact.
    if (m_columns > MaxColumns || table.rows.size() + 1 > MaxRows)
        tooLarge();
    QList<qsizetype> longest(m_columns, 0);
    // A table without columns gets no title row.
    if (m_columns > 0) {
        QList<Cell> titles;
        for (int column = 0; column < m_columns; ++column) {
            titles.append(textCell(table.title(column), true));
            longest[column] = table.title(column).size();
        }
        m_cells.append(titles);
    }
    for (int row = 0; row < table.rows.size(); ++row) {
        QList<Cell> cells;
        for (int column = 0; column < m_columns; ++column) {
            const ExportCell source = table.cell(row, column);
            // One branch is a temporary, so the conditional yields a temporary QString, whose life
            // the reference extends to the end of the loop body. Columns past the titled ones have
            // no format.
            const QString& format =
                column < table.columns.size() ? table.columns.at(column).numberFormat : QString();
            longest[column] = std::max(longest.at(column), source.text().size());
            Cell cell;
            // Infinity and NaN cannot be stored in a worksheet cell, so they fall through to the
            // displayed text, as do the dates for which serialDay() returns -1.
            if (source.kind() == ExportCell::Kind::Number && std::isfinite(source.number())) {
                cell.type = Cell::Type::Number;
                cell.number = source.number();
                cell.xf = format.isEmpty() ? DefaultCellXf : xfIndex({false, false, formatIndex(format)});
            } else if (source.kind() == ExportCell::Kind::Date && ExcelSheet::serialDay(source.date()) >= 0) {
                cell.type = Cell::Type::Number;
                cell.number = ExcelSheet::serialDay(source.date());
                // To Excel a date is a plain number, so without a date format the day number
                // itself would show; hence a default format here and none for numbers.
                cell.xf = xfIndex({false, false, formatIndex(format.isEmpty() ? DefaultDateFormat : format)});
            } else {
                cell = textCell(source.text(), false);
            }
            cells.append(cell);
        }
        m_cells.append(cells);
    }
    // Two characters are added as a margin: a longest text of 10 gives 12 * 256 = 3072. The bounds
    // of 8 and 100 characters keep the result between 2048 and 25 600, inside quint16.
    for (qsizetype length : longest)
        m_widths.append(quint16(std::clamp<qsizetype>(length + 2, 8, 100) * 256));
}

// Makes the cell for titles, for texts and for values that cannot be stored as numbers. An empty
// text stays a Blank cell and adds no shared string, but an empty title still gets the bold style.
Cell SheetPlan::textCell(const QString& text, bool bold)
{
    Cell cell;
    // Measured before the line breaks are converted, so a CR LF pair counts as two characters
    // here.
    if (text.size() > MaxCellText)
        tooLarge();
    const QString content = ExcelSheet::cellText(text);
    // Excel breaks a cell's text at LF only when the cell is set to wrap.
    const CellStyle style{bold, content.contains(u'\n'), 0};
    cell.xf = style == CellStyle{} ? DefaultCellXf : xfIndex(style);
    if (!content.isEmpty()) {
        cell.type = Cell::Type::String;
        cell.string = m_strings.add(content);
    }
    return cell;
}

// Finds the code or appends it: the first one gets 164, the next 165, and a repeated code gets the
// number it already has.
quint16 SheetPlan::formatIndex(const QString& format)
{
    qsizetype index = m_formats.indexOf(format);
    if (index < 0) {
        if (format.size() > 255)
            throw std::runtime_error("Формат чисел для Excel длиннее 255 знаков.");
        index = m_formats.size();
        m_formats.append(format);
    }
    return quint16(FirstCustomFormat + index);
}

// Numbers styles as formatIndex() numbers formats, starting from 16. Formats are set per column,
// and there are at most 256 columns, so the list stays short enough for a linear search on each
// cell.
quint16 SheetPlan::xfIndex(const CellStyle& style)
{
    qsizetype index = m_styles.indexOf(style);
    if (index < 0) {
        index = m_styles.size();
        m_styles.append(style);
    }
    return quint16(FirstOwnXf + index);
}

// The beginning of a substream: BIFF8, written on Windows (so Excel takes it), lowest version BIFF8.
BiffRecord bof(quint16 substream)
{
    return std::move(
        BiffRecord(Record::Bof).u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0x09).u32(6));
}

BiffRecord u16Record(quint16 type, quint16 value)
{
    return std::move(BiffRecord(type).u16(value));
}

// The two fonts differ in weight alone: 700 is bold, 400 is normal.
BiffRecord font(bool bold)
{
    return std::move(BiffRecord(Record::Font)
                         .u16(200) // 10 points in twips
                         .u16(0)
                         .u16(0x7FFF) // the window text colour
                         .u16(bold ? 700 : 400)
                         .u16(0)
                         .u8(0)
                         .u8(2)   // swiss family
                         .u8(204) // Cyrillic character set
                         .u8(0)
                         .string8(QStringLiteral("Arial")));
}

// An XF record; `used` flags the attribute groups that a cell XF sets itself (number format
// 0x04, font 0x08, alignment 0x10), or that a style XF leaves out.
BiffRecord xf(quint16 fontIndex, quint16 format, bool style, bool wrap, quint8 used)
{
    const quint16 protection = style ? 0xFFF5 : 0x0001; // locked; a style XF has no parent
    return std::move(BiffRecord(Record::Xf)
                         .u16(fontIndex)
                         .u16(format)
                         .u16(protection)
                         .u8(wrap ? 0x28 : 0x20) // bottom-aligned, wrapped or not
                         .u8(0)
                         .u8(0)
                         .u8(used)
                         .u32(0)
                         .u32(0)
                         .u16(0x20C0)); // automatic pattern colours
}

// The workbook globals; returns the position of the sheet offset inside its BOUNDSHEET record.
qint64 writeGlobals(BiffStream& stream, const SheetPlan& plan, const QString& name)
{
    // The records follow a fixed sequence, and fonts, formats and XFs are known by their place or
    // number in it, so adding or moving one changes what the cells refer to.
    stream.append(bof(0x0005));
    stream.append(u16Record(Record::InterfaceHdr, 1200));
    stream.append(u16Record(Record::Mms, 0));
    stream.append(BiffRecord(Record::InterfaceEnd));
    BiffRecord writeAccess(Record::WriteAccess);
    writeAccess.string16(QStringLiteral("Kovrida"));
    // This record has a fixed size, so the name is padded with spaces to 112 bytes.
    while (writeAccess.size() < 112)
        writeAccess.u8(' ');
    stream.append(writeAccess);
    stream.append(u16Record(Record::CodePage, 1200)); // UTF-16
    stream.append(u16Record(Record::Dsf, 0));
    stream.append(u16Record(Record::RRTabId, 1));
    stream.append(u16Record(Record::WinProtect, 0));
    stream.append(u16Record(Record::Protect, 0));
    stream.append(u16Record(Record::Password, 0));
    stream.append(u16Record(Record::Prot4Rev, 0));
    stream.append(u16Record(Record::Prot4RevPass, 0));
    stream.append(BiffRecord(Record::Window1)
                      .u16(0x0168)
                      .u16(0x001E)
                      .u16(0x3A5C)
                      .u16(0x2328)
                      .u16(0x0038) // scroll bars and sheet tabs shown
                      .u16(0)
                      .u16(0)
                      .u16(1)
                      .u16(600));
    stream.append(u16Record(Record::Backup, 0));
    stream.append(u16Record(Record::HideObj, 0));
    stream.append(u16Record(Record::Date1904, 0));
    stream.append(u16Record(Record::CalcPrecision, 1));
    stream.append(u16Record(Record::RefreshAll, 0));
    stream.append(u16Record(Record::BookBool, 0));

    // Four plain fonts come first so that the bold one is the fifth record, as BoldFont expects.
    for (int i = 0; i < 4; ++i)
        stream.append(font(false));
    stream.append(font(true));

    for (const auto& [index, format] : BuiltInFormats)
        stream.append(BiffRecord(Record::Format).u16(index).string16(QString::fromUtf16(format)));
    // Entry i must be declared as 164 + i, the number that formatIndex() gave out for it.
    for (qsizetype i = 0; i < plan.formats().size(); ++i)
        stream.append(
            BiffRecord(Record::Format).u16(quint16(FirstCustomFormat + i)).string16(plan.formats().at(i)));

    // Style XFs fill the numbers 0 to 14: XF 0 for the Normal style, 1 and 2 with font 1, 3 and 4
    // with font 2, the rest with font 0.
    stream.append(xf(0, 0, true, false, 0x00));
    for (quint16 i = 1; i < 15; ++i)
        stream.append(xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true, false, 0xF4));
    // XF 15, the DefaultCellXf of plain cells, rows and columns.
    stream.append(xf(0, 0, false, false, 0x00));
    for (const CellStyle& style : plan.styles()) {
        // Flags just the groups in which the cell departs from its parent style: a bold title with
        // a line break gives 0x08 | 0x10 = 0x18.
        const quint8 used =
            (style.format != 0 ? 0x04 : 0) | (style.bold ? 0x08 : 0) | (style.wrap ? 0x10 : 0);
        stream.append(xf(style.bold ? BoldFont : 0, style.format, false, style.wrap, used));
    }
    stream.append(BiffRecord(Record::Style).u16(0x8000).u8(0).u8(0xFF)); // built-in "Normal" on XF 0

    stream.append(u16Record(Record::UsesElfs, 0));
    // The sheet's position is not known yet, so zero holds its place at offset 0 of the body until
    // render() patches it.
    const qint64 boundSheet = stream.append(BiffRecord(Record::BoundSheet).u32(0).u8(0).u8(0).string8(name));
    stream.append(BiffRecord(Record::Country).u16(7).u16(7));
    // The positions stored for the string buckets hold in the file because the globals open the
    // workbook stream.
    plan.strings().writeTo(stream);
    stream.append(BiffRecord(Record::Eof));
    return boundSheet;
}

// The three record types begin alike with row, column and XF. A string then adds its 4-byte table
// index and a number its 8-byte double, while a blank cell ends there and carries its style alone.
void writeCell(BiffStream& stream, int row, int column, const Cell& cell)
{
    BiffRecord record(cell.type == Cell::Type::String   ? Record::LabelSst
                      : cell.type == Cell::Type::Number ? Record::Number
                                                        : Record::Blank);
    record.u16(quint16(row)).u16(quint16(column)).u16(cell.xf);
    if (cell.type == Cell::Type::String)
        record.u32(cell.string);
    else if (cell.type == Cell::Type::Number)
        record.f64(cell.number);
    stream.append(record);
}

// Rows go in blocks of 32: their ROW records, their cells, then a DBCELL record that points back
// to them; the INDEX record at the top of the sheet lists every DBCELL.
void writeSheet(BiffStream& stream, const SheetPlan& plan)
{
    const int rows = plan.rowCount();
    const int columns = plan.columnCount();
    // Rounded up: 33 rows take 2 blocks, and no rows take none.
    const int blocks = (rows + RowsPerBlock - 1) / RowsPerBlock;

    stream.append(bof(0x0010));
    BiffRecord index(Record::Index);
    // The position of DEFCOLWIDTH belongs at offset 12 and the DBCELL positions from offset 16, 4
    // bytes per block. All are zeros for now, but the size is already final, so the record can
    // later be replaced in place.
    index.u32(0).u32(0).u32(quint32(rows)).u32(0).zeros(4 * blocks);
    const qint64 indexPosition = stream.append(index);

    stream.append(u16Record(Record::CalcMode, 1));
    stream.append(u16Record(Record::CalcCount, 100));
    stream.append(u16Record(Record::CalcRefMode, 1));
    stream.append(u16Record(Record::CalcIter, 0));
    stream.append(BiffRecord(Record::CalcDelta).f64(0.001));
    stream.append(u16Record(Record::CalcSaveRecalc, 1));
    stream.append(u16Record(Record::PrintRowCol, 0));
    stream.append(u16Record(Record::PrintGrid, 0));
    stream.append(u16Record(Record::GridSet, 1));
    stream.append(BiffRecord(Record::Guts).u16(0).u16(0).u16(0).u16(0));
    stream.append(BiffRecord(Record::DefaultRowHeight).u16(0).u16(255));
    stream.append(u16Record(Record::WsBool, 0x04C1));
    stream.append(BiffRecord(Record::Header));
    stream.append(BiffRecord(Record::Footer));
    stream.append(u16Record(Record::HCenter, 0));
    stream.append(u16Record(Record::VCenter, 0));
    stream.append(BiffRecord(Record::Setup)
                      .u16(9) // A4
                      .u16(100)
                      .u16(1)
                      .u16(1)
                      .u16(1)
                      .u16(0x0002) // portrait
                      .u16(600)
                      .u16(600)
                      .f64(0.5)
                      .f64(0.5)
                      .u16(1));
    const qint64 defColWidth = stream.append(u16Record(Record::DefColWidth, 8));
    // Changes the local record only; the copy in the stream stays as it was until replace() below.
    index.patch32(12, quint32(defColWidth));
    // One COLINFO per column, so its first and last column are the same.
    for (int column = 0; column < columns; ++column) {
        stream.append(BiffRecord(Record::ColInfo)
                          .u16(quint16(column))
                          .u16(quint16(column))
                          .u16(plan.width(column))
                          .u16(DefaultCellXf)
                          .u16(0)
                          .u16(0));
    }
    // Gives the first row and one past the last, then the same for columns: 11 rows of 3 columns
    // give 0, 11, 0, 3.
    stream.append(
        BiffRecord(Record::Dimensions).u32(0).u32(quint32(rows)).u16(0).u16(quint16(columns)).u16(0));

    for (int block = 0; block < blocks; ++block) {
        const int first = block * RowsPerBlock;
        // The last block may be shorter: 40 rows make blocks of 32 and 8.
        const int last = std::min(rows, first + RowsPerBlock);
        const qint64 firstRow = stream.position();
        for (int row = first; row < last; ++row) {
            stream.append(BiffRecord(Record::Row)
                              .u16(quint16(row))
                              .u16(0)
                              .u16(quint16(columns))
                              .u16(255) // default height, 12.75 points
                              .u16(0)
                              .u16(0)
                              .u16(0x0100)
                              .u16(DefaultCellXf));
        }
        QList<qint64> firstCells;
        for (int row = first; row < last; ++row) {
            // Noted before the row's cells are written; the DBCELL record needs where each row's
            // first cell starts.
            firstCells.append(stream.position());
            for (int column = 0; column < columns; ++column)
                writeCell(stream, row, column, plan.cell(row, column));
        }
        const qint64 dbCellPosition = stream.position();
        BiffRecord dbCell(Record::DbCell);
        // A distance back from the DBCELL record to the block's first ROW record, not a position
        // in the stream.
        dbCell.u32(quint32(dbCellPosition - firstRow));
        qint64 previous = firstRow + 4 + 16; // the end of the first ROW record
        // The first offset runs from the end of the first ROW record, each later one from the
        // previous row's first cell. In a block of 3 rows the ROW records take 60 bytes, so the
        // first offset is 60 - 20 = 40; if the first row holds 3 numbers of 18 bytes each, the
        // next is 54. Even 256 numbers take 4608 bytes, which fits 16 bits.
        for (qint64 cellPosition : firstCells) {
            dbCell.u16(quint16(cellPosition - previous));
            previous = cellPosition;
        }
        stream.append(dbCell);
        // Block 0 has its entry at offset 16, block 1 at 20.
        index.patch32(16 + 4 * block, quint32(dbCellPosition));
    }
    // Only now are all the block positions known, so the complete record takes the place of the
    // one with zeros.
    stream.replace(indexPosition, index);

    stream.append(BiffRecord(Record::Window2)
                      .u16(0x06B6) // grid, headers, zeros, outline symbols shown; sheet selected
                      .u16(0)
                      .u16(0)
                      .u16(0x0040)
                      .u16(0)
                      .u16(0)
                      .u16(0)
                      .u16(0)
                      .u16(0));
    stream.append(BiffRecord(Record::Eof));
}

} // namespace

QByteArray XlsTableWriter::render(const ExportTable& table) const
{
    // Limits are checked here, so a table that is too large throws before any record is made.
    const SheetPlan plan(table);
    BiffStream globals;
    const qint64 boundSheet = writeGlobals(globals, plan, ExcelSheet::sheetName(table.caption));
    // The sheet's stream starts counting where the globals end, so the positions put in its INDEX
    // record are already those of the joined stream.
    BiffStream sheet(globals.position());
    writeSheet(sheet, plan);
    // The sheet's BOF will land at the present end of the globals, so this position must be taken
    // before append() moves it.
    globals.patch32(boundSheet, 0, quint32(globals.position()));
    globals.append(sheet);
    // Excel looks for a BIFF8 workbook under this stream name.
    return CompoundFile::withStream(QStringLiteral("Workbook"), globals.bytes());
}
