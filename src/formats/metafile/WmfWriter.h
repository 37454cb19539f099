#pragma once

#include "formats/metafile/GdiHandleTable.h"
#include "formats/metafile/GdiSelection.h"
#include "formats/metafile/MetafileWriter.h"

#include <QSize>
#include <QStringEncoder>

// Encodes the drawing as a placeable Windows Metafile: one logical unit per device pixel,
// the resolution as units per inch, fonts with the Russian character set and their text in
// windows-1251 (characters outside it become "?").
class WmfWriter : public MetafileWriter
{
public:
    WmfWriter(const QSize& size, int dotsPerInch);

    void selectPen(const GdiPen& pen) override;
    void selectBrush(const GdiBrush& brush) override;
    void selectFont(const GdiFont& font) override;
    void setTextColor(QRgb color) override;
    void setFillMode(GdiFillMode mode) override;
    void polyline(const QPolygon& points) override;
    void polyPolygon(const QList<QPolygon>& polygons) override;
    void rectangle(const QRect& rect) override;
    void textOut(const QPoint& origin, const QString& text, const QList<int>& advances,
                 const QRect& bounds) override;
    void saveState() override;
    void restoreState() override;
    void intersectClipRect(const QRect& rect) override;
    void intersectClipRegion(const QRegion& region) override;
    void stretchImage(const QRect& target, const QImage& image) override;
    QByteArray finish() override;

private:
    void record(quint16 function, const QByteArray& parameters);
    void replaceObject(GdiSelection::Kind kind, quint16 createFunction, const QByteArray& definition);
    void deleteObject(int slot);
    // A record of the four edges of rect, bottom first, as rectangles and clip rectangles have.
    void rectRecord(quint16 function, const QRect& rect);
    QByteArray encode(const QString& text, const QList<int>& advances, QList<int>* byteAdvances);
    QByteArray placeableHeader() const;

    QSize m_size;
    int m_dotsPerInch;
    QStringEncoder m_encoder{"windows-1251"};
    QByteArray m_records;
    quint32 m_largestRecord = 0; // in 16-bit words
    GdiHandleTable m_handles{0};
    GdiSelection m_selection;
};
