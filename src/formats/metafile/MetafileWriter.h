#pragma once

#include "formats/metafile/GdiObjects.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QString>

// Records the calls of a Windows graphics device context, in device pixels, as the records of
// one metafile format. The paint engine decides what to select and when; a writer only encodes.
class MetafileWriter
{
public:
    virtual ~MetafileWriter() = default;

    // Each select replaces the object of its kind: the new one is created and selected, the
    // previous one deleted unless a saved state still holds it.
    virtual void selectPen(const GdiPen& pen) = 0;
    virtual void selectBrush(const GdiBrush& brush) = 0;
    virtual void selectFont(const GdiFont& font) = 0;
    virtual void setTextColor(QRgb color) = 0;
    virtual void setFillMode(GdiFillMode mode) = 0;

    // An open line through the points (at least two).
    virtual void polyline(const QPolygon& points) = 0;
    // Closed polygons filled together with the brush and fill mode, outlined with the pen.
    virtual void polyPolygon(const QList<QPolygon>& polygons) = 0;
    // A rectangle whose edges are rect.left(), rect.top(), rect.left() + rect.width() and
    // rect.top() + rect.height().
    virtual void rectangle(const QRect& rect) = 0;
    // Text whose baseline starts at origin; advances holds the advance of every UTF-16 unit
    // (0 for the second unit of a pair); bounds is where the text lands.
    virtual void textOut(const QPoint& origin, const QString& text, const QList<int>& advances,
                         const QRect& bounds) = 0;

    // Saves the device context (selected objects, colours, modes, clipping) and brings back
    // the last saved one; objects selected in between are deleted after the restore.
    virtual void saveState() = 0;
    virtual void restoreState() = 0;
    // Narrows the clipping to what lies inside the rectangle or the region as well.
    virtual void intersectClipRect(const QRect& rect) = 0;
    virtual void intersectClipRegion(const QRegion& region) = 0;
    // An opaque image stretched over target.
    virtual void stretchImage(const QRect& target, const QImage& image) = 0;

    // The whole file. The writer is spent afterwards.
    virtual QByteArray finish() = 0;
};
