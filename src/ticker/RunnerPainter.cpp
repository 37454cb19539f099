#include "ticker/RunnerPainter.h"

#include "catalogue/ValutaSlots.h"
#include "ticker/RunnerLine.h"
#include "ticker/TrendColor.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

const QString RunnerPainter::Separator = QStringLiteral("    |    ");
const QColor RunnerPainter::SeparatorColour = QColor(128, 128, 128);

RunnerPainter::RunnerPainter(const RunnerLine& line) : m_line(line)
{
    setFont(QFont());
}

void RunnerPainter::setFont(const QFont& font)
{
    m_fontBold = font.bold();
    m_regular = font;
    m_regular.setBold(false);
    m_bold = font;
    m_bold.setBold(true);
    m_regularWidths.clear();
    m_boldWidths.clear();
    m_measuredDpi = 0;
}

void RunnerPainter::measure(const QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiX() * 10000 + device->logicalDpiY() : 0;
    m_device = device;
    if (dpi == m_measuredDpi)
        return;
    m_regularWidths.clear();
    m_boldWidths.clear();
    m_measuredDpi = dpi;
    m_regularAscent = QFontMetrics(m_regular, device).ascent();
    m_boldAscent = QFontMetrics(m_bold, device).ascent();
}

int RunnerPainter::textWidth(const QString& text, bool bold) const
{
    QHash<QString, int>& widths = bold ? m_boldWidths : m_regularWidths;
    const auto known = widths.constFind(text);
    if (known != widths.cend())
        return *known;
    const int width = QFontMetrics(bold ? m_bold : m_regular, m_device).horizontalAdvance(text);
    widths.insert(text, width);
    return width;
}

void RunnerPainter::collectPieces()
{
    const ValutaSlots& valuta = m_line.valuta();
    const int count = valuta.count();
    m_byOrder.assign(std::size_t(count), 0);
    // The lowest catalogue index holding a position wins, as in the board's own lookup.
    for (int index = count - 1; index >= 1; --index) {
        const int position = valuta[index].Order;
        if (position >= 1 && position < count)
            m_byOrder[position] = index;
    }

    m_pieces.clear();
    for (int position = 1; position < count; ++position) {
        const int index = m_byOrder[position];
        if (index == 0 || m_line.RunnerText[index].isEmpty())
            continue;
        const QColor colour = TrendColor(m_line.RunnerTrend[index], m_background);
        m_pieces.append({&Separator, false, SeparatorColour});
        m_pieces.append({&m_line.RunnerText[index], true, colour});
        if (!m_line.RunnerChange[index].isEmpty())
            m_pieces.append({&m_line.RunnerChange[index], false, colour});
    }
    m_pieces.append({&Separator, false, SeparatorColour});

    // A separator keeps the weight of the piece before it; the first one of a copy follows the
    // last piece of the copy before, so that copies join without a seam.
    bool bold = m_pieces.size() > 1 ? m_pieces.at(m_pieces.size() - 2).bold : m_fontBold;
    for (Piece& piece : m_pieces) {
        if (piece.text == &Separator)
            piece.bold = bold;
        bold = piece.bold;
    }
}

QString RunnerPainter::lineText() const
{
    QStringList texts;
    for (const Piece& piece : m_pieces) {
        if (piece.text != &Separator)
            texts.append(*piece.text);
        else if (!texts.isEmpty())
            texts.append(QStringLiteral(" | "));
    }
    if (!texts.isEmpty() && texts.last() == QStringLiteral(" | "))
        texts.removeLast();
    return texts.join(QString()).simplified();
}

int RunnerPainter::paint(QPainter& painter, QSize clientSize, int scrollPos)
{
    measure(painter.device());
    collectPieces();
    const QRect area(Margin, Margin, clientSize.width() - 2 * Margin, clientSize.height() - 2 * Margin);
    const int areaRight = area.x() + area.width();

    painter.save();
    int result = scrollPos;
    int x = scrollPos;
    while (x < areaRight) {
        if (x == 0)
            result = 0;
        const int copyStart = x;
        for (const Piece& piece : m_pieces) {
            const int width = textWidth(*piece.text, piece.bold);
            if (x + width > Margin && x < areaRight)
                drawPiece(painter, piece, x, area);
            x += width;
        }
        if (x <= copyStart)
            break; // a font without widths: nothing would ever fill the window
    }
    painter.restore();
    return result;
}

void RunnerPainter::drawPiece(QPainter& painter, const Piece& piece, int x, const QRect& area) const
{
    const int clipLeft = qMax(x, Margin);
    painter.setClipRect(QRect(clipLeft, area.y(), area.x() + area.width() - clipLeft, area.height()));
    painter.setFont(piece.bold ? m_bold : m_regular);
    painter.setPen(piece.colour);
    painter.drawText(x, Margin + (piece.bold ? m_boldAscent : m_regularAscent), *piece.text);
}
