#include "PictureFormat.h"

namespace PictureFormats {

QString extension(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Emf:
        return QStringLiteral("emf");
    case PictureFormat::Wmf:
        return QStringLiteral("wmf");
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

QString dialogFilter()
{
    QStringList parts;
    for (const PictureFormat format : {PictureFormat::Bmp, PictureFormat::Emf, PictureFormat::Wmf})
        parts << nameFilter(format) << QStringLiteral("*.") + extension(format).toUpper();
    return parts.join(u'|');
}

} // namespace PictureFormats
