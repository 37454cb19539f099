/*
 * Drawing calls are turned into records appended to one byte array, and finish() puts two headers
 * in front once the total size, the largest record and the number of object slots are known. Pens,
 * brushes and fonts share one path that creates, selects and then deletes. Records name objects
 * only by slot number, so the handle table must see creations and deletions in the order they are
 * recorded. Saves and restores have to be paired, since a restore also tells which objects can go.
 */
#include "formats/metafile/WmfWriter.h"

#include "formats/bytes/LittleEndianBytes.h"
#include "formats/metafile/DeviceIndependentBitmap.h"

#include <algorithm>
#include <limits>

namespace {

// Record functions of the Windows Metafile format.
enum : quint16
{
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_RESTOREDC = 0x0127,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_STRETCHDIB = 0x0F43,
    META_SETBKMODE = 0x0102,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_RECTANGLE = 0x041B,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_POLYPOLYGON = 0x0538,
    META_EXTTEXTOUT = 0x0A32,
};

constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr quint16 TRANSPARENT = 1;
constexpr quint16 TA_BASELINE = 24;
// Has to match the code page that encode() produces, or the player would show other letters.
constexpr quint8 RUSSIAN_CHARSET = 204;
constexpr quint16 DIB_RGB_COLORS = 0;
constexpr quint32 SRCCOPY = 0x00CC0020;
constexpr int FaceNameBytes = 32;
constexpr int MaxCount = std::numeric_limits<qint16>::max();

// Coordinates are 16-bit: what lies beyond is pinned to the edge.
qint16 coordinate(int value)
{
    return qint16(
        std::clamp<int>(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

void putPoints(LittleEndianBytes& out, const QPolygon& polygon)
{
    for (const QPoint& point : polygon)
        out.i16(coordinate(point.x())).i16(coordinate(point.y()));
}

// A polygon with more points than a record can count keeps an even spread of them.
QPolygon thinned(const QPolygon& polygon, int limit)
{
    if (polygon.size() <= limit)
        return polygon;
    QPolygon kept;
    kept.reserve(limit);
    // Both ends are kept: 65533 points cut to 32767 give index i * 65532 / 32766 = 2 * i, every
    // second point from 0 to 65532.
    for (int i = 0; i < limit; ++i)
        kept.append(polygon.at(qsizetype(double(i) * (polygon.size() - 1) / (limit - 1))));
    return kept;
}

} // namespace

WmfWriter::WmfWriter(const QSize& size, int dotsPerInch) : m_size(size), m_dotsPerInch(dotsPerInch)
{
    record(META_SETWINDOWORG, LittleEndianBytes().i16(0).i16(0).data());
    record(META_SETWINDOWEXT,
           LittleEndianBytes().i16(coordinate(size.height())).i16(coordinate(size.width())).data());
    // The paint engine fills text backgrounds itself, and places text by its baseline.
    record(META_SETBKMODE, LittleEndianBytes().u16(TRANSPARENT).data());
    record(META_SETTEXTALIGN, LittleEndianBytes().u16(TA_BASELINE).data());
}

void WmfWriter::record(quint16 function, const QByteArray& parameters)
{
    // The size counts itself (two words), the function (one) and the parameters rounded up: 5
    // bytes give 3 + 3 = 6 words, the padding below supplying the sixth byte.
    const quint32 words = quint32(3 + (parameters.size() + 1) / 2);
    LittleEndianBytes out;
    out.u32(words).u16(function).bytes(parameters).pad(2);
    m_records += out.data();
    m_largestRecord = std::max(m_largestRecord, words);
}

// The new object is selected before the old one is deleted, because an object still selected in
// the context must not be deleted. Both exist for a moment, so the replacement gets a different
// slot. An object that a saved state still holds is left for restoreState().
void WmfWriter::replaceObject(GdiSelection::Kind kind, quint16 createFunction, const QByteArray& definition)
{
    // The player puts a new object into the lowest free slot, as the handle table does.
    const int slot = m_handles.take();
    record(createFunction, definition);
    record(META_SELECTOBJECT, LittleEndianBytes().u16(quint16(slot)).data());
    if (const std::optional<int> replaced = m_selection.select(kind, slot))
        deleteObject(*replaced);
}

// Recording the deletion and freeing the slot belong together; otherwise later slot numbers would
// drift from the player's.
void WmfWriter::deleteObject(int slot)
{
    record(META_DELETEOBJECT, LittleEndianBytes().u16(quint16(slot)).data());
    m_handles.release(slot);
}

void WmfWriter::selectPen(const GdiPen& pen)
{
    LittleEndianBytes logPen;
    logPen.u16(quint16(pen.style)).i16(coordinate(pen.width)).i16(0).u32(colorRef(pen.color));
    replaceObject(GdiSelection::Pen, META_CREATEPENINDIRECT, logPen.data());
}

void WmfWriter::selectBrush(const GdiBrush& brush)
{
    LittleEndianBytes logBrush;
    // Style 1 is the null brush, which fills nothing, and 0 a solid one.
    logBrush.u16(brush.null ? 1 : 0).u32(colorRef(brush.color)).u16(0);
    replaceObject(GdiSelection::Brush, META_CREATEBRUSHINDIRECT, logBrush.data());
}

void WmfWriter::selectFont(const GdiFont& font)
{
    LittleEndianBytes logFont;
    // A negative height means the height of the characters, a positive one that of the cell, which
    // would give smaller letters. The angle appears twice, for the line of text and for its
    // characters.
    logFont.i16(coordinate(-font.height)).i16(0).i16(qint16(font.escapement)).i16(qint16(font.escapement));
    logFont.i16(qint16(font.weight)).u8(font.italic ? 1 : 0).u8(0).u8(0).u8(RUSSIAN_CHARSET);
    logFont.u8(0).u8(0).u8(0).u8(0); // precision, clipping, quality, pitch and family: defaults
    // Cut to 31 bytes so that a zero ends the name within its 32; with one byte per character the
    // cut cannot split one.
    QByteArray face = encode(font.family, {}, nullptr).left(FaceNameBytes - 1);
    face.append(QByteArray(FaceNameBytes - face.size(), '\0'));
    logFont.bytes(face);
    replaceObject(GdiSelection::Font, META_CREATEFONTINDIRECT, logFont.data());
}

void WmfWriter::setTextColor(QRgb color)
{
    record(META_SETTEXTCOLOR, LittleEndianBytes().u32(colorRef(color)).data());
}

void WmfWriter::setFillMode(GdiFillMode mode)
{
    record(META_SETPOLYFILLMODE, LittleEndianBytes().u16(quint16(mode)).data());
}

void WmfWriter::polyline(const QPolygon& points)
{
    // A line longer than a record can count goes on in the next record from the same point.
    for (qsizetype start = 0; start + 1 < points.size(); start += MaxCount - 1) {
        // Neighbouring parts share a point: 40000 points give one record with points 0 to 32766
        // and one with 32766 to 39999. Stepping by the full MaxCount would leave a gap in the
        // line.
        const QPolygon part = points.mid(start, MaxCount);
        LittleEndianBytes out;
        out.i16(qint16(part.size()));
        putPoints(out, part);
        record(META_POLYLINE, out.data());
    }
}

void WmfWriter::polyPolygon(const QList<QPolygon>& polygons)
{
    QList<QPolygon> drawn;
    qsizetype total = 0;
    for (const QPolygon& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        drawn.append(thinned(polygon, MaxCount));
        total += drawn.last().size();
    }
    if (drawn.isEmpty())
        return;
    if (drawn.size() == 1 || total > MaxCount || drawn.size() > MaxCount) {
        // One record per polygon: they are then filled each on its own.
        for (const QPolygon& polygon : drawn) {
            LittleEndianBytes out;
            out.i16(qint16(polygon.size()));
            putPoints(out, polygon);
            record(META_POLYGON, out.data());
        }
        return;
    }
    LittleEndianBytes out;
    // All counts precede all points: a triangle and a square become 2, 3, 4 and then seven points.
    out.u16(quint16(drawn.size()));
    for (const QPolygon& polygon : drawn)
        out.u16(quint16(polygon.size()));
    for (const QPolygon& polygon : drawn)
        putPoints(out, polygon);
    record(META_POLYPOLYGON, out.data());
}

void WmfWriter::rectangle(const QRect& rect)
{
    rectRecord(META_RECTANGLE, rect);
}

// Yields one byte per character, so that bytes and advances stay in step; a surrogate pair becomes
// one "?" with its two advances added up. The letter A and an emoji with advances 7, 12, 0 give
// "A?" and 7, 12. Font names pass no list for the advances.
QByteArray WmfWriter::encode(const QString& text, const QList<int>& advances, QList<int>* byteAdvances)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        QByteArray encoded = m_encoder.encode(character);
        // The converter marks what windows-1251 lacks with the control character SUB.
        if (encoded.size() != 1 || (encoded.at(0) == '\x1a' && character != QStringLiteral("\x1a")))
            encoded = "?";
        bytes += encoded;
        if (byteAdvances) {
            int advance = 0;
            for (qsizetype k = i; k < i + units && k < advances.size(); ++k)
                advance += advances.at(k);
            byteAdvances->append(advance);
        }
        i += units;
    }
    return bytes;
}

void WmfWriter::textOut(const QPoint& origin, const QString& text, const QList<int>& advances, const QRect&)
{
    QList<int> byteAdvances;
    const QByteArray bytes = encode(text, advances, &byteAdvances).left(MaxCount);
    if (bytes.isEmpty())
        return;
    LittleEndianBytes out;
    out.i16(coordinate(origin.y())).i16(coordinate(origin.x())).i16(qint16(bytes.size())).u16(0);
    // After an odd number of bytes the padding puts the advances on a word boundary, where the
    // player expects them.
    out.bytes(bytes).pad(2);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out.i16(coordinate(byteAdvances.at(i)));
    record(META_EXTTEXTOUT, out.data());
}

void WmfWriter::saveState()
{
    record(META_SAVEDC, {});
    m_selection.save();
}

void WmfWriter::restoreState()
{
    // -1 means the most recently saved state. The restore comes first, because until then the
    // objects chosen since the save may still be selected.
    record(META_RESTOREDC, LittleEndianBytes().i16(-1).data());
    for (int slot : m_selection.restore())
        deleteObject(slot);
}

// Far edges are added up here because QRect::right() is left + width - 1. A 30 by 40 rectangle at
// (10, 20) is written as 60, 40, 20, 10.
void WmfWriter::rectRecord(quint16 function, const QRect& rect)
{
    LittleEndianBytes out;
    out.i16(coordinate(rect.top() + rect.height())).i16(coordinate(rect.left() + rect.width()));
    out.i16(coordinate(rect.top())).i16(coordinate(rect.left()));
    record(function, out.data());
}

void WmfWriter::intersectClipRect(const QRect& rect)
{
    rectRecord(META_INTERSECTCLIPRECT, rect);
}

void WmfWriter::intersectClipRegion(const QRegion& region)
{
    // Players differ on region objects; the bounds less what the region leaves out of them say
    // the same with rectangles alone.
    const QRect bounds = region.boundingRect();
    // An L filling 100 by 100 except its lower right quarter gives this rectangle and one
    // exclusion from (50, 50) to (100, 100). An empty region has empty bounds, which shut out all
    // drawing.
    intersectClipRect(bounds);
    for (const QRect& outside : QRegion(bounds).subtracted(region))
        rectRecord(META_EXCLUDECLIPRECT, outside);
}

void WmfWriter::stretchImage(const QRect& target, const QImage& image)
{
    if (target.isEmpty() || image.isNull())
        return;
    const DeviceIndependentBitmap bitmap(image, m_dotsPerInch);
    LittleEndianBytes out;
    out.u32(SRCCOPY).u16(DIB_RGB_COLORS);
    out.i16(coordinate(image.height())).i16(coordinate(image.width())).i16(0).i16(0);
    out.i16(coordinate(target.height())).i16(coordinate(target.width()));
    out.i16(coordinate(target.top())).i16(coordinate(target.left()));
    out.bytes(bitmap.header).bytes(bitmap.bits);
    record(META_STRETCHDIB, out.data());
}

QByteArray WmfWriter::placeableHeader() const
{
    LittleEndianBytes out;
    out.u32(PlaceableKey).u16(0);
    out.i16(0).i16(0).i16(coordinate(m_size.width())).i16(coordinate(m_size.height()));
    out.u16(quint16(m_dotsPerInch)).u32(0);
    quint16 checksum = 0;
    // The checksum is the exclusive or of the ten 16-bit words before it, low byte first.
    for (int i = 0; i < out.size(); i += 2)
        checksum ^= quint16(quint8(out.data().at(i)) | quint8(out.data().at(i + 1)) << 8);
    out.u16(checksum);
    return out.data();
}

QByteArray WmfWriter::finish()
{
    // Recorded before the header is built, because it counts towards the size and the largest
    // record.
    record(META_EOF, {});
    constexpr quint32 headerWords = 9;
    LittleEndianBytes header;
    header.u16(1).u16(headerWords).u16(0x0300); // memory metafile, Windows 3.0 records
    // Counted in words from this header through the end record, without the placeable header in
    // front.
    header.u32(headerWords + quint32(m_records.size() / 2));
    header.u16(quint16(m_handles.size())).u32(m_largestRecord).u16(0);
    QByteArray file = placeableHeader() + header.data() + m_records;
    m_records.clear();
    return file;
}
