#include "app/ProgramIcon.h"

#include <QImageReader>
#include <QPixmap>

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Read as the PNG it is: left to guess, the reader would load every picture plugin to ask
        // it first, at each start.
        QImageReader reader(QStringLiteral(":/icons/hicolor/%1x%1/apps/kovrida.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}
