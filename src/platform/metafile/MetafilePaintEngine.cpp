/*
 * Follows the painter's state and turns drawing calls into metafile records in whole device
 * pixels. Pen, brush, opacity and transform are just stored when they change; the GDI objects are
 * worked out from them at the moment of drawing and selected through the use... methods, which
 * skip what the writer already has. Line segments are held back in m_pendingLine so that connected
 * ones merge, and any other record has to go through out(), which writes them first. The writer
 * exists only between a successful begin and end.
 */
#include "MetafilePaintEngine.h"

#include "MetafileGenerator.h"
#include "MetafileWriter.h"

#include <QFontMetricsF>
#include <QGradient>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace {

// Half of one 8-bit alpha step: an alpha of 1/255 is still drawn at full opacity but dropped at an
// opacity of 0.4.
constexpr qreal InvisibleAlpha = 0.5 / 255;

GdiPen::Style gdiPenStyle(Qt::PenStyle style)
{
    switch (style) {
    case Qt::DotLine:
        return GdiPen::Dot;
    case Qt::DashDotLine:
        return GdiPen::DashDot;
    case Qt::DashDotDotLine:
        return GdiPen::DashDotDot;
    case Qt::DashLine:
    case Qt::CustomDashLine:
        return GdiPen::Dash;
    default:
        return GdiPen::Solid;
    }
}

bool isClosed(const QPolygonF& polygon)
{
    return polygon.size() > 2 && polygon.first() == polygon.last();
}

} // namespace

MetafilePaintEngine::MetafilePaintEngine(MetafileGenerator& generator)
    : QPaintEngine(AllFeatures), m_generator(generator)
{
}

MetafilePaintEngine::~MetafilePaintEngine() = default;

bool MetafilePaintEngine::begin(QPaintDevice*)
{
    if (!m_generator.openOutput())
        return false;
    m_writer = m_generator.createWriter();
    m_transform = QTransform();
    m_pen = QPen();
    m_brush = QBrush();
    m_opacity = 1;
    // A new writer has nothing selected, so the remembered objects are emptied; an empty optional
    // differs from every value, and the first use of each is written out.
    m_selectedPen.reset();
    m_selectedBrush.reset();
    m_selectedFont.reset();
    m_textColor.reset();
    m_fillMode.reset();
    m_pendingLine.clear();
    return true;
}

bool MetafilePaintEngine::end()
{
    flushLine();
    const QByteArray file = m_writer->finish();
    m_writer.reset();
    return m_generator.writeOutput(file);
}

void MetafilePaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags flags = state.state();
    if (flags & DirtyTransform)
        m_transform = state.transform();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyOpacity)
        m_opacity = state.opacity();
}

// The painter's opacity multiplies the colour's own alpha before blending: opaque black at opacity
// 0.5 gives 127.5 per channel, rounded to 128.
QRgb MetafilePaintEngine::flatten(const QColor& color) const
{
    const qreal alpha = color.alphaF() * m_opacity;
    const auto blend = [alpha](int channel) { return qRound(channel * alpha + 255 * (1 - alpha)); };
    const QColor rgb = color.toRgb();
    return qRgb(blend(rgb.red()), blend(rgb.green()), blend(rgb.blue()));
}

// Empty means there is nothing to paint. Gradient stops count equally whatever their positions; a
// brush without a gradient gives its colour directly. The returned colour still has its alpha,
// which flatten applies later.
std::optional<QColor> MetafilePaintEngine::solidColor(const QBrush& brush) const
{
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    QColor color = brush.color();
    if (const QGradient* gradient = brush.gradient(); gradient && !gradient->stops().isEmpty()) {
        qreal red = 0, green = 0, blue = 0, alpha = 0;
        for (const QGradientStop& stop : gradient->stops()) {
            red += stop.second.redF();
            green += stop.second.greenF();
            blue += stop.second.blueF();
            alpha += stop.second.alphaF();
        }
        const qreal count = gradient->stops().size();
        color = QColor::fromRgbF(float(red / count), float(green / count), float(blue / count),
                                 float(alpha / count));
    }
    if (color.alphaF() * m_opacity < InvisibleAlpha)
        return std::nullopt;
    return color;
}

