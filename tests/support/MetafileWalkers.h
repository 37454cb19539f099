#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QSize>
#include <QString>
#include <optional>

// Readers of EMF and WMF files written for the tests from the format descriptions alone, so
// that they check the writers instead of repeating them. Each walks every record, checks the
// sizes, the object table and the saved states, and collects what was drawn with the objects
// selected and the clipping in force then.

struct DrawnPen
{
    int style = -1; // -1: nothing selected
    int width = 0;
    QRgb color = 0;
};

struct DrawnBrush
{
    int style = -1; // 0 solid, 1 null
    QRgb color = 0;
};

struct DrawnText
{
    QString text;
    QPoint origin;
    int height = 0;
    int weight = 0;
    int escapement = 0;
    int charset = 0;
    QRgb color = 0;
    std::optional<QRegion> clip; // the clipping it was drawn in; none: not clipped
};

struct DrawnShape
{
    // One polygon for a polyline; for a rectangle its top left and bottom right edges.
    QList<QPolygon> polygons;
    DrawnPen pen;
    DrawnBrush brush;
    std::optional<QRegion> clip;
};

struct DrawnBitmap
{
    QRect target;
    QImage image;
    quint32 rasterOperation = 0;
    std::optional<QRegion> clip;
};

struct MetafileContents
{
    QString error; // empty when the file is sound
    QList<int> recordTypes;
    QList<DrawnText> texts;
    QList<DrawnShape> polylines;
    QList<DrawnShape> polygons;
    QList<DrawnShape> rectangles;
    QList<DrawnBitmap> bitmaps;
};

struct EmfHeader
{
    QRect bounds;
    QRect frame;
    QSize device;
    QSize millimetres;
    int handles = 0;
};

MetafileContents walkEmf(const QByteArray& file, EmfHeader* header);

struct WmfHeader
{
    QRect boundingBox;
    int unitsPerInch = 0;
};

MetafileContents walkWmf(const QByteArray& file, WmfHeader* header);
