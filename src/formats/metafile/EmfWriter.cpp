/*
 * Turns drawing calls into EMF records appended to one growing buffer, and puts the file header in
 * front only at the end, because the header states totals that are not known earlier. A pen, brush
 * or font becomes a create record and a select record under a slot from the handle table. The
 * selection tracker says when an older object may get its delete record, so the slots named here
 * match the table a player builds up. Saves and restores have to reach both the records and the
 * tracker, and finish() ends the drawing.
 */
#include "formats/metafile/EmfWriter.h"

#include "formats/bytes/LittleEndianBytes.h"
#include "formats/metafile/DeviceIndependentBitmap.h"

#include <QtMath>
#include <algorithm>
#include <limits>

namespace {

// Record types of the Enhanced Metafile format.
enum : quint32
{
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYPOLYGON = 8,
    EMR_EOF = 14,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_RECTANGLE = 43,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYPOLYGON16 = 91,
};

// Written with the low byte first, the value comes out as the bytes 20 45 4D 46.
constexpr quint32 EmfSignature = 0x464D4520; // " EMF"
constexpr quint32 TRANSPARENT = 1;
constexpr quint32 TA_BASELINE = 24;
constexpr quint32 GM_COMPATIBLE = 1;
constexpr quint8 DEFAULT_CHARSET = 1;
constexpr quint32 RGN_AND = 1;
constexpr quint32 RDH_RECTANGLES = 1;
constexpr quint32 DIB_RGB_COLORS = 0;
constexpr quint32 SRCCOPY = 0x00CC0020;
constexpr int HeaderSize = 108; // the header with both of its extensions
constexpr int LogFontSize = 92; // LOGFONTW
constexpr int LogFontPanoseSize = 320;

void putRect(LittleEndianBytes& out, int left, int top, int right, int bottom)
{
    out.i32(left).i32(top).i32(right).i32(bottom);
}

// A rectangle whose right and bottom edges lie just outside it, as GDI's rectangles and
// regions have them.
void putOuterEdges(LittleEndianBytes& out, const QRect& rect)
{
    putRect(out, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

// Inclusive bounds of all points, as the bounds fields of drawing records want them.
QRect boundsOf(const QList<QPolygon>& polygons)
{
    // A null rectangle united with another gives the other, so the first polygon sets the bounds.
    QRect bounds;
    for (const QPolygon& polygon : polygons)
        bounds |= polygon.boundingRect();
    return bounds;
}

// Tells whether the points can be stored in 16 bits each way, which takes 4 bytes a point instead
// of 8. The corners of the common bounds are enough to test: a rightmost x of 32767 still fits,
// 32768 calls for the long form.
bool fitsShortPoints(const QList<QPolygon>& polygons)
{
    const QRect bounds = boundsOf(polygons);
    constexpr int low = std::numeric_limits<qint16>::min();
    constexpr int high = std::numeric_limits<qint16>::max();
    return bounds.left() >= low && bounds.top() >= low && bounds.right() <= high && bounds.bottom() <= high;
}

// The flag has to agree with the record type the caller picks, since a reader learns the size of a
// point from that type alone.
void putPoints(LittleEndianBytes& out, const QPolygon& polygon, bool shortPoints)
{
    for (const QPoint& point : polygon) {
        if (shortPoints)
            out.i16(qint16(point.x())).i16(qint16(point.y()));
        else
            out.i32(point.x()).i32(point.y());
    }
}

} // namespace

// Both modes are recorded ahead of any saved state, so a later restore brings back the same ones
// and textOut() can rely on them.
EmfWriter::EmfWriter(const QSize& size, int dotsPerInch) : m_size(size), m_dotsPerInch(dotsPerInch)
{
    // The paint engine fills text backgrounds itself, and places text by its baseline.
    record(EMR_SETBKMODE, LittleEndianBytes().u32(TRANSPARENT).data());
    record(EMR_SETTEXTALIGN, LittleEndianBytes().u32(TA_BASELINE).data());
}

// Appends one record and counts it. The header is the one record that does not pass through here.
void EmfWriter::record(quint32 type, const QByteArray& parameters)
{
    LittleEndianBytes out;
    // The size covers the type and size fields too, so 4 bytes of parameters give 12. Records are
    // aligned to four bytes, so callers pass parameters in multiples of four.
    out.u32(type).u32(quint32(8 + parameters.size())).bytes(parameters);
    m_records += out.data();
    ++m_recordCount;
}

// Creates an object, selects it and deletes the one it replaces if no saved state needs that one.
// The definition comes without the slot number, which is put in front here.
void EmfWriter::replaceObject(GdiSelection::Kind kind, quint32 createType, const QByteArray& definition)
{
    const int slot = m_handles.take();
    record(createType, LittleEndianBytes().u32(slot).bytes(definition).data());
    record(EMR_SELECTOBJECT, LittleEndianBytes().u32(slot).data());
    // Deletion comes last because an object must not be deleted while it is selected, and only now
    // has the new one taken its place.
    if (const std::optional<int> replaced = m_selection.select(kind, slot))
        deleteObject(*replaced);
}

// The record and the release go together, so a later create record reuses the slot only when the
// player's table has it free as well.
void EmfWriter::deleteObject(int slot)
{
    record(EMR_DELETEOBJECT, LittleEndianBytes().u32(slot).data());
    m_handles.release(slot);
}

void EmfWriter::selectPen(const GdiPen& pen)
{
    LittleEndianBytes logPen;
    // The width is stored as a point of which only x counts, so y is zero.
    logPen.u32(pen.style).i32(pen.width).i32(0).u32(colorRef(pen.color));
    replaceObject(GdiSelection::Pen, EMR_CREATEPEN, logPen.data());
}

void EmfWriter::selectBrush(const GdiBrush& brush)
{
    LittleEndianBytes logBrush;
    // Style 1 is the null brush and 0 the solid one; the last field is for hatches, which neither
    // uses.
    logBrush.u32(brush.null ? 1 : 0).u32(colorRef(brush.color)).u32(0);
    replaceObject(GdiSelection::Brush, EMR_CREATEBRUSHINDIRECT, logBrush.data());
}

void EmfWriter::selectFont(const GdiFont& font)
{
    LittleEndianBytes logFont;
    // A negative height means the em height rather than the cell height, so 16 pixels go out as
    // -16. Zero width leaves the proportions to the font, and the angle is written twice, for the
    // line and for its characters.
    logFont.i32(-font.height).i32(0).i32(font.escapement).i32(font.escapement).i32(font.weight);
    logFont.u8(font.italic ? 1 : 0).u8(0).u8(0).u8(DEFAULT_CHARSET);
    logFont.u8(0).u8(0).u8(0).u8(0); // precision, clipping, quality, pitch and family: defaults
    // The face field has 32 UTF-16 units including the closing zero, so at most 31 come from the
    // name and the second loop fills the rest.
    const QString face = font.family.left(31);
    for (QChar c : face)
        logFont.u16(c.unicode());
    for (qsizetype i = face.size(); i < 32; ++i)
        logFont.u16(0);
    // Five 32-bit fields, eight single bytes and 64 bytes of face name: 20 + 8 + 64 = 92.
    Q_ASSERT(logFont.size() == LogFontSize);
    // The panose part stays zero: readers take the fixed-length LOGFONTW from its front.
    logFont.bytes(QByteArray(LogFontPanoseSize - LogFontSize, '\0'));
    replaceObject(GdiSelection::Font, EMR_EXTCREATEFONTINDIRECTW, logFont.data());
}

void EmfWriter::setTextColor(QRgb color)
{
    record(EMR_SETTEXTCOLOR, LittleEndianBytes().u32(colorRef(color)).data());
}

void EmfWriter::setFillMode(GdiFillMode mode)
{
    record(EMR_SETPOLYFILLMODE, LittleEndianBytes().u32(quint32(mode)).data());
}

void EmfWriter::polyline(const QPolygon& points)
{
    // A single point makes no segment and leaves no record.
    if (points.size() < 2)
        return;
    const bool shortPoints = fitsShortPoints({points});
    const QRect bounds = points.boundingRect();
    LittleEndianBytes out;
    putRect(out, bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
    out.u32(quint32(points.size()));
    putPoints(out, points, shortPoints);
    record(shortPoints ? EMR_POLYLINE16 : EMR_POLYLINE, out.data());
}

// Polygons of fewer than two points are dropped first, so that bounds, counts and points describe
// the same list.
void EmfWriter::polyPolygon(const QList<QPolygon>& polygons)
{
    QList<QPolygon> drawn;
    std::copy_if(polygons.begin(), polygons.end(), std::back_inserter(drawn),
                 [](const QPolygon& polygon) { return polygon.size() >= 2; });
    if (drawn.isEmpty())
        return;
    const bool shortPoints = fitsShortPoints(drawn);
    const QRect bounds = boundsOf(drawn);
    LittleEndianBytes out;
    putRect(out, bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
    // A lone polygon gets the simpler record, which has one point count and no table of counts.
    if (drawn.size() == 1) {
        out.u32(quint32(drawn.first().size()));
        putPoints(out, drawn.first(), shortPoints);
        record(shortPoints ? EMR_POLYGON16 : EMR_POLYGON, out.data());
        return;
    }
    quint32 total = 0;
    for (const QPolygon& polygon : drawn)
        total += quint32(polygon.size());
    // The number of polygons and the total come before the separate counts, and the points follow
    // in one run: polygons of 3 and 4 points give 2, 7, 3, 4 and then seven points.
    out.u32(quint32(drawn.size())).u32(total);
    for (const QPolygon& polygon : drawn)
        out.u32(quint32(polygon.size()));
    for (const QPolygon& polygon : drawn)
        putPoints(out, polygon, shortPoints);
    record(shortPoints ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON, out.data());
}

void EmfWriter::rectangle(const QRect& rect)
{
    LittleEndianBytes out;
    putOuterEdges(out, rect);
    record(EMR_RECTANGLE, out.data());
}

void EmfWriter::textOut(const QPoint& origin, const QString& text, const QList<int>& advances,
                        const QRect& bounds)
{
    if (text.isEmpty())
        return;
    constexpr quint32 fixedPart = 76; // record header, bounds, mode, scales and the text fields
    const quint32 stringBytes = quint32(text.size()) * 2;
    // Offsets count from the start of the record, including the 8 bytes record() adds later. Three
    // characters take 6 bytes from offset 76 and are padded to 8, so the advances begin at 84.
    const quint32 dxOffset = fixedPart + ((stringBytes + 3) & ~3u);
    // At 96 dots per inch a pixel is about 26.46 units.
    const float scale = float(2540.0 / m_dotsPerInch); // device pixels to 0.01 mm

    LittleEndianBytes out;
    putRect(out, bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
    out.u32(GM_COMPATIBLE).f32(scale).f32(scale);
    out.i32(origin.x()).i32(origin.y());
    // The count is in UTF-16 units, so a surrogate pair counts as two.
    out.u32(quint32(text.size())).u32(fixedPart).u32(0);
    putRect(out, 0, 0, -1, -1); // no clipping or opaque rectangle
    out.u32(dxOffset);
    for (QChar c : text)
        out.u16(c.unicode());
    out.pad(4);
    // The record needs an advance for each unit of the string; where the caller gave none, zero is
    // written.
    for (qsizetype i = 0; i < text.size(); ++i)
        out.i32(i < advances.size() ? advances.at(i) : 0);
    record(EMR_EXTTEXTOUTW, out.data());
}

// Record and tracker have to move together, otherwise objects could be deleted that a player
// selects again on restore.
void EmfWriter::saveState()
{
    record(EMR_SAVEDC, {});
    m_selection.save();
}

void EmfWriter::restoreState()
{
    // Minus one names the most recently saved state. Objects that only the abandoned state used
    // are deleted after this record, when they are no longer selected.
    record(EMR_RESTOREDC, LittleEndianBytes().i32(-1).data());
    for (int slot : m_selection.restore())
        deleteObject(slot);
}

void EmfWriter::intersectClipRect(const QRect& rect)
{
    LittleEndianBytes out;
    putOuterEdges(out, rect);
    record(EMR_INTERSECTCLIPRECT, out.data());
}

void EmfWriter::intersectClipRegion(const QRegion& region)
{
    // Region data: a header with the count and the bounds, then the rectangles.
    LittleEndianBytes data;
    // The first field is the size of this header alone, and a rectangle adds 16 bytes: two of them
    // make 32 bytes of rectangles and 64 of region data.
    data.u32(32).u32(RDH_RECTANGLES).u32(quint32(region.rectCount())).u32(quint32(16 * region.rectCount()));
    putOuterEdges(data, region.boundingRect());
    for (const QRect& rect : region)
        putOuterEdges(data, rect);
    record(EMR_EXTSELECTCLIPRGN,
           LittleEndianBytes().u32(quint32(data.size())).u32(RGN_AND).bytes(data.data()).data());
}

void EmfWriter::stretchImage(const QRect& target, const QImage& image)
{
    if (target.isEmpty() || image.isNull())
        return;
    constexpr quint32 fixedPart = 80; // record header, bounds, places, sizes, offsets, modes
    const DeviceIndependentBitmap bitmap(image, m_dotsPerInch);
    LittleEndianBytes out;
    putRect(out, target.left(), target.top(), target.right(), target.bottom());
    // The source is the whole image from its corner, while the target's size follows near the end
    // of the fixed part; a player stretches one to the other.
    out.i32(target.left()).i32(target.top()).i32(0).i32(0).i32(image.width()).i32(image.height());
    out.u32(fixedPart).u32(DeviceIndependentBitmap::HeaderSize);
    // The bitmap header starts at 80 and is 40 bytes long, so the pixels start at 120.
    out.u32(fixedPart + DeviceIndependentBitmap::HeaderSize).u32(quint32(bitmap.bits.size()));
    out.u32(DIB_RGB_COLORS).u32(SRCCOPY).i32(target.width()).i32(target.height());
    out.bytes(bitmap.header).bytes(bitmap.bits);
    record(EMR_STRETCHDIBITS, out.data());
}

// Needs the final totals. The handle count is the table's fullest size, so no object may be
// created after this call.
QByteArray EmfWriter::header(quint32 fileSize, quint32 recordCount) const
{
    const int width = m_size.width();
    const int height = m_size.height();
    // The result is at least 1, so the inclusive edges made below by subtracting one do not fall
    // under zero for a tiny picture.
    const auto toUnits = [this](int pixels, double unitsPerInch) {
        return qMax(1, qRound(pixels * unitsPerInch / m_dotsPerInch));
    };

    LittleEndianBytes out;
    out.u32(EMR_HEADER).u32(HeaderSize);
    putRect(out, 0, 0, width - 1, height - 1);
    // Bounds in pixels above, frame in 0.01 mm here, both inclusive: 960 pixels at 96 dots per
    // inch are 25400 units, giving right edges of 959 and 25399.
    putRect(out, 0, 0, toUnits(width, 2540) - 1, toUnits(height, 2540) - 1);
    out.u32(EmfSignature).u32(0x10000).u32(fileSize).u32(recordCount);
    out.u16(quint16(m_handles.size())).u16(0);
    out.u32(0).u32(0); // no description
    out.u32(0);        // no palette
    out.i32(width).i32(height);
    // The same width in millimetres, and in micrometres further down: 960 pixels at 96 dots per
    // inch give 254 and 254000.
    out.i32(toUnits(width, 25.4)).i32(toUnits(height, 25.4));
    out.u32(0).u32(0).u32(0); // no pixel format, no OpenGL
    out.i32(toUnits(width, 25400)).i32(toUnits(height, 25400));
    Q_ASSERT(out.size() == HeaderSize);
    return out.data();
}

QByteArray EmfWriter::finish()
{
    // End of file: no palette entries; the last field repeats the record's size.
    record(EMR_EOF, LittleEndianBytes().u32(0).u32(16).u32(20).data());
    const quint32 fileSize = quint32(HeaderSize + m_records.size());
    // The header counts as a record too, hence one more than the counter holds.
    QByteArray file = header(fileSize, m_recordCount + 1);
    file += m_records;
    m_records.clear();
    return file;
}
