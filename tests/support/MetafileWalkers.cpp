/*
 * Plays the bytes of an EMF or WMF file into a MetafileContents. walkEmf() and walkWmf() check the
 * file header, then step from record to record by the size each one states and hand it to
 * playEmfRecord() or playWmfRecord(). Those change a PlayState and an object table, or copy the
 * current state into a drawn item. An empty string means success throughout; the first message
 * stops the walk and ends up in `error`, with what was collected before it kept. The closing
 * checks need the whole file walked, so they come last.
 */
#include "MetafileWalkers.h"

#include <QImage>
#include <QMap>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Little-endian reads at byte offsets. A number that would reach past the end of the data reads as
// zero, so a record's fields can be fetched before its size is checked.
class Bytes
{
public:
    // Keeps a reference and no copy: the array passed in has to outlive this object.
    explicit Bytes(const QByteArray& data) : m_data(data) {}

    bool has(qsizetype offset, qsizetype count) const
    {
        return offset >= 0 && count >= 0 && offset + count <= m_data.size();
    }
    quint8 u8(qsizetype offset) const { return has(offset, 1) ? quint8(m_data.at(offset)) : 0; }
    quint16 u16(qsizetype offset) const { return get<quint16>(offset); }
    qint16 i16(qsizetype offset) const { return get<qint16>(offset); }
    quint32 u32(qsizetype offset) const { return get<quint32>(offset); }
    qint32 i32(qsizetype offset) const { return get<qint32>(offset); }
    // QByteArray::mid() cuts the range at the end of the data, so the result can be shorter than
    // `count`.
    QByteArray mid(qsizetype offset, qsizetype count) const { return m_data.mid(offset, count); }

private:
    template <typename T> T get(qsizetype offset) const
    {
        return has(offset, sizeof(T)) ? qFromLittleEndian<T>(m_data.constData() + offset) : T(0);
    }

    const QByteArray& m_data;
};

