/*
 * Translates a painter's state and drawing calls into the few objects and shapes a metafile writer
 * takes, in device pixels. State changes are only remembered; a drawing method first brings the
 * clip up to date, then selects the pen, brush or font it needs if that differs from the one in
 * force, and then emits its shape. Joined line segments are held back, and out() emits them before
 * it gives access to the writer, which keeps the drawing order. A clip is recorded inside a saved
 * state, so the remembered selections are saved and restored along with it.
 */
#include "formats/metafile/MetafilePaintEngine.h"

#include "formats/metafile/MetafileGenerator.h"
#include "formats/metafile/MetafileWriter.h"

#include <QBitmap>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace {

// Half a step of 8-bit alpha: a colour with alpha 1 of 255 still counts at full opacity but is
// dropped at opacity 0.4.
constexpr qreal InvisibleAlpha = 0.5 / 255;

// A custom dash pattern has no counterpart among these styles and becomes a plain dash. An absent
// pen does not get this far, as gdiPen() deals with it first.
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

// A closed polygon repeats its first point at the end; two equal points alone do not count as one.
bool isClosed(const QPolygonF& polygon)
{
    return polygon.size() > 2 && polygon.first() == polygon.last();
}

// What the engine does itself; for the rest (gradients, patterns, brushes in pens, opacity,
// perspective, composition) QPainter paints an image and hands it over. Alpha in colours is
// handled here: left to QPainter, every shape with an invisible pen (as charts draw their plot
// area) would become a bitmap.
constexpr QPaintEngine::PaintEngineFeatures Features =
    QPaintEngine::PrimitiveTransform | QPaintEngine::PixmapTransform | QPaintEngine::PainterPaths |
    QPaintEngine::AlphaBlend | QPaintEngine::Antialiasing | QPaintEngine::PaintOutsidePaintEvent;

// The pixels of an image that are at least half opaque, in its own coordinates.
QRegion opaquePart(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return QRegion(image.rect());
    return QRegion(QBitmap::fromImage(image.createAlphaMask()));
}

} // namespace

MetafilePaintEngine::MetafilePaintEngine(MetafileGenerator& generator)
    : QPaintEngine(Features), m_generator(generator)
{
}

MetafilePaintEngine::~MetafilePaintEngine() = default;

// The output is opened first, so no writer is made when that fails. The rest resets what an
// earlier painting left, since one engine serves all paintings of its generator.
bool MetafilePaintEngine::begin(QPaintDevice*)
{
    if (!m_generator.openOutput())
        return false;
    m_writer = m_generator.createWriter();
    m_transform = QTransform();
    m_pen = QPen();
    m_brush = QBrush();
    m_opacity = 1;
    // Selections remembered from an earlier file must not suppress select records in this one.
    m_selected = {};
    m_savedSelections.clear();
    m_clip.reset();
    m_clipEnabled = false;
    m_clipChanged = false;
    m_recordedClip.reset();
    m_pendingLine.clear();
    return true;
}

bool MetafilePaintEngine::end()
{
    // Closes the saved state the clip was recorded in, so that saves and restores pair up. A line
    // held back goes out ahead of the restore and so is still clipped.
    if (m_recordedClip)
        restoreState();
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
    // A clip comes in the painter's coordinates of its time, which the transform above gives.
    if (flags & DirtyClipRegion)
        setClip(state.clipOperation(), m_transform.map(state.clipRegion()));
    if (flags & DirtyClipPath)
        setClip(state.clipOperation(), deviceRegion(state.clipPath()));
    if (flags & DirtyClipEnabled) {
        m_clipEnabled = state.isClipEnabled();
        m_clipChanged = true;
    }
}

// Keeps the clip in device pixels, so a later change of transform does not move it. Replacing or
// intersecting also turns clipping on.
void MetafilePaintEngine::setClip(Qt::ClipOperation operation, const QRegion& region)
{
    switch (operation) {
    case Qt::NoClip:
        m_clip.reset();
        break;
    case Qt::ReplaceClip:
        m_clip = region;
        m_clipEnabled = true;
        break;
    case Qt::IntersectClip:
        // Without a clip so far there is nothing to intersect, and the new region becomes the
        // clip.
        m_clip = m_clip ? m_clip->intersected(region) : region;
        m_clipEnabled = true;
        break;
    }
    m_clipChanged = true;
}

