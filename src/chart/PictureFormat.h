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
// The file name with "." and the extension appended unless its last three characters already
// are the extension, whatever their case. Only those three are compared, not a dot before them.
QString fileNameWithExtension(const QString& fileName, PictureFormat format);

} // namespace PictureFormats
