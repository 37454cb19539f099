#pragma once

#include <QString>
#include <QStringList>

// The picture formats a chart is saved in, in the order the save dialogs list them.
enum class PictureFormat { Bmp, Emf, Wmf };

namespace PictureFormats {

// The file dialog's description of a format: "Файлы BMP (*.bmp)", "Файлы EMF (*.emf)"...
QString nameFilter(PictureFormat format);
// The same as the save dialog's filter text: "Файлы BMP (*.bmp)|*.BMP|...".
QString dialogFilter();
// "bmp", "emf" or "wmf".
QString extension(PictureFormat format);

} // namespace PictureFormats
