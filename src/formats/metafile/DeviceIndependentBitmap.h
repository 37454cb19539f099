#pragma once

#include <QByteArray>
#include <QImage>

// An image as the device-independent bitmap both metafile formats embed: a BITMAPINFOHEADER
// followed by 24-bit rows, bottom row first, each padded to four bytes. Alpha is dropped: the
// caller flattens the image first.
struct DeviceIndependentBitmap
{
    static constexpr int HeaderSize = 40;

    DeviceIndependentBitmap(const QImage& image, int dotsPerInch);

    QByteArray header;
    QByteArray bits;
};
