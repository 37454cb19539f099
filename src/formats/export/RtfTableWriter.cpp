/*
 * Makes the document in two passes over the table: the first measures the longest text of each
 * column, the second writes the rows with the widths found. The result is plain ASCII, because
 * escaped() turns every other character into an escape, so no text conversion follows. The byte
 * escapes rely on the Windows-1251 map and on the header naming the same code page.
 */
#include "formats/export/RtfTableWriter.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Twips per average character of 10-point Arial, and the space on either side of a cell's text.
constexpr int CharWidth = 110;
constexpr int CellPadding = 108;

// Unicode characters of the Windows-1251 code page and their bytes above ASCII.
const QHash<char16_t, uchar>& windows1251()
{
    // Built on the first call by decoding the bytes 0x80 to 0xFF one at a time; later calls share
    // the table.
    static const QHash<char16_t, uchar> table = [] {
        QHash<char16_t, uchar> bytes;
        QStringDecoder decoder("windows-1251");
        if (!decoder.isValid())
            return bytes;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char c = char(byte);
            const QString decoded = decoder.decode(QByteArrayView(&c, 1));
            if (decoded.size() == 1 && decoded.at(0) != QChar::ReplacementCharacter)
                bytes.insert(decoded.at(0).unicode(), uchar(byte));
        }
        return bytes;
    }();
    return table;
}

QByteArray escaped(const QString& text)
{
    QByteArray rtf;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == '\\' || u == '{' || u == '}') {
            rtf += '\\';
            rtf += char(u);
        } else if (u == '\t') {
            // The space ends the control word and is not shown; without it a letter that follows
            // would join the word.
            rtf += "\\tab ";
        } else if (u == '\r' || u == '\n') {
            if (u == '\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            rtf += "\\line ";
        } else if (u < 0x20) {
            // Other control characters have no meaning in a document; drop them.
        } else if (u < 0x80) {
            rtf += char(u);
        } else if (const auto byte = windows1251().constFind(u); byte != windows1251().constEnd()) {
            // The bytes in the table are 0x80 or more, so the hex form has the two digits that
            // \'xx needs: U+0410 is byte 0xC0 and gives \'c0.
            rtf += "\\'" + QByteArray::number(byte.value(), 16);
        } else {
            // \uN takes a signed 16-bit number; readers without Unicode show the '?' after it (\uc1).
            rtf += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    return rtf;
}

} // namespace

QByteArray RtfTableWriter::render(const ExportTable& table) const
{
    const int columns = table.columnCount();

    QList<int> widths(columns, 0);
    for (int column = 0; column < columns; ++column) {
        qsizetype longest = table.title(column).size();
        for (int row = 0; row < table.rows.size(); ++row)
            longest = std::max(longest, table.cell(row, column).text().size());
        // Ten characters give 10 * 110 + 2 * 108 = 1316 twips. The clamp keeps an empty column at
        // 656 and the longest text at 6816.
        widths[column] = int(std::clamp<qsizetype>(longest, 4, 60)) * CharWidth + 2 * CellPadding;
    }

    // RTF has no table object: every row carries its own definition, so this is called again
    // before each row with the same widths.
    auto rowDefinition = [&](bool header) {
        QByteArray rtf = "\\trowd\\trgaph" + QByteArray::number(CellPadding) + "\\trleft0";
        if (header)
            rtf += "\\trhdr";
        int right = 0;
        for (int column = 0; column < columns; ++column) {
            // \cellx takes a cell's right edge and not its width, hence the running sum: widths
            // 656 and 1316 give 656 and 1972.
            right += widths.at(column);
            rtf += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                   "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                   QByteArray::number(right);
        }
        return rtf + "\n";
    };

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n"
                     "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n"
                     "\\paperw11906\\paperh16838\\margl1134\\margr850\\margt1134\\margb1134\n"
                     "\\pard\\plain\\f0\\fs20\n";
    // With no columns there is no cell to define, so the rows are left out and the document holds
    // one empty paragraph.
    if (columns > 0) {
        rtf += rowDefinition(true);
        for (int column = 0; column < columns; ++column)
            rtf += "\\pard\\intbl\\plain\\f0\\fs20\\b " + escaped(table.title(column)) + "\\cell\n";
        rtf += "\\row\n";
        for (int row = 0; row < table.rows.size(); ++row) {
            rtf += rowDefinition(false);
            for (int column = 0; column < columns; ++column) {
                const ExportCell cell = table.cell(row, column);
                rtf += cell.kind() == ExportCell::Kind::Text ? "\\pard\\intbl\\plain\\f0\\fs20 "
                                                             : "\\pard\\intbl\\qr\\plain\\f0\\fs20 ";
                rtf += escaped(cell.text()) + "\\cell\n";
            }
            rtf += "\\row\n";
        }
    }
    // \pard ends the \intbl state of the last cell, so this closing paragraph stands outside the
    // table.
    rtf += "\\pard\\plain\\f0\\fs20\\par\n}\n";
    return rtf;
}