// Joins the path's fill polygons into one region: with winding fill they add up, with odd-even
// fill an area covered by two of them drops out again.
QRegion MetafilePaintEngine::deviceRegion(const QPainterPath& path) const
{
    QRegion region;
    for (const QPolygonF& polygon : m_transform.map(path).toFillPolygons()) {
        const QRegion part(polygon.toPolygon(), path.fillRule());
        region = path.fillRule() == Qt::WindingFill ? region.united(part) : region.xored(part);
    }
    return region;
}

// Has to run before anything is selected for a shape, since the restore in here also takes pen,
// brush, font, text colour and fill mode back to what they were at the save.
void MetafilePaintEngine::applyClip()
{
    if (!m_clipChanged)
        return;
    m_clipChanged = false;
    const std::optional<QRegion> clip = m_clipEnabled ? m_clip : std::nullopt;
    // A clip switched off and on again between two shapes ends here and costs no record.
    if (clip == m_recordedClip)
        return;
    // Clipping only narrows: a wider or no clip starts again from the unclipped state.
    if (m_recordedClip)
        restoreState();
    m_recordedClip = clip;
    if (clip) {
        saveState();
        intersectClip(*clip);
    }
}

// An empty region has no rectangles and takes the first branch with an empty bounding rectangle,
// which clips everything away.
void MetafilePaintEngine::intersectClip(const QRegion& region)
{
    if (region.rectCount() <= 1)
        out().intersectClipRect(region.boundingRect());
    else
        out().intersectClipRegion(region);
}

void MetafilePaintEngine::saveState()
{
    out().saveState();
    m_savedSelections.append(m_selected);
}

void MetafilePaintEngine::restoreState()
{
    // The player selects the saved objects again and brings back the saved colour and modes.
    out().restoreState();
    // The list must not be empty, so a restore needs a saveState() before it.
    m_selected = m_savedSelections.takeLast();
}

QRgb MetafilePaintEngine::flatten(const QColor& color) const
{
    const qreal alpha = color.alphaF() * m_opacity;
    const auto blend = [alpha](int channel) { return qRound(channel * alpha + 255 * (1 - alpha)); };
    const QColor rgb = color.toRgb();
    return qRgb(blend(rgb.red()), blend(rgb.green()), blend(rgb.blue()));
}

// Gives no colour for an absent brush or one too faint to see, which callers take as nothing to
// draw. For a patterned brush it gives the plain colour.
std::optional<QColor> MetafilePaintEngine::solidColor(const QBrush& brush) const
{
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    const QColor color = brush.color();
    if (color.alphaF() * m_opacity < InvisibleAlpha)
        return std::nullopt;
    return color;
}