// A COLORREF has red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128,
// blue 255.
QRgb fromColorRef(quint32 value)
{
    return qRgb(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

// One entry of the object table. `kind` tells which of the three members counts; the other two
// keep their defaults.
struct GdiObject
{
    // The values also index PlayState::selected, so they have to run from 0 and match its size.
    enum Kind
    {
        Pen,
        Brush,
        Font
    } kind = Pen;
    DrawnPen pen;
    DrawnBrush brush;
    DrawnText font;
};

// What the device context holds while the records play.
struct PlayState
{
    DrawnPen pen;
    DrawnBrush brush;
    DrawnText font;
    QRgb textColor = 0;
    // The handle or slot last selected for each kind, indexed by GdiObject::Kind. Empty until a
    // first selection, and then equal to no handle.
    std::optional<int> selected[3];
    std::optional<QRegion> clip;  // none: not clipped
    std::vector<PlayState> saved; // the states SaveDC kept, the last one on top

    // Copies the object's properties into the state, so later drawing needs no look into the
    // object table. The handle is kept beside them for the checks on deletion. The result is empty
    // in every case, which lets the players return it directly.
    QString select(int handle, const GdiObject& object)
    {
        selected[object.kind] = handle;
        switch (object.kind) {
        case GdiObject::Pen:
            pen = object.pen;
            break;
        case GdiObject::Brush:
            brush = object.brush;
            break;
        // This replaces the whole DrawnText, but text colour and clip are not lost: they live in
        // the state and are added when text is drawn.
        case GdiObject::Font:
            font = object.font;
            break;
        }
        return {};
    }
    bool isSelected(int handle) const
    {
        for (const std::optional<int>& slot : selected)
            if (slot == handle)
                return true;
        return false;
    }
    // Whether a saved state selects the object again when it is restored.
    bool isHeldBySaved(int handle) const
    {
        return std::any_of(saved.begin(), saved.end(),
                           [handle](const PlayState& state) { return state.isSelected(handle); });
    }
    // The copy drops its own stack before it is pushed. Saved states therefore never nest, and
    // isHeldBySaved() sees them all by looking through one vector.
    void save()
    {
        PlayState copy = *this;
        copy.saved.clear();
        saved.push_back(copy);
    }
    // Accepts -1 alone, the most recent save; other relative or absolute levels are reported as
    // errors, as is a restore with nothing saved.
    QString restore(int relative)
    {
        if (relative != -1 || saved.empty())
            return QStringLiteral("restore of %1 with %2 states saved").arg(relative).arg(saved.size());
        // The stack is moved out first because the assignment below overwrites `saved` with the
        // empty stack of the saved copy. With two states saved, one restore leaves one in the
        // stack put back afterwards.
        std::vector<PlayState> stack = std::move(saved);
        *this = stack.back();
        stack.pop_back();
        saved = std::move(stack);
        return {};
    }
    // No clip means unbounded, so the first region becomes the clip as it is.
    void intersectClip(const QRegion& region) { clip = clip ? clip->intersected(region) : region; }
    // IntersectClipRect keeps what is inside the rectangle, ExcludeClipRect what is outside.
    void clipRect(bool intersect, const QRect& rect)
    {
        // An exclusion needs a finite area to subtract from. Without a clip it starts from a
        // square that spans -32768 to 32767 both ways, the range of 16-bit coordinates.
        if (intersect)
            intersectClip(rect);
        else
            clip = (clip ? *clip : QRegion(-32768, -32768, 65536, 65536)).subtracted(QRegion(rect));
    }
    // Copies pen, brush and clip as they are now, so later selections do not alter shapes already
    // collected.
    DrawnShape shape(const QList<QPolygon>& polygons) const { return DrawnShape{polygons, pen, brush, clip}; }
};

// A rectangle whose right and bottom edges lie outside it, as GDI's clip rectangles have them.
QRect exclusiveRect(int left, int top, int right, int bottom)
{
    // QRect takes a width and a height here: left 10 and right 20 give a width of 10, columns 10
    // to 19.
    return QRect(left, top, right - left, bottom - top);
}

// A BITMAPINFOHEADER and uncompressed 24- or 32-bit rows; an error or nothing.
QString readBitmap(const QByteArray& header, const QByteArray& bits, QImage* image)
{
    const Bytes info(header);
    // Both the bytes at hand and the size the header states for itself must reach 40, as the
    // fields below lie within those bytes.
    if (header.size() < 40 || info.u32(0) < 40)
        return QStringLiteral("short bitmap header");
    const int width = info.i32(4);
    const int height = info.i32(8);
    const int bitCount = info.u16(14);
    // The width must be positive, while a negative height is allowed and means rows stored from
    // the top down. One plane and compression 0 are required.
    if (width <= 0 || height == 0 || info.u16(12) != 1 || (bitCount != 24 && bitCount != 32) ||
        info.u32(16) != 0)
        return QStringLiteral("bitmap of %1x%2, %3 bits, compression %4 not read")
            .arg(width)
            .arg(height)
            .arg(bitCount)
            .arg(info.u32(16));
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes, and (9 + 3) /
    // 4 * 4 makes the stride 12.
    const qsizetype stride = (qsizetype(width) * bitCount / 8 + 3) / 4 * 4;
    const int rows = std::abs(height);
    if (bits.size() < stride * rows)
        return QStringLiteral("bitmap bits shorter than its rows");
    *image = QImage(width, rows, QImage::Format_RGB32);
    for (int row = 0; row < rows; ++row) {
        const int y = height > 0 ? rows - 1 - row : row; // positive heights go bottom up
        for (int x = 0; x < width; ++x) {
            const char* pixel = bits.constData() + row * stride + x * bitCount / 8;
            // Pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is skipped.
            image->setPixel(x, y, qRgb(quint8(pixel[2]), quint8(pixel[1]), quint8(pixel[0])));
        }
    }
    return {};
}

// Short points take 4 bytes and long ones 8, x before y. There is no range check here: callers
// compare the count with the record first, since points past the file would read as zeros.
QPolygon readPoints(const Bytes& bytes, qsizetype offset, int count, bool shortPoints)
{
    QPolygon polygon;
    for (int i = 0; i < count; ++i) {
        if (shortPoints)
            polygon.append(QPoint(bytes.i16(offset + 4 * i), bytes.i16(offset + 4 * i + 2)));
        else
            polygon.append(QPoint(bytes.i32(offset + 8 * i), bytes.i32(offset + 8 * i + 4)));
    }
    return polygon;
}

// Built from two corner points, so right and bottom belong to the rectangle: 0, 0, 9, 9 is 10
// wide, where exclusiveRect() would make it 9.
QRect inclusiveRect(const Bytes& bytes, qsizetype offset)
{
    return QRect(QPoint(bytes.i32(offset), bytes.i32(offset + 4)),
                 QPoint(bytes.i32(offset + 8), bytes.i32(offset + 12)));
}

// Plays one EMF drawing or object record; returns an error or nothing.
QString playEmfRecord(const Bytes& bytes, qsizetype at, quint32 type, quint32 size, int handleCount,
                      QMap<int, GdiObject>& objects, PlayState& state, MetafileContents& contents)
{
    // Sizes include the 8 bytes of type and size that open a record, and offsets below count from
    // the record's start.
    const auto need = [size](quint32 minimum) { return size >= minimum; };
    // The file names the handle itself. Index 0 is refused because EMF reserves it for the
    // metafile, so a table of 3 has room for handles 1 and 2. A handle can be used again only
    // after its deletion.
    const auto create = [&](int handle, const GdiObject& object) -> QString {
        if (handle <= 0 || handle >= handleCount)
            return QStringLiteral("object %1 outside the table of %2").arg(handle).arg(handleCount);
        if (objects.contains(handle))
            return QStringLiteral("object %1 created twice").arg(handle);
        objects.insert(handle, object);
        return {};
    };
    switch (type) {
    case 38: { // EMR_CREATEPEN
        if (!need(28))
            return QStringLiteral("short CREATEPEN");
        GdiObject pen{GdiObject::Pen, {}, {}, {}};
        // The pen width is a point of which only x is used; that is why the colour follows at 24
        // and not at 20.
        pen.pen = DrawnPen{int(bytes.u32(at + 12)), bytes.i32(at + 16), fromColorRef(bytes.u32(at + 24))};
        return create(int(bytes.u32(at + 8)), pen);
    }
    case 39: { // EMR_CREATEBRUSHINDIRECT
        if (!need(24))
            return QStringLiteral("short CREATEBRUSHINDIRECT");
        GdiObject brush{GdiObject::Brush, {}, {}, {}};
        brush.brush = DrawnBrush{int(bytes.u32(at + 12)), fromColorRef(bytes.u32(at + 16))};
        return create(int(bytes.u32(at + 8)), brush);
    }
    case 82: { // EMR_EXTCREATEFONTINDIRECTW with a LOGFONTW at its front
        if (!need(12 + 92))
            return QStringLiteral("short EXTCREATEFONTINDIRECTW");
        GdiObject font{GdiObject::Font, {}, {}, {}};
        const qsizetype logFont = at + 12;
        // LOGFONT gives a character height as a negative number, so -12 becomes 12 here. A
        // positive value, which means a cell height, comes out negative.
        font.font.height = -bytes.i32(logFont);
        font.font.escapement = bytes.i32(logFont + 8);
        font.font.weight = bytes.i32(logFont + 16);
        // The charset byte follows five 32-bit fields and three one-byte flags: 5 * 4 + 3 = 23.
        font.font.charset = bytes.u8(logFont + 23);
        return create(int(bytes.u32(at + 8)), font);
    }
    case 37: { // EMR_SELECTOBJECT
        const quint32 handle = bytes.u32(at + 8);
        // Handles of stock objects have their top bit set and are never in the table, so selecting
        // one ends here as an error.
        if (!need(12) || !objects.contains(int(handle)))
            return QStringLiteral("select of missing object %1").arg(handle);
        return state.select(int(handle), objects.value(int(handle)));
    }
    case 40: { // EMR_DELETEOBJECT
        const int handle = int(bytes.u32(at + 8));
        if (!need(12) || !objects.contains(handle))
            return QStringLiteral("delete of missing object %1").arg(handle);
        // Both checks come before the removal. A handle that is still selected, now or in a saved
        // state, could otherwise be given to a new object while the old one is in use.
        if (state.isSelected(handle))
            return QStringLiteral("delete of selected object %1").arg(handle);
        if (state.isHeldBySaved(handle))
            return QStringLiteral("delete of object %1 that a saved state selects").arg(handle);
        objects.remove(handle);
        return {};
    }
    case 24: // EMR_SETTEXTCOLOR
        if (!need(12))
            return QStringLiteral("short SETTEXTCOLOR");
        state.textColor = fromColorRef(bytes.u32(at + 8));
        return {};
    case 3:
    case 4:
    case 86:
    case 87: { // EMR_POLYGON, EMR_POLYLINE and their 16-bit forms
        const bool shortPoints = type >= 86;
        const quint32 count = bytes.u32(at + 24);
        // The size check has to come first, or `size - 28` would wrap below zero. Dividing the
        // space left, instead of multiplying the count, avoids overflow: a record of 44 bytes has
        // room for 16 / 4 = 4 short points.
        if (!need(28) || count > (size - 28) / (shortPoints ? 4 : 8))
            return QStringLiteral("polyline points beyond the record");
        const QPolygon points = readPoints(bytes, at + 28, int(count), shortPoints);
        // The stated bounds may be larger than the points need but not smaller. A record without
        // points fails here too, because QRect::contains() is false for a null rectangle.
        if (!inclusiveRect(bytes, at + 8).contains(points.boundingRect()))
            return QStringLiteral("polyline bounds miss its points");
        (type == 4 || type == 87 ? contents.polylines : contents.polygons).append(state.shape({points}));
        return {};
    }
    case 8:
    case 91: { // EMR_POLYPOLYGON and its 16-bit form
        const bool shortPoints = type == 91;
        const quint32 polygonCount = bytes.u32(at + 24);
        const quint32 pointCount = bytes.u32(at + 28);
        if (!need(32) || polygonCount > (size - 32) / 4)
            return QStringLiteral("polygon counts beyond the record");
        // The points of all polygons follow the array of counts in one run. With counts 4 and 3 in
        // short form they start at 32 + 8 = 40, and the second polygon starts at 40 + 16 = 56.
        qsizetype pointsAt = at + 32 + 4 * qsizetype(polygonCount);
        if (pointCount > (at + size - pointsAt) / (shortPoints ? 4 : 8))
            return QStringLiteral("polygon points beyond the record");
        QList<QPolygon> polygons;
        quint32 total = 0;
        for (quint32 i = 0; i < polygonCount; ++i) {
            const quint32 count = bytes.u32(at + 32 + 4 * i);
            total += count;
            // Checked before the points are read, so that a polygon does not take more than the
            // record announced; the check after the loop catches counts that add up to less.
            if (total > pointCount)
                return QStringLiteral("polygon counts exceed the points");
            polygons.append(readPoints(bytes, pointsAt, int(count), shortPoints));
            pointsAt += count * (shortPoints ? 4 : 8);
        }
        if (total != pointCount)
            return QStringLiteral("polygon counts do not add up");
        contents.polygons.append(state.shape(polygons));
        return {};
    }
    case 43: { // EMR_RECTANGLE
        if (!need(24))
            return QStringLiteral("short RECTANGLE");
        const QPoint topLeft(bytes.i32(at + 8), bytes.i32(at + 12));
        const QPoint bottomRight(bytes.i32(at + 16), bytes.i32(at + 20));
        // The corners are kept as two points and not as a QRect, which leaves the stored edges
        // free of any inclusive or exclusive reading.
        contents.rectangles.append(state.shape({QPolygon({topLeft, bottomRight})}));
        return {};
    }
    case 84: { // EMR_EXTTEXTOUTW
        if (!need(76))
            return QStringLiteral("short EXTTEXTOUTW");
        const quint32 chars = bytes.u32(at + 44);
        // Both offsets count from the start of the record and not from the text fields.
        const quint32 stringAt = bytes.u32(at + 48);
        // Points to the character spacings, four bytes for each character; 0 means there are none.
        // Their place is checked, but the values are not collected.
        const quint32 dxAt = bytes.u32(at + 72);
        if (chars > size || stringAt > size - 2 * chars || (dxAt != 0 && dxAt > size - 4 * chars))
            return QStringLiteral("text beyond the record");
        QString text;
        for (quint32 i = 0; i < chars; ++i)
            text.append(QChar(bytes.u16(at + stringAt + 2 * i)));
        // Starts from the selected font for height, weight, escapement and charset, then fills in
        // what belongs to this piece of text.
        DrawnText drawn = state.font;
        drawn.text = text;
        drawn.origin = QPoint(bytes.i32(at + 36), bytes.i32(at + 40));
        drawn.color = state.textColor;
        drawn.clip = state.clip;
        contents.texts.append(drawn);
        return {};
    }
    case 33: // EMR_SAVEDC
        state.save();
        return {};
    case 34: // EMR_RESTOREDC
        if (!need(12))
            return QStringLiteral("short RESTOREDC");
        return state.restore(bytes.i32(at + 8));
    case 29:
    case 30: { // EMR_EXCLUDECLIPRECT, EMR_INTERSECTCLIPRECT
        if (!need(24))
            return QStringLiteral("short clip rectangle");
        state.clipRect(type == 30, exclusiveRect(bytes.i32(at + 8), bytes.i32(at + 12), bytes.i32(at + 16),
                                                 bytes.i32(at + 20)));
        return {};
    }
    case 75: { // EMR_EXTSELECTCLIPRGN with RGNDATA
        const quint32 dataSize = bytes.u32(at + 8);
        const quint32 mode = bytes.u32(at + 12);
        if (!need(16) || dataSize > size - 16)
            return QStringLiteral("region data beyond the record");
        // The one case in which the region data may be absent. It has to be handled before the
        // header check, which rejects a size of 0.
        if (dataSize == 0 && mode == 5) { // RGN_COPY without a region: the default clip
            state.clip.reset();
            return {};
        }
        // The region header takes 32 bytes and each rectangle 16, so a data size of 64 allows at
        // most two rectangles.
        const quint32 count = bytes.u32(at + 16 + 8);
        if (dataSize < 32 || bytes.u32(at + 16) != 32 || bytes.u32(at + 16 + 4) != 1 ||
            count > (dataSize - 32) / 16)
            return QStringLiteral("region header wrong");
        // With a count of zero this stays an empty region, which clips everything away when
        // copied; that differs from a reset clip, which clips nothing.
        QRegion region;
        for (quint32 i = 0; i < count; ++i) {
            const qsizetype r = at + 16 + 32 + 16 * qsizetype(i);
            region |= exclusiveRect(bytes.i32(r), bytes.i32(r + 4), bytes.i32(r + 8), bytes.i32(r + 12));
        }
        if (mode == 1) // RGN_AND
            state.intersectClip(region);
        else if (mode == 5) // RGN_COPY
            state.clip = region;
        else
            return QStringLiteral("region mode %1 not read").arg(mode);
        return {};
    }
    case 81: { // EMR_STRETCHDIBITS
        if (!need(80))
            return QStringLiteral("short STRETCHDIBITS");
        const quint32 headerAt = bytes.u32(at + 48);
        const quint32 headerSize = bytes.u32(at + 52);
        const quint32 bitsAt = bytes.u32(at + 56);
        const quint32 bitsSize = bytes.u32(at + 60);
        // Each offset is checked before it is subtracted, so neither the subtraction nor a sum of
        // offset and length can wrap around.
        if (headerAt > size || headerSize > size - headerAt || bitsAt > size || bitsSize > size - bitsAt)
            return QStringLiteral("bitmap beyond the record");
        DrawnBitmap bitmap;
        // Position and extent lie apart in the record: x and y at 24 and 28, width and height at
        // 72 and 76. The source rectangle between them is not read.
        bitmap.target = QRect(bytes.i32(at + 24), bytes.i32(at + 28), bytes.i32(at + 72), bytes.i32(at + 76));
        bitmap.rasterOperation = bytes.u32(at + 68);
        bitmap.clip = state.clip;
        const QString error =
            readBitmap(bytes.mid(at + headerAt, headerSize), bytes.mid(at + bitsAt, bitsSize), &bitmap.image);
        if (!error.isEmpty())
            return error;
        // Compared after the bitmap has been read, so an unreadable bitmap is reported ahead of
        // wrong bounds.
        if (!inclusiveRect(bytes, at + 8).contains(bitmap.target))
            return QStringLiteral("bitmap bounds miss its place");
        contents.bitmaps.append(bitmap);
        return {};
    }
    // walkEmf() does not play the first record, so a header that arrives here stands later in the
    // file.
    case 1:
        return QStringLiteral("a second header");
    // Other record types change nothing and are no error; they show up only in `recordTypes`.
    default:
        return {};
    }
}

// Plays one WMF record; returns an error or nothing.
QString playWmfRecord(const Bytes& bytes, qsizetype at, quint16 function, qsizetype size,
                      QList<std::optional<GdiObject>>& table, PlayState& state, MetafileContents& contents)
{
    // WMF creation records carry no handle, so the slot follows from the order of creations and
    // deletions. With slots 0 to 2 taken and 1 deleted, the next object gets 1. The writer has to
    // count the same way for its later selections to match.
    const auto create = [&table](const GdiObject& object) -> QString {
        for (std::optional<GdiObject>& slot : table) {
            if (!slot) {
                slot = object; // the player's rule: the lowest free slot
                return {};
            }
        }
        return QStringLiteral("object table of %1 full").arg(table.size());
    };
    // Slot 0 is an ordinary slot here, unlike in EMF.
    const auto slotAt = [&table](int index) { return index >= 0 && index < table.size() && table.at(index); };
    switch (function) {
    case 0x02FA: { // META_CREATEPENINDIRECT
        // `size` is in bytes and includes the 6-byte record head, a 32-bit length in words and a
        // 16-bit function, so parameters start at 6.
        if (size < 16)
            return QStringLiteral("short CREATEPENINDIRECT");
        GdiObject pen{GdiObject::Pen, {}, {}, {}};
        pen.pen = DrawnPen{bytes.u16(at + 6), bytes.i16(at + 8), fromColorRef(bytes.u32(at + 12))};
        return create(pen);
    }
    case 0x02FC: { // META_CREATEBRUSHINDIRECT
        if (size < 14)
            return QStringLiteral("short CREATEBRUSHINDIRECT");
        GdiObject brush{GdiObject::Brush, {}, {}, {}};
        brush.brush = DrawnBrush{bytes.u16(at + 6), fromColorRef(bytes.u32(at + 8))};
        return create(brush);
    }
    case 0x02FB: { // META_CREATEFONTINDIRECT
        if (size < 6 + 18)
            return QStringLiteral("short CREATEFONTINDIRECT");
        GdiObject font{GdiObject::Font, {}, {}, {}};
        font.font.height = -bytes.i16(at + 6);
        font.font.escapement = bytes.i16(at + 10);
        font.font.weight = bytes.i16(at + 14);
        // The 16-bit form of the font has five 2-byte fields and three flags before the charset: 5
        // * 2 + 3 = 13.
        font.font.charset = bytes.u8(at + 6 + 13);
        return create(font);
    }
    case 0x012D: { // META_SELECTOBJECT
        const int index = bytes.u16(at + 6);
        if (!slotAt(index))
            return QStringLiteral("select of empty slot %1").arg(index);
        return state.select(index, *table.at(index));
    }
    case 0x01F0: { // META_DELETEOBJECT
        const int index = bytes.u16(at + 6);
        if (!slotAt(index))
            return QStringLiteral("delete of empty slot %1").arg(index);
        if (state.isSelected(index))
            return QStringLiteral("delete of selected slot %1").arg(index);
        if (state.isHeldBySaved(index))
            return QStringLiteral("delete of slot %1 that a saved state selects").arg(index);
        // Empties the slot without removing it from the list, since removal would shift the
        // indexes of the slots behind it.
        table[index].reset();
        return {};
    }
    case 0x0209: // META_SETTEXTCOLOR
        state.textColor = fromColorRef(bytes.u32(at + 6));
        return {};
    case 0x0324:
    case 0x0325: { // META_POLYGON, META_POLYLINE
        const int count = bytes.i16(at + 6);
        // The count is signed in this record, so a negative one is refused before it enters the
        // size sum. There are no bounds to compare with, as the record stores none.
        if (count < 0 || 8 + 4 * qsizetype(count) > size)
            return QStringLiteral("points beyond the record");
        const QPolygon points = readPoints(bytes, at + 8, count, true);
        (function == 0x0325 ? contents.polylines : contents.polygons).append(state.shape({points}));
        return {};
    }
    case 0x0538: { // META_POLYPOLYGON
        const int polygonCount = bytes.u16(at + 6);
        // The counts are 16-bit values here and no total is stored, so each polygon is checked
        // against the end of the record by itself. Counts of 3 and 4 put the first points at 8 + 4
        // = 12 and the next at 24.
        qsizetype pointsAt = at + 8 + 2 * qsizetype(polygonCount);
        QList<QPolygon> polygons;
        for (int i = 0; i < polygonCount; ++i) {
            const int count = bytes.u16(at + 8 + 2 * i);
            // Also catches an array of counts that runs past the record, because `pointsAt` starts
            // behind that array.
            if (pointsAt + 4 * qsizetype(count) > at + size)
                return QStringLiteral("polygon points beyond the record");
            polygons.append(readPoints(bytes, pointsAt, count, true));
            pointsAt += 4 * qsizetype(count);
        }
        contents.polygons.append(state.shape(polygons));
        return {};
    }
    case 0x041B: { // META_RECTANGLE: bottom, right, top, left
        if (size < 14)
            return QStringLiteral("short RECTANGLE");
        // WMF stores the parameters of the call in reverse order, hence the offsets that fall from
        // 12 to 6.
        const QPoint topLeft(bytes.i16(at + 12), bytes.i16(at + 10));
        const QPoint bottomRight(bytes.i16(at + 8), bytes.i16(at + 6));
        contents.rectangles.append(state.shape({QPolygon({topLeft, bottomRight})}));
        return {};
    }
    case 0x001E: // META_SAVEDC
        state.save();
        return {};
    case 0x0127: // META_RESTOREDC
        if (size < 8)
            return QStringLiteral("short RESTOREDC");
        return state.restore(bytes.i16(at + 6));
    case 0x0415:
    case 0x0416: { // META_EXCLUDECLIPRECT, META_INTERSECTCLIPRECT: bottom, right, top, left
        if (size < 14)
            return QStringLiteral("short clip rectangle");
        state.clipRect(function == 0x0416, exclusiveRect(bytes.i16(at + 12), bytes.i16(at + 10),
                                                         bytes.i16(at + 8), bytes.i16(at + 6)));
        return {};
    }
    case 0x0F43: { // META_STRETCHDIB
        // Record head, raster operation, colour usage and eight 16-bit coordinates: 28 bytes,
        // after which the bitmap header begins.
        constexpr qsizetype fixed = 6 + 4 + 2 + 16;
        if (size < fixed + 40)
            return QStringLiteral("short STRETCHDIB");
        DrawnBitmap bitmap;
        bitmap.rasterOperation = bytes.u32(at + 6);
        bitmap.target = QRect(bytes.i16(at + 26), bytes.i16(at + 24), bytes.i16(at + 22), bytes.i16(at + 20));
        bitmap.clip = state.clip;
        // The pixel rows are taken from right behind 40 header bytes, with no colour table between
        // them.
        const QString error = readBitmap(bytes.mid(at + fixed, 40),
                                         bytes.mid(at + fixed + 40, size - fixed - 40), &bitmap.image);
        if (!error.isEmpty())
            return error;
        contents.bitmaps.append(bitmap);
        return {};
    }
    case 0x0A32: { // META_EXTTEXTOUT
        const int length = bytes.i16(at + 10);
        const quint16 options = bytes.u16(at + 12);
        // Either of the two option bits brings a rectangle of four 16-bit values before the
        // string, which moves the text from 14 to 22.
        const qsizetype stringAt = at + 14 + ((options & 0x6) ? 8 : 0);
        if (length < 0 || stringAt + length > at + size)
            return QStringLiteral("text beyond the record");
        DrawnText drawn = state.font;
        // One byte makes one character, read as windows-1251 whatever charset the selected font
        // names.
        drawn.text = QStringDecoder("windows-1251").decode(bytes.mid(stringAt, length));
        drawn.origin = QPoint(bytes.i16(at + 8), bytes.i16(at + 6));
        drawn.color = state.textColor;
        drawn.clip = state.clip;
        contents.texts.append(drawn);
        return {};
    }
    default:
        return {};
    }
}

} // namespace

// `header` must not be null. It is left as it was when the first check fails, and is already
// filled in when a later one does.
MetafileContents walkEmf(const QByteArray& file, EmfHeader* header)
{
    MetafileContents contents;
    const Bytes bytes(file);
    if (!bytes.has(0, 88) || bytes.u32(0) != 1 || bytes.u32(40) != 0x464D4520) {
        contents.error = QStringLiteral("no EMF header");
        return contents;
    }
    header->bounds = inclusiveRect(bytes, 8);
    header->frame = inclusiveRect(bytes, 24);
    header->handles = bytes.u16(56);
    header->device = QSize(bytes.i32(72), bytes.i32(76));
    header->millimetres = QSize(bytes.i32(80), bytes.i32(84));
    if (bytes.u32(48) != quint32(file.size())) {
        contents.error =
            QStringLiteral("header gives %1 bytes, file has %2").arg(bytes.u32(48)).arg(file.size());
        return contents;
    }

    QMap<int, GdiObject> objects;
    PlayState state;
    qsizetype at = 0;
    while (at < file.size()) {
        const quint32 type = bytes.u32(at);
        const quint32 size = bytes.u32(at + 4);
        // A size below 8 could not hold its own type and size, and a size of 0 would keep the loop
        // in place. Fewer than 8 bytes left in the file end here too, as the missing size reads as
        // zero.
        if (size < 8 || size % 4 != 0 || !bytes.has(at, size)) {
            contents.error = QStringLiteral("record %1 at %2 has a bad size %3").arg(type).arg(at).arg(size);
            return contents;
        }
        // Noted before it is played, so a record that fails is the last one in the list.
        contents.recordTypes.append(int(type));
        // The header is counted as a record, but its content has been checked above.
        if (at > 0) {
            contents.error = playEmfRecord(bytes, at, type, size, header->handles, objects, state, contents);
            if (!contents.error.isEmpty())
                return contents;
        }
        at += size;
        if (type == 14) // EMR_EOF
            break;
    }
    // The loop stops at the EOF record, so bytes behind it leave `at` short of the file size. A
    // file that runs out of records without one fails on the type.
    if (contents.recordTypes.isEmpty() || contents.recordTypes.last() != 14 || at != file.size())
        contents.error = QStringLiteral("EOF record missing or not last");
    else if (quint32(contents.recordTypes.size()) != bytes.u32(52))
        contents.error = QStringLiteral("header counts %1 records, file has %2")
                             .arg(bytes.u32(52))
                             .arg(contents.recordTypes.size());
    return contents;
}

// `header` must not be null; it is filled once the placeable checksum has matched.
MetafileContents walkWmf(const QByteArray& file, WmfHeader* header)
{
    MetafileContents contents;
    const Bytes bytes(file);
    // 22 bytes of placeable header and 18 of META header have to be there before their fields mean
    // anything.
    if (!bytes.has(0, 22 + 18) || bytes.u32(0) != 0x9AC6CDD7) {
        contents.error = QStringLiteral("no placeable header");
        return contents;
    }
    // The XOR of the first ten 16-bit words has to equal the eleventh, which lies at offset 20.
    quint16 checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= bytes.u16(i);
    if (checksum != bytes.u16(20)) {
        contents.error = QStringLiteral("placeable header checksum wrong");
        return contents;
    }
    // The box is stored with its right and bottom edges outside, so one is taken off: 0 to 100
    // becomes columns 0 to 99, a width of 100.
    header->boundingBox =
        QRect(QPoint(bytes.i16(6), bytes.i16(8)), QPoint(bytes.i16(10) - 1, bytes.i16(12) - 1));
    header->unitsPerInch = bytes.u16(14);
    // The META header counts in 16-bit words and leaves out the placeable header: 100 words belong
    // to a file of 2 * 100 + 22 = 222 bytes.
    if (bytes.u16(24) != 9 || bytes.u16(26) != 0x0300 || qsizetype(bytes.u32(28)) * 2 + 22 != file.size()) {
        contents.error = QStringLiteral("META header wrong or its size does not match the file");
        return contents;
    }
    // The header fixes the number of slots, all empty at first. The table does not grow, so one
    // object too many is an error.
    QList<std::optional<GdiObject>> table(bytes.u16(32));
    const quint32 largestRecord = bytes.u32(34);

    PlayState state;
    quint32 largestSeen = 0;
    qsizetype at = 22 + 18;
    while (at < file.size()) {
        const quint32 words = bytes.u32(at);
        const quint16 function = bytes.u16(at + 4);
        // Three words are the record head alone, which is the least a record can have and also
        // keeps the loop moving.
        if (words < 3 || !bytes.has(at, qsizetype(words) * 2)) {
            contents.error = QStringLiteral("record %1 at %2 has a bad size").arg(function, 0, 16).arg(at);
            return contents;
        }
        // Taken from every record, the terminating one included, for the comparison with the
        // header at the end.
        largestSeen = qMax(largestSeen, words);
        contents.recordTypes.append(function);
        contents.error = playWmfRecord(bytes, at, function, qsizetype(words) * 2, table, state, contents);
        if (!contents.error.isEmpty())
            return contents;
        at += qsizetype(words) * 2;
        if (function == 0)
            break;
    }
    if (contents.recordTypes.isEmpty() || contents.recordTypes.last() != 0 || at != file.size())
        contents.error = QStringLiteral("terminating record missing or not last");
    else if (largestSeen != largestRecord)
        contents.error = QStringLiteral("header gives the largest record as %1 words, it is %2")
                             .arg(largestRecord)
                             .arg(largestSeen);
    return contents;
}
