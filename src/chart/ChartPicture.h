#pragma once

#include "chart/PictureFormat.h"

#include <QImage>

class QIODevice;
class QMimeData;
class QPrinter;
class RateChartView;

// Pictures of the chart, painted by the same code that paints it on screen.
namespace ChartPicture {

// Clipboard types of the metafiles: the registered MIME types of the formats, and the names
// under which office suites on Linux (LibreOffice) exchange them.
extern const char* const EmfMimeType;       // "image/emf"
extern const char* const WmfMimeType;       // "image/wmf"
extern const char* const OfficeEmfMimeType; // application/x-openoffice-emf;windows_formatname="Image EMF"
extern const char* const OfficeWmfMimeType; // application/x-openoffice-wmf;windows_formatname="Image WMF"
extern const char* const PngMimeType;       // "image/png"
extern const char* const SvgMimeType;       // "image/svg+xml"
extern const char* const PdfMimeType;       // "application/pdf"

// The chart as a bitmap at its size on screen, on white.
QImage bitmap(RateChartView& view);

// Writes the chart into the device: a Windows bitmap, an enhanced or a plain metafile, a PNG or
// an SVG picture at its size on screen, or a PDF document of one landscape page that the chart
// fills, drawn as lines and text. Throws std::runtime_error when it cannot be written.
void write(RateChartView& view, PictureFormat format, QIODevice& device);

// Writes the picture to a file whole: a failure leaves an earlier file as it was and throws
// std::runtime_error with a message for the user.
void saveToFile(RateChartView& view, PictureFormat format, const QString& fileName);

// What the clipboard gets: the bitmap as an image; any other format as its bytes under its
// types, with the bitmap besides for programs that take none of them.
QMimeData* mimeData(RateChartView& view, PictureFormat format);

// Prints the chart on one page of the printer, filling its printable area. Throws
// std::runtime_error when the printer cannot be started.
void print(const RateChartView& chart, QPrinter& printer);

} // namespace ChartPicture
