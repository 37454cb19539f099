#include "ticker/RunnerPainter.h"

#include "catalogue/ValutaSlots.h"
#include "ticker/RunnerLine.h"
#include "ticker/TrendColor.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QtMath>

namespace {

// A stretch of a long line is at least this much wider than the window, so that it is drawn
// anew at most once per this many steps.
constexpr int MinScrollRoom = 256;

// An image's resolution is kept in dots per metre.
int dotsPerMeter(int dpi)
{
    return qRound(dpi / 0.0254);
}

} // namespace

const QString RunnerPainter::Separator = QStringLiteral("    |    ");
const QColor RunnerPainter::SeparatorColour = QColor(128, 128, 128);

RunnerPainter::RunnerPainter(const RunnerLine& line) : m_line(line)
{
    setFont(QFont());
}

QRect RunnerPainter::textArea(QSize clientSize)
{
    return QRect(Margin, Margin, clientSize.width() - 2 * Margin, clientSize.height() - 2 * Margin);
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
    m_measuredDpi = -1; // measured anew at the next paint, which also redraws the strip
    m_lookChanged = true;
}

void RunnerPainter::setBackground(const QColor& background)
{
    if (background == m_background)
        return;
    m_background = background;
    m_stripValid = false;
    m_piecesStale = true;
    m_lookChanged = true;
}

