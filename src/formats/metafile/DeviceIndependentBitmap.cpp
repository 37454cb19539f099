/*
 * Builds the header and pixel bytes of an uncompressed 24-bit Windows bitmap from an image, with
 * the rows stored from the bottom up and the colours of a pixel in the order blue, green, red.
 */
#include "formats/metafile/DeviceIndependentBitmap.h"

#include "formats/bytes/LittleEndianBytes.h"

#include <QtMath>

DeviceIndependentBitmap::DeviceIndependentBitmap(const QImage& image, int dotsPerInch)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    // Rows are padded to a multiple of four bytes: five pixels take 15 bytes, stored as 16.
    const qsizetype stride = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    const qint32 dotsPerMetre = qRound(dotsPerInch / 0.0254);

    LittleEndianBytes info;
    // A positive height tells readers that the bottom row comes first.
    info.u32(HeaderSize).i32(width).i32(height).u16(1).u16(24);
    info.u32(0).u32(quint32(stride * height)); // no compression
    info.i32(dotsPerMetre).i32(dotsPerMetre).u32(0).u32(0);
    header = info.data();

    bits.reserve(stride * height);
    for (int y = height - 1; y >= 0; --y) {
        const uchar* line = rgb.constScanLine(y);
        const qsizetype rowStart = bits.size();
        for (int x = 0; x < width; ++x) {
            const uchar* pixel = line + 3 * x;
            bits.append(char(pixel[2])).append(char(pixel[1])).append(char(pixel[0]));
        }
        bits.append(stride - (bits.size() - rowStart), '\0');
    }
}