GdiPen MetafilePaintEngine::gdiPen() const
{
    const std::optional<QColor> color = m_pen.style() == Qt::NoPen ? std::nullopt : solidColor(m_pen.brush());
    if (!color)
        return GdiPen{};
    qreal width = m_pen.widthF();
    // The pen has one width for all directions, so an uneven scale is averaged through the area:
    // scaling by 2 and 8 has determinant 16 and widens the pen 4 times. Cosmetic pens keep their
    // width.
    if (!m_pen.isCosmetic())
        width *= std::sqrt(std::abs(m_transform.determinant()));
    return GdiPen{gdiPenStyle(m_pen.style()), qMax(1, qRound(width)), flatten(*color)};
}

GdiBrush MetafilePaintEngine::gdiBrush() const
{
    const std::optional<QColor> color = solidColor(m_brush);
    if (!color)
        return GdiBrush{};
    return GdiBrush{false, flatten(*color)};
}

GdiFont MetafilePaintEngine::gdiFont(const QFont& font) const
{
    // pixelSize() is -1 for a font set in points, which is then converted: 12 points at 96 dpi are
    // 16 pixels, and 32 under a vertical scale of 2.
    const qreal pixels =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_generator.resolution() / 72;
    const qreal verticalScale = std::hypot(m_transform.m21(), m_transform.m22());
    // Qt turns clockwise on screen, the escapement counts counter-clockwise.
    const qreal degrees = -qRadiansToDegrees(std::atan2(m_transform.m12(), m_transform.m11()));
    // In tenths of a degree from 0 to 3599: a quarter turn clockwise is -900 here and becomes
    // 2700.
    int escapement = qRound(degrees * 10) % 3600;
    if (escapement < 0)
        escapement += 3600;
    return GdiFont{font.family(), qMax(1, qRound(pixels * verticalScale)), font.weight(),
                   font.style() != QFont::StyleNormal, escapement};
}

QPoint MetafilePaintEngine::map(const QPointF& point) const
{
    return m_transform.map(point).toPoint();
}

// Calling out() before the selection writes the gathered segments with the pen they were drawn
// with, not the new one.
void MetafilePaintEngine::usePen(const GdiPen& pen)
{
    if (m_selectedPen != pen) {
        out().selectPen(pen);
        m_selectedPen = pen;
    }
}

void MetafilePaintEngine::useBrush(const GdiBrush& brush)
{
    if (m_selectedBrush != brush) {
        out().selectBrush(brush);
        m_selectedBrush = brush;
    }
}

void MetafilePaintEngine::useFont(const GdiFont& font)
{
    if (m_selectedFont != font) {
        out().selectFont(font);
        m_selectedFont = font;
    }
}

void MetafilePaintEngine::useTextColor(QRgb color)
{
    if (m_textColor != color) {
        out().setTextColor(color);
        m_textColor = color;
    }
}

void MetafilePaintEngine::useFillMode(GdiFillMode mode)
{
    if (m_fillMode != mode) {
        out().setFillMode(mode);
        m_fillMode = mode;
    }
}

void MetafilePaintEngine::drawLines(const QLineF* lines, int lineCount)
{
    const GdiPen pen = gdiPen();
    if (pen.style == GdiPen::Null)
        return;
    // Must precede the gathering: a changed pen flushes the old line, while an unchanged one lets
    // the line continue from an earlier call.
    usePen(pen);
    // Segments that go on from where the last one ended become one polyline, as a chart's
    // series is drawn segment by segment; its joins and dashes then come out whole.
    for (int i = 0; i < lineCount; ++i) {
        // Ends are compared after rounding to pixels. (0,0)-(5,0) followed by (5,0)-(5,5) is kept
        // as three points; the line stays pending after the return, until out() or end() writes
        // it.
        const QPoint start = map(lines[i].p1());
        const QPoint end = map(lines[i].p2());
        if (m_pendingLine.isEmpty() || m_pendingLine.last() != start) {
            flushLine();
            m_pendingLine = QPolygon{start, end};
        } else {
            m_pendingLine.append(end);
        }
    }
}

MetafileWriter& MetafilePaintEngine::out()
{
    flushLine();
    return *m_writer;
}

void MetafilePaintEngine::flushLine()
{
    if (m_pendingLine.size() >= 2)
        m_writer->polyline(m_pendingLine);
    m_pendingLine.clear();
}

