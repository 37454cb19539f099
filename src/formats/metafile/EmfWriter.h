/*
 * Declares the encoder that keeps the whole drawing in memory as finished records until finish()
 * puts a header before them. Objects are tracked as slots, so that create, select and delete
 * records name what a player would find in its own table.
 */
#pragma once

#include "formats/metafile/GdiHandleTable.h"
#include "formats/metafile/GdiSelection.h"
#include "formats/metafile/MetafileWriter.h"

#include <QSize>

// Encodes the drawing as an Enhanced Metafile: device pixels are the logical units (MM_TEXT),
// text is written in UTF-16 so every script survives.
class EmfWriter : public MetafileWriter
{
public:
    EmfWriter(const QSize& size, int dotsPerInch);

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
    void record(quint32 type, const QByteArray& parameters);
    void replaceObject(GdiSelection::Kind kind, quint32 createType, const QByteArray& definition);
    void deleteObject(int slot);
    QByteArray header(quint32 fileSize, quint32 recordCount) const;

    QSize m_size;
    int m_dotsPerInch;
    // Finished records in the order of the calls, without the file header; finish() empties it.
    QByteArray m_records;
    // Records added so far, the header not among them.
    quint32 m_recordCount = 0;
    // Slots begin at 1 here, so the handle count in the header takes in slot 0 as well.
    GdiHandleTable m_handles{1};
    GdiSelection m_selection;
};
