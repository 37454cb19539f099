#pragma once

#include <QByteArray>
#include <QList>
#include <QPolygon>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

// Readers of EMF and WMF files written for the tests from the format descriptions alone, so
// that they check the writers instead of repeating them. Each walks every record, checks the
// sizes and the object table, and collects what was drawn with the objects selected then.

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
};

struct DrawnShape
{
    // One polygon for a polyline; for a rectangle its top left and bottom right edges.
    QList<QPolygon> polygons;
    DrawnPen pen;
    DrawnBrush brush;
};

struct MetafileContents
{
    QString error; // empty when the file is sound
    QList<int> recordTypes;
    QList<DrawnText> texts;
    QList<DrawnShape> polylines;
    QList<DrawnShape> polygons;
    QList<DrawnShape> rectangles;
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
