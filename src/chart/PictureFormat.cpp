/*
 * Lists the picture formats and derives their file extensions and dialog texts. Both filter texts
 * are built from `extension()`, so a format's spelling is kept in that one place.
 */
#include "chart/PictureFormat.h"

namespace PictureFormats {

QList<PictureFormat> all()
{
    return {PictureFormat::Bmp, PictureFormat::Emf, PictureFormat::Wmf,
            PictureFormat::Png, PictureFormat::Svg, PictureFormat::Pdf};
}

QString extension(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Emf:
        return QStringLiteral("emf");
    case PictureFormat::Wmf:
        return QStringLiteral("wmf");
    case PictureFormat::Png:
        return QStringLiteral("png");
    case PictureFormat::Svg:
        return QStringLiteral("svg");
    case PictureFormat::Pdf:
        return QStringLiteral("pdf");
    case PictureFormat::Bmp:
        break;
    }
    return QStringLiteral("bmp");
}

QString nameFilter(PictureFormat format)
{
    const QString suffix = extension(format);
    return QStringLiteral("Файлы %1 (*.%2)").arg(suffix.toUpper(), suffix);
}

// Each format adds two parts, a description and then its pattern, so descriptions stand at even
// positions and patterns at odd ones. The order is that of `all()`.
QString dialogFilter()
{
    QStringList parts;
    for (const PictureFormat format : all())
        parts << nameFilter(format) << QStringLiteral("*.") + extension(format).toUpper();
    return parts.join(u'|');
}

} // namespace PictureFormats
