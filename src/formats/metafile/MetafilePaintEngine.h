#pragma once

#include "formats/metafile/GdiObjects.h"

#include <QBrush>
#include <QPaintEngine>
#include <QPen>
#include <QPolygon>
#include <QRegion>
#include <QTransform>
#include <memory>
#include <optional>

class MetafileGenerator;
class MetafileWriter;

// Turns what QPainter draws into the calls of a Windows device context for a metafile writer:
// lines and polylines, rectangles, polygons and paths (curves flattened, filled by their fill
// rule), text with its font, and images as bitmaps, in device pixels after the painter's
// transform, within the painter's clipping. Pens keep colour, width and dash style; brushes are
// solid or none. The engine declares only what it does: QPainter paints gradients, patterns,
// opacity and perspective itself and hands them over as images. A metafile has no alpha:
// translucent colours are blended onto white and invisible ones are left out; an image shows
// where it is at least half opaque, blended onto white.
class MetafilePaintEngine : public QPaintEngine
{
public:
    explicit MetafilePaintEngine(MetafileGenerator& generator);
    ~MetafilePaintEngine() override;

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;

    void drawLines(const QLineF* lines, int lineCount) override;
    void drawRects(const QRectF* rects, int rectCount) override;
    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override;
    void drawPath(const QPainterPath& path) override;
    void drawTextItem(const QPointF& origin, const QTextItem& textItem) override;
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override;
    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override;

    Type type() const override { return User; }

private:
    // What the writer has selected now, so that nothing is selected twice.
    struct Selection
    {
        std::optional<GdiPen> pen;
        std::optional<GdiBrush> brush;
        std::optional<GdiFont> font;
        std::optional<QRgb> textColor;
        std::optional<GdiFillMode> fillMode;
    };

    QRgb flatten(const QColor& color) const;
    std::optional<QColor> solidColor(const QBrush& brush) const;
    GdiPen gdiPen() const;
    GdiBrush gdiBrush() const;
    GdiFont gdiFont(const QFont& font) const;
    QPoint map(const QPointF& point) const;
    void usePen(const GdiPen& pen);
    void useBrush(const GdiBrush& brush);
    void useFont(const GdiFont& font);
    void useTextColor(QRgb color);
    void useFillMode(GdiFillMode mode);
    // The writer, once the line being gathered has been written.
    MetafileWriter& out();
    void flushLine();
    void fillAndOutline(const QList<QPolygonF>& polygons, GdiFillMode mode);
    void setClip(Qt::ClipOperation operation, const QRegion& region);
    QRegion deviceRegion(const QPainterPath& path) const;
    // Brings the writer's clipping up to date before anything is drawn.
    void applyClip();
    void intersectClip(const QRegion& region);
    void saveState();
    void restoreState();

    MetafileGenerator& m_generator;
    std::unique_ptr<MetafileWriter> m_writer;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    qreal m_opacity = 1;
    Selection m_selected;
    QList<Selection> m_savedSelections;
    // The painter's clipping in device pixels (none: not clipped), whether it is on, and what
    // the writer has recorded: a clipped context is a saved state with the clip narrowed.
    std::optional<QRegion> m_clip;
    bool m_clipEnabled = false;
    bool m_clipChanged = false;
    std::optional<QRegion> m_recordedClip;
    // Line segments gathered while each starts where the last ended, all with the selected pen.
    QPolygon m_pendingLine;
};