// The default GdiPen has the null style, so callers test for that style to learn that there is no
// outline.
GdiPen MetafilePaintEngine::gdiPen() const
{
    const std::optional<QColor> color = m_pen.style() == Qt::NoPen ? std::nullopt : solidColor(m_pen.brush());
    if (!color)
        return GdiPen{};
    qreal width = m_pen.widthF();
    // One factor has to serve both directions, so it is the square root of the area scale: a pen
    // of 2 under a scale of 2 by 8 becomes 2 * 4 = 8 pixels wide.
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
    // A font sized in points is converted: 12 points at 96 dots per inch are 16 pixels.
    const qreal pixels =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_generator.resolution() / 72;
    // This is the length of the mapped vertical unit vector, which a rotation leaves unchanged.
    const qreal verticalScale = std::hypot(m_transform.m21(), m_transform.m22());
    // Qt turns clockwise on screen, the escapement counts counter-clockwise.
    const qreal degrees = -qRadiansToDegrees(std::atan2(m_transform.m12(), m_transform.m11()));
    // The result lies between 0 and 3599: a clockwise turn of 30 degrees gives -300 and then 3300.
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

// Like the four methods below, writes a record only when the value differs from the one in force.
// The call to out() emits a line held back so far, which therefore still gets the old pen.
void MetafilePaintEngine::usePen(const GdiPen& pen)
{
    if (m_selected.pen != pen) {
        out().selectPen(pen);
        m_selected.pen = pen;
    }
}

void MetafilePaintEngine::useBrush(const GdiBrush& brush)
{
    if (m_selected.brush != brush) {
        out().selectBrush(brush);
        m_selected.brush = brush;
    }
}

void MetafilePaintEngine::useFont(const GdiFont& font)
{
    if (m_selected.font != font) {
        out().selectFont(font);
        m_selected.font = font;
    }
}

void MetafilePaintEngine::useTextColor(QRgb color)
{
    if (m_selected.textColor != color) {
        out().setTextColor(color);
        m_selected.textColor = color;
    }
}

void MetafilePaintEngine::useFillMode(GdiFillMode mode)
{
    if (m_selected.fillMode != mode) {
        out().setFillMode(mode);
        m_selected.fillMode = mode;
    }
}

// Lines are not written here but kept in m_pendingLine even after the call returns, so that a
// later call with the same pen and clip can extend them.
void MetafilePaintEngine::drawLines(const QLineF* lines, int lineCount)
{
    applyClip();
    const GdiPen pen = gdiPen();
    if (pen.style == GdiPen::Null)
        return;
    usePen(pen);
    // Segments that go on from where the last one ended become one polyline, as a chart's
    // series is drawn segment by segment; its joins and dashes then come out whole.
    for (int i = 0; i < lineCount; ++i) {
        const QPoint start = map(lines[i].p1());
        const QPoint end = map(lines[i].p2());
        // Ends are compared after rounding to pixels: (0,0)-(10,5) and (10,5)-(20,0) become one
        // polyline of three points.
        if (m_pendingLine.isEmpty() || m_pendingLine.last() != start) {
            flushLine();
            m_pendingLine = QPolygon{start, end};
        } else {
            m_pendingLine.append(end);
        }
    }
}

// Records have to go through this method, since a direct write to m_writer would overtake a line
// held back.
MetafileWriter& MetafilePaintEngine::out()
{
    flushLine();
    return *m_writer;
}

// Uses m_writer directly because out() calls this method, and going through it would recurse
// without end.
void MetafilePaintEngine::flushLine()
{
    if (m_pendingLine.size() >= 2)
        m_writer->polyline(m_pendingLine);
    m_pendingLine.clear();
}

void MetafilePaintEngine::drawRects(const QRectF* rects, int rectCount)
{
    applyClip();
    for (int i = 0; i < rectCount; ++i) {
        // A turned or sheared rectangle no longer has upright sides, so it goes out as a closed
        // polygon.
        if (m_transform.type() > QTransform::TxScale) {
            fillAndOutline({m_transform.map(QPolygonF(rects[i]))}, GdiFillMode::Winding);
            continue;
        }
        const GdiPen pen = gdiPen();
        const GdiBrush brush = gdiBrush();
        if (pen.style == GdiPen::Null && brush.null)
            return;
        const QRectF mapped = m_transform.mapRect(rects[i]).normalized();
        // Edges are rounded, not the width: 1.4 to 3.6 gives left 1 and width 3, and a neighbour
        // that starts at 3.6 begins at 4, so the two meet.
        const int left = qRound(mapped.left());
        const int top = qRound(mapped.top());
        usePen(pen);
        useBrush(brush);
        out().rectangle(QRect(left, top, qRound(mapped.right()) - left, qRound(mapped.bottom()) - top));
    }
}

void MetafilePaintEngine::drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode)
{
    applyClip();
    QPolygonF polygon = m_transform.map(QPolygonF(QList<QPointF>(points, points + pointCount)));
    // An open line is stroked only, whatever the brush.
    if (mode == PolylineMode) {
        const GdiPen pen = gdiPen();
        if (pen.style == GdiPen::Null)
            return;
        usePen(pen);
        out().polyline(polygon.toPolygon());
        return;
    }
    // Repeating the first point marks the polygon as closed for fillAndOutline(), which can then
    // draw fill and outline in one record.
    if (!polygon.isEmpty() && !polygon.isClosed())
        polygon.append(polygon.first());
    fillAndOutline({polygon}, mode == WindingMode ? GdiFillMode::Winding : GdiFillMode::Alternate);
}

// The transform is applied while curves are turned into line segments, so the polygons are in
// device coordinates already.
void MetafilePaintEngine::drawPath(const QPainterPath& path)
{
    applyClip();
    fillAndOutline(path.toSubpathPolygons(m_transform),
                   path.fillRule() == Qt::WindingFill ? GdiFillMode::Winding : GdiFillMode::Alternate);
}

