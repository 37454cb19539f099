#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The picture formats a chart is saved in, in the order the save dialogs list them: the Windows
// formats first, then those of other desktops.
enum class PictureFormat
{
    Bmp,
    Emf,
    Wmf,
    Png,
    Svg,
    Pdf
};

namespace PictureFormats {

// Every format, in the order above.
QList<PictureFormat> all();
// The file dialog's description of a format: "Файлы BMP (*.bmp)", "Файлы EMF (*.emf)"...
QString nameFilter(PictureFormat format);
// The same as the save dialog's filter text: "Файлы BMP (*.bmp)|*.BMP|...".
QString dialogFilter();
// "bmp", "emf", "wmf", "png", "svg" or "pdf".
QString extension(PictureFormat format);

} // namespace PictureFormats