void MetafilePaintEngine::drawRects(const QRectF* rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        // A rotated or sheared rectangle no longer fits a rectangle record. As a polygon it has
        // five points, the last equal to the first, so it counts as closed.
        if (m_transform.type() > QTransform::TxScale) {
            fillAndOutline({m_transform.map(QPolygonF(rects[i]))}, GdiFillMode::Winding);
            continue;
        }
        const GdiPen pen = gdiPen();
        const GdiBrush brush = gdiBrush();
        if (pen.style == GdiPen::Null && brush.null)
            return;
        const QRectF mapped = m_transform.mapRect(rects[i]).normalized();
        const int left = qRound(mapped.left());
        const int top = qRound(mapped.top());
        usePen(pen);
        useBrush(brush);
        // The size comes from the rounded edges, so rectangles that touch still touch: 0.4 to 10.6
        // becomes 0 to 11, 11 wide, where rounding the width of 10.2 would give 10.
        out().rectangle(QRect(left, top, qRound(mapped.right()) - left, qRound(mapped.bottom()) - top));
    }
}

void MetafilePaintEngine::drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode)
{
    QPolygonF polygon = m_transform.map(QPolygonF(QList<QPointF>(points, points + pointCount)));
    if (mode == PolylineMode) {
        const GdiPen pen = gdiPen();
        if (pen.style == GdiPen::Null)
            return;
        usePen(pen);
        out().polyline(polygon.toPolygon());
        return;
    }
    if (!polygon.isEmpty() && !polygon.isClosed())
        polygon.append(polygon.first());
    fillAndOutline({polygon}, mode == WindingMode ? GdiFillMode::Winding : GdiFillMode::Alternate);
}

void MetafilePaintEngine::drawPath(const QPainterPath& path)
{
    fillAndOutline(path.toSubpathPolygons(m_transform),
                   path.fillRule() == Qt::WindingFill ? GdiFillMode::Winding : GdiFillMode::Alternate);
}

// Expects polygons already in device coordinates. They are filled in one record, so the fill mode
// sees them together and inner outlines can become holes. A single open polygon makes allClosed
// false, and then each outline is stroked separately.
void MetafilePaintEngine::fillAndOutline(const QList<QPolygonF>& polygons, GdiFillMode mode)
{
    QList<QPolygon> devicePolygons;
    bool allClosed = true;
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        devicePolygons.append(polygon.toPolygon());
        allClosed = allClosed && isClosed(polygon);
    }
    if (devicePolygons.isEmpty())
        return;
    const GdiPen pen = gdiPen();
    const GdiBrush brush = gdiBrush();
    if (!brush.null) {
        // Closed outlines come with the fill; open ones are stroked after a fill without pen.
        const bool outlinedByFill = allClosed || pen.style == GdiPen::Null;
        useBrush(brush);
        usePen(outlinedByFill ? pen : GdiPen{});
        useFillMode(mode);
        out().polyPolygon(devicePolygons);
        if (outlinedByFill)
            return;
    }
    if (pen.style == GdiPen::Null)
        return;
    usePen(pen);
    for (const QPolygon& polygon : devicePolygons)
        out().polyline(polygon);
}

void MetafilePaintEngine::drawTextItem(const QPointF& origin, const QTextItem& textItem)
{
    const QString text = textItem.text();
    if (text.isEmpty()) {
        // Glyphs without their characters (glyph runs, static text) can only go as outlines.
        QPaintEngine::drawTextItem(origin, textItem);
        return;
    }
    const std::optional<QColor> color = solidColor(m_pen.brush());
    if (!color)
        return;
    const QFont font = textItem.font();
    useFont(gdiFont(font));
    useTextColor(flatten(*color));

    // Every character keeps the place Qt's layout gives it, whatever font the player picks.
    const QFontMetricsF metrics(font, &m_generator);
    const qreal horizontalScale = std::hypot(m_transform.m11(), m_transform.m12());
    QList<int> advances(text.size(), 0);
    int placed = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // Measures the text from its start and takes differences, so rounding errors do not add
        // up: characters 3.4 wide end at 3, 7 and 10 and get advances 3, 4 and 3. A surrogate pair
        // has its advance on the first unit and 0 on the second.
        const int end = qRound(metrics.horizontalAdvance(text.left(i + units)) * horizontalScale);
        advances[i] = end - placed;
        placed = end;
        i += units;
    }
    // The origin lies on the baseline, so the box starts one ascent above it; toAlignedRect later
    // grows it outward to whole pixels.
    const QRectF box(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                     metrics.ascent() + metrics.descent());
    out().textOut(map(origin), text, advances, m_transform.mapRect(box).toAlignedRect());
}

void MetafilePaintEngine::drawPixmap(const QRectF&, const QPixmap&, const QRectF&)
{
    // Images are left out: the pictures drawn here are line art.
}