void RunnerPainter::setSeeThrough(bool seeThrough)
{
    if (seeThrough == m_seeThrough)
        return;
    m_seeThrough = seeThrough;
    m_stripValid = false;
    m_lookChanged = true;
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
    m_pieces.clear(); // their widths are stale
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

void RunnerPainter::prepare(const QPaintDevice* device)
{
    measure(device);
    if (!m_pieces.isEmpty() && !m_piecesStale && !lineChanged())
        return;
    // The line has no notifications: what changed is found by comparing it with what was drawn.
    collectPieces(m_collected);
    keepLineSeen();
    m_piecesStale = false;
    if (!m_pieces.isEmpty() && m_collected == m_pieces)
        return;
    std::swap(m_pieces, m_collected);
    m_copyWidth = 0;
    for (Piece& piece : m_pieces) {
        piece.width = textWidth(piece.text, piece.bold);
        m_copyWidth += piece.width;
    }
    composeLineText();
    m_stripValid = false;
}

bool RunnerPainter::lineChanged() const
{
    const ValutaSlots& valuta = m_line.valuta();
    const auto same = [](const QString& a, const QString& b) {
        return a.constData() == b.constData() && a.size() == b.size();
    };
    if (m_seenOrder.size() != std::size_t(valuta.count()))
        return true;
    for (const CatalogueIndex index : valuta.indices()) {
        const std::size_t at = std::size_t(index.row());
        if (!same(m_line.RunnerText[at], m_seenText[at]) ||
            !same(m_line.RunnerChange[at], m_seenChange[at]) || m_line.RunnerTrend[at] != m_seenTrend[at] ||
            valuta[index].Order != m_seenOrder[at])
            return true;
    }
    return false;
}

void RunnerPainter::keepLineSeen()
{
    const ValutaSlots& valuta = m_line.valuta();
    m_seenText = m_line.RunnerText;
    m_seenChange = m_line.RunnerChange;
    m_seenTrend = m_line.RunnerTrend;
    m_seenOrder.resize(std::size_t(valuta.count()));
    for (const CatalogueIndex index : catalogueRange(0, valuta.count()))
        m_seenOrder[std::size_t(index.row())] = valuta[index].Order;
}

void RunnerPainter::collectPieces(QList<Piece>& pieces)
{
    const ValutaSlots& valuta = m_line.valuta();
    const int count = valuta.count();
    m_byOrder.assign(std::size_t(count), 0);
    // The lowest catalogue index holding a position wins, as in the board's own lookup.
    for (int row = count - 1; row >= 1; --row) {
        const int position = valuta[CatalogueIndex(row)].Order;
        if (position >= 1 && position < count)
            m_byOrder[position] = row;
    }

    pieces.clear();
    for (int position = 1; position < count; ++position) {
        const int index = m_byOrder[position];
        if (index == 0 || m_line.RunnerText[index].isEmpty())
            continue;
        const QColor colour = TrendColor(m_line.RunnerTrend[index], m_background);
        pieces.append({Separator, false, true, SeparatorColour});
        pieces.append({m_line.RunnerText[index], true, false, colour});
        if (!m_line.RunnerChange[index].isEmpty())
            pieces.append({m_line.RunnerChange[index], false, false, colour});
    }
    pieces.append({Separator, false, true, SeparatorColour});

    // A separator keeps the weight of the piece before it; the first one of a copy follows the
    // last piece of the copy before, so that copies join without a seam.
    bool bold = pieces.size() > 1 ? pieces.at(pieces.size() - 2).bold : m_fontBold;
    for (Piece& piece : pieces) {
        if (piece.separator)
            piece.bold = bold;
        bold = piece.bold;
    }
}

void RunnerPainter::composeLineText()
{
    QStringList texts;
    for (const Piece& piece : m_pieces) {
        if (!piece.separator)
            texts.append(piece.text);
        else if (!texts.isEmpty())
            texts.append(QStringLiteral(" | "));
    }
    if (!texts.isEmpty() && texts.last() == QStringLiteral(" | "))
        texts.removeLast();
    m_lineText = texts.join(QString()).simplified();
}

int RunnerPainter::paint(QPainter& painter, QSize clientSize, int scrollPos)
{
    const QPaintDevice* device = painter.device();
    prepare(device);
    m_lookChanged = false;
    const QRect area = textArea(clientSize);
    // Left of the first copy's start the window stays empty.
    const int left = qMax(scrollPos, area.x());
    const int length = area.x() + area.width() - left;
    if (length > 0 && area.height() > 0 && m_copyWidth > 0) {
        const int offset = (left - scrollPos) % m_copyWidth;
        if (coverWithStrip(device, area, offset, length)) {
            const qreal ratio = m_strip.devicePixelRatio();
            painter.drawImage(
                QRectF(left, area.y(), length, area.height()), m_strip,
                QRectF((offset - m_stripStart) * ratio, 0, length * ratio, area.height() * ratio));
        } else {
            painter.save();
            drawCopies(painter, area, scrollPos);
            painter.restore();
        }
    }
    return keptScrollPos(scrollPos, area);
}

int RunnerPainter::paintDirect(QPainter& painter, QSize clientSize, int scrollPos)
{
    prepare(painter.device());
    m_lookChanged = false;
    const QRect area = textArea(clientSize);
    painter.save();
    drawCopies(painter, area, scrollPos);
    painter.restore();
    return keptScrollPos(scrollPos, area);
}

int RunnerPainter::keptScrollPos(int scrollPos, const QRect& area) const
{
    // A copy starts at scrollPos + k * copy width for every k from 0 while left of the area's
    // right edge; the position wraps when one of them starts exactly at 0. Steps that came
    // faster than the paints may pass that point: a whole copy left of it goes all the same,
    // which draws the same picture.
    if (scrollPos > 0 || area.x() + area.width() <= 0 || m_copyWidth <= 0)
        return scrollPos;
    return scrollPos % m_copyWidth;
}

bool RunnerPainter::coverWithStrip(const QPaintDevice* device, const QRect& area, int offset, int length)
{
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    if (m_stripValid && m_stripHeight == area.height() && m_strip.devicePixelRatio() == ratio &&
        offset >= m_stripStart && offset + length <= m_stripStart + m_stripWidth)
        return true;

    // The whole copy and a window's width after it, so that every position of the scroll is
    // in it; for a longer line a stretch from the current position.
    const int deviceHeight = qCeil(area.height() * ratio);
    const int widest = int(qMin(MaxStripWidth, MaxStripPixels / deviceHeight) / ratio);
    int start = offset;
    int width = widest;
    if (qint64(m_copyWidth) + area.width() <= widest) {
        start = 0;
        width = m_copyWidth + area.width();
    }
    m_stripValid = false;
    if (area.width() + MinScrollRoom > widest) {
        m_strip = QImage();
        return false;
    }
    m_strip = QImage(qCeil(width * ratio), deviceHeight, QImage::Format_ARGB32_Premultiplied);
    if (m_strip.isNull())
        return false;
    m_strip.setDevicePixelRatio(ratio);
    // Text in the strip takes the size it has on the device it is copied to.
    if (device) {
        m_strip.setDotsPerMeterX(dotsPerMeter(device->logicalDpiX()));
        m_strip.setDotsPerMeterY(dotsPerMeter(device->logicalDpiY()));
    }
    m_strip.fill(m_seeThrough ? QColor(Qt::transparent) : m_background);
    QPainter painter(&m_strip);
    drawCopies(painter, QRect(0, 0, width, area.height()), -start);
    m_stripStart = start;
    m_stripWidth = width;
    m_stripHeight = area.height();
    m_stripValid = true;
    return true;
}

void RunnerPainter::drawCopies(QPainter& painter, const QRect& area, int scrollPos) const
{
    if (m_copyWidth <= 0)
        return; // a font without widths: nothing would ever fill the window
    const int areaRight = area.x() + area.width();
    int x = scrollPos;
    // Copies that end left of the area draw nothing.
    if (x < area.x())
        x += (area.x() - x) / m_copyWidth * m_copyWidth;
    while (x < areaRight) {
        for (const Piece& piece : m_pieces) {
            if (x >= areaRight)
                break;
            if (x + piece.width > area.x())
                drawPiece(painter, piece, x, area);
            x += piece.width;
        }
    }
}

void RunnerPainter::drawPiece(QPainter& painter, const Piece& piece, int x, const QRect& area) const
{
    const int clipLeft = qMax(x, area.x());
    painter.setClipRect(QRect(clipLeft, area.y(), area.x() + area.width() - clipLeft, area.height()));
    painter.setFont(piece.bold ? m_bold : m_regular);
    painter.setPen(piece.colour);
    painter.drawText(x, area.y() + (piece.bold ? m_boldAscent : m_regularAscent), piece.text);
}
