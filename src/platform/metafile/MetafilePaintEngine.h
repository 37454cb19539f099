#pragma once

#include "GdiObjects.h"

#include <QBrush>
#include <QPaintEngine>
#include <QPen>
#include <QPolygon>
#include <QTransform>
#include <memory>
#include <optional>

class MetafileGenerator;
class MetafileWriter;

// Turns what QPainter draws into the calls of a Windows device context for a metafile writer:
// lines and polylines, rectangles, polygons and paths (curves flattened, filled by their fill
// rule), and text with its font, in device pixels after the painter's transform. Pens keep
// colour, width and dash style; brushes are solid or none (gradients and patterns take their
// average colour). A metafile has no alpha: translucent colours are blended onto white and
// invisible ones are left out. Clipping and images are not recorded.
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

    Type type() const override { return User; }

private:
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

    MetafileGenerator& m_generator;
    std::unique_ptr<MetafileWriter> m_writer;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    qreal m_opacity = 1;
    // What the writer has selected now, so that nothing is selected twice.
    std::optional<GdiPen> m_selectedPen;
    std::optional<GdiBrush> m_selectedBrush;
    std::optional<GdiFont> m_selectedFont;
    std::optional<QRgb> m_textColor;
    std::optional<GdiFillMode> m_fillMode;
    // Line segments gathered while each starts where the last ended, all with the selected pen.
    QPolygon m_pendingLine;
};
