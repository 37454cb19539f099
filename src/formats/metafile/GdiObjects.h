#pragma once

#include <QRgb>
#include <QString>

// The drawing objects of the Windows graphics device interface that both metafile formats know,
// already reduced from Qt's pens, brushes and fonts to what a metafile can say. Colours are
// opaque: a metafile has no alpha.

struct GdiPen
{
    // Values of the PenStyle enumeration shared by EMF and WMF.
    enum Style
    {
        Solid = 0,
        Dash = 1,
        Dot = 2,
        DashDot = 3,
        DashDotDot = 4,
        Null = 5
    };

    Style style = Null;
    int width = 1; // device pixels
    QRgb color = 0;

    bool operator==(const GdiPen&) const = default;
};

struct GdiBrush
{
    bool null = true;
    QRgb color = 0;

    bool operator==(const GdiBrush&) const = default;
};

struct GdiFont
{
    QString family;
    int height = 0;   // em height in device pixels
    int weight = 400; // 100..900
    bool italic = false;
    int escapement = 0; // tenths of a degree, counter-clockwise on screen

    bool operator==(const GdiFont&) const = default;
};

// Winding or alternate filling of polygons (the PolyFillMode enumeration).
enum class GdiFillMode
{
    Alternate = 1,
    Winding = 2
};

// The COLORREF form: red in the lowest byte.
inline quint32 colorRef(QRgb color)
{
    return quint32(qRed(color)) | quint32(qGreen(color)) << 8 | quint32(qBlue(color)) << 16;
}