// Expects polygons in device coordinates. With a brush they go out as one record, so that holes
// follow the fill mode; without one, only their outlines are stroked.
void MetafilePaintEngine::fillAndOutline(const QList<QPolygonF>& polygons, GdiFillMode mode)
{
    QList<QPolygon> devicePolygons;
    bool allClosed = true;
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        devicePolygons.append(polygon.toPolygon());
        // One open polygon is enough to have all of them stroked separately, since a polygon
        // record would close it with a line that was not asked for.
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
    // Closed polygons repeat their first point, so a polyline runs all the way round them.
    for (const QPolygon& polygon : devicePolygons)
        out().polyline(polygon);
}

void MetafilePaintEngine::drawTextItem(const QPointF& origin, const QTextItem& textItem)
{
    applyClip();
    const QString text = textItem.text();
    if (text.isEmpty() || m_pen.brush().style() != Qt::SolidPattern) {
        // Glyphs without their characters (glyph runs, static text) can only go as outlines, and
        // so does text in a gradient or a pattern, which QPainter then fills as an image.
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
    // This is the length of the mapped horizontal unit vector, so advances are measured along the
    // baseline even when the text is turned.
    const qreal horizontalScale = std::hypot(m_transform.m11(), m_transform.m12());
    QList<int> advances(text.size(), 0);
    int placed = 0;
    // Ends are measured from the start of the text, so rounding errors do not add up: ends at 5.4,
    // 10.8 and 16.2 round to 5, 11 and 16 and give advances of 5, 6 and 5.
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character: its first unit takes the whole advance and the second
        // keeps zero.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int end = qRound(metrics.horizontalAdvance(text.left(i + units)) * horizontalScale);
        advances[i] = end - placed;
        placed = end;
        i += units;
    }
    // The origin lies on the baseline, so the box begins one ascent above it.
    const QRectF box(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                     metrics.ascent() + metrics.descent());
    out().textOut(map(origin), text, advances, m_transform.mapRect(box).toAlignedRect());
}

void MetafilePaintEngine::drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source)
{
    drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
}

// Reduces the image to an upright, opaque one and leaves its transparent parts out by means of a
// clip.
void MetafilePaintEngine::drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                                    Qt::ImageConversionFlags)
{
    applyClip();
    const QRect device(QPoint(0, 0), m_generator.size());
    QRect place;
    QImage picture;
    if (m_transform.type() <= QTransform::TxScale) {
        const QRectF mapped = m_transform.mapRect(target);
        const QPoint topLeft = mapped.topLeft().toPoint();
        // Corners of a QRect are inclusive: a target from 10 to 20 becomes 10 to 19, ten pixels
        // wide.
        place = QRect(topLeft, mapped.bottomRight().toPoint() - QPoint(1, 1));
        // The mapped rectangle no longer shows a negative scale, so the mirroring is done on the
        // pixels.
        picture = image.copy(source.toAlignedRect()).mirrored(m_transform.m11() < 0, m_transform.m22() < 0);
    } else {
        // A bitmap stands upright: a turned image is painted upright first, clear around it.
        place = m_transform.mapRect(target).toAlignedRect().intersected(device);
        // Cutting the place to the page keeps the temporary image no larger than the picture; a
        // target wholly outside it ends here.
        if (place.isEmpty())
            return;
        picture = QImage(place.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Set before the transform, the shift applies after it and moves the mapped image to the
        // corner of the temporary one.
        painter.translate(-place.topLeft());
        painter.setTransform(m_transform, true);
        painter.drawImage(target, image, source);
    }
    if (place.isEmpty() || picture.isNull())
        return;

    QRegion shown = opaquePart(picture);
    // Only a picture with holes needs a clip. A full one keeps its own pixels, and stretching it
    // is left to the player.
    const bool masked = shown != QRegion(picture.rect());
    if (masked && picture.size() != place.size()) {
        // The mask is cut in device pixels, so the image is brought to its size on the page.
        picture = picture.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shown = opaquePart(picture);
    }
    if (shown.isEmpty())
        return;
    // Pixels inside the mask can still be partly transparent, so they are mixed with white as
    // flatten() does for colours.
    if (picture.hasAlphaChannel()) {
        QImage onWhite(picture.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, picture);
        picture = onWhite;
    }
    if (masked) {
        // The mask gets a saved state of its own, so the restore below brings back the clip that
        // m_recordedClip describes.
        saveState();
        intersectClip(shown.translated(place.topLeft()));
    }
    out().stretchImage(place, picture);
    if (masked)
        restoreState();
}
