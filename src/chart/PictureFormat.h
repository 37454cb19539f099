#pragma once

#include <QString>
#include <QStringList>

// The picture formats a chart is saved in, in the order the save dialogs list them.
enum class PictureFormat { Bmp, Emf, Wmf };

namespace PictureFormats {

// The file dialog's filters: "Файлы BMP (*.bmp)", "Файлы EMF (*.emf)", "Файлы WMF (*.wmf)".
QStringList nameFilters();
QString nameFilter(PictureFormat format);
// The format of one of those filters; BMP for a filter that is not one of them.
PictureFormat fromNameFilter(const QString& filter);
// "bmp", "emf" or "wmf".
QString extension(PictureFormat format);
// The file name with "." and the extension appended unless its last three characters already
// are the extension, whatever their case. Only those three are compared, not a dot before them.
QString fileNameWithExtension(const QString& fileName, PictureFormat format);

} // namespace PictureFormats
