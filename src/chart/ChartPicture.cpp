/*
 * Turns a chart view into picture files, clipboard data, PDF pages and print jobs. One switch in
 * write picks the generator for a format, and both the clipboard path, through a memory buffer,
 * and the file path, through WholeFile, go through it. Pictures at screen size are painted by the
 * given view itself, while PDF and paper use a second view laid out for the page. Failures to
 * write leave as std::runtime_error with a message in Russian.
 */
#include "chart/ChartPicture.h"

#include "chart/RateChartView.h"
#include "formats/metafile/EmfGenerator.h"
#include "formats/metafile/WmfGenerator.h"
#include "system/wholefile/FileErrorText.h"
#include "system/wholefile/WholeFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <memory>
#include <stdexcept>

namespace ChartPicture {

const char* const EmfMimeType = "image/emf";
const char* const WmfMimeType = "image/wmf";
const char* const OfficeEmfMimeType = "application/x-openoffice-emf;windows_formatname=\"Image EMF\"";
const char* const OfficeWmfMimeType = "application/x-openoffice-wmf;windows_formatname=\"Image WMF\"";
const char* const PngMimeType = "image/png";
const char* const SvgMimeType = "image/svg+xml";
const char* const PdfMimeType = "application/pdf";

namespace {

// The message is stored as UTF-8, which is why saveToFile reads what() back with fromUtf8.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Serves both metafile formats through their common base. The picture takes the view's size and
// resolution, set before painting begins, and the result of end is checked as well as that of
// begin, so a failure that shows only when the picture is finished also throws.
void writeMetafile(RateChartView& view, MetafileGenerator& generator, QIODevice& device)
{
    generator.setSize(view.size());
    generator.setResolution(view.logicalDpiX());
    generator.setOutputDevice(&device);
    QPainter painter;
    if (!painter.begin(&generator))
        fail(QStringLiteral("Не удалось нарисовать диаграмму: %1").arg(generator.errorString()));
    view.renderPicture(painter);
    if (!painter.end())
        fail(QStringLiteral("Не удалось записать диаграмму: %1").arg(generator.errorString()));
}

void writeSvg(RateChartView& view, QIODevice& device)
{
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(view.size());
    // The view box has the same width and height as the picture, so one unit of the drawing is one
    // pixel of the view.
    generator.setViewBox(QRect(QPoint(0, 0), view.size()));
    generator.setResolution(view.logicalDpiX());
    generator.setTitle(view.title());
    generator.setDescription(QStringLiteral("Kovrida"));
    QPainter painter;
    if (!painter.begin(&generator))
        fail(QStringLiteral("Не удалось записать рисунок SVG: %1").arg(deviceErrorText(device)));
    view.renderPicture(painter);
    painter.end();
}

// The chart laid out anew for the page at screen scale, so that its fonts and lines keep their
// size while it fills the page's printable area.
void paintPage(const RateChartView& chart, QPainter& painter, const QPaintDevice& device)
{
    // Device dots per screen pixel. With a 96 dpi screen and a 600 dpi device this is 6.25, so a
    // page 6000 dots wide is laid out as a view 960 pixels wide and enlarged again by the
    // painter's scale.
    const double scale = double(device.logicalDpiX()) / chart.logicalDpiX();
    RateChartView page;
    // Lets show() do its work without a window appearing on the user's screen.
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(qRound(device.width() / scale), qRound(device.height() / scale));
    page.setData(chart.points(), chart.title());
    // Shown off screen so that the chart lays itself out for the page before it is drawn.
    page.show();
    // Control does not return to the event loop before the drawing, so queued events, layout
    // requests among them, are delivered here. Otherwise the page could be painted with a layout
    // that is not yet settled.
    QCoreApplication::sendPostedEvents();
    painter.scale(scale, scale);
    page.renderPicture(painter);
}

// One landscape A4 page with the chart as lines and text, not as a bitmap.
void writePdf(const RateChartView& view, QIODevice& device)
{
    QPdfWriter writer(&device);
    // Margins of 10 mm leave 277 by 190 mm of the A4 sheet for the chart, and the writer's width
    // and height, which paintPage reads, cover just that area. The layout has to be set before the
    // painter begins the first page.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    // At the screen's resolution, as the printer: fonts in points and lines in pixels keep the
    // proportions they have on screen. The page stays vector at any resolution.
    writer.setResolution(view.logicalDpiX());
    writer.setTitle(view.title());
    writer.setCreator(QStringLiteral("Kovrida"));
    QPainter painter;
    if (!painter.begin(&writer))
        fail(QStringLiteral("Не удалось записать документ PDF: %1").arg(deviceErrorText(device)));
    // The writer has the view's own resolution, so the scale inside paintPage is 1 here.
    paintPage(view, painter, writer);
    if (!painter.end())
        fail(QStringLiteral("Не удалось записать документ PDF: %1").arg(deviceErrorText(device)));
}

// Runs write against memory instead of a file. An exception from write passes through to the
// caller, so half-written bytes are not returned.
QByteArray pictureBytes(RateChartView& view, PictureFormat format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(view, format, buffer);
    return buffer.data();
}

} // namespace

QImage bitmap(RateChartView& view)
{
    QImage image(view.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background has to be filled before the chart is
    // painted over it.
    image.fill(Qt::white);
    QPainter painter(&image);
    view.renderPicture(painter);
    painter.end();
    return image;
}

void write(RateChartView& view, PictureFormat format, QIODevice& device)
{
    switch (format) {
    case PictureFormat::Bmp:
    case PictureFormat::Png: {
        // The same string is Qt's name for the image format and the name shown in the error
        // message.
        const char* type = format == PictureFormat::Bmp ? "BMP" : "PNG";
        if (!bitmap(view).save(&device, type))
            fail(QStringLiteral("Не удалось записать рисунок %1: %2")
                     .arg(QString::fromLatin1(type), deviceErrorText(device)));
        return;
    }
    case PictureFormat::Svg:
        writeSvg(view, device);
        return;
    case PictureFormat::Pdf:
        writePdf(view, device);
        return;
    case PictureFormat::Emf: {
        EmfGenerator generator;
        writeMetafile(view, generator, device);
        return;
    }
    case PictureFormat::Wmf: {
        WmfGenerator generator;
        writeMetafile(view, generator, device);
        return;
    }
    }
}

void saveToFile(RateChartView& view, PictureFormat format, const QString& fileName)
{
    WholeFile file(fileName);
    // Adds the file name to every reason for a failure. It ends in fail, which throws, so no step
    // after a failed one is carried out.
    const auto failure = [&fileName](const QString& reason) {
        fail(QStringLiteral("Не удалось сохранить файл «%1»: %2")
                 .arg(QDir::toNativeSeparators(fileName), reason));
    };
    if (!file.open())
        failure(file.errorString());
    // The errors of write do not know the file name, so they are caught and thrown again with it.
    // The commit below is then skipped. Exceptions of other types pass through unchanged.
    try {
        write(view, format, file);
    } catch (const std::runtime_error& error) {
        failure(QString::fromUtf8(error.what()));
    }
    // Reached only when the whole picture has been written; until then the new content is not put
    // in place of an earlier file.
    if (!file.commit())
        failure(file.errorString());
}

QMimeData* mimeData(RateChartView& view, PictureFormat format)
{
    // Owns the data while the pictures are made, since pictureBytes may throw. The release at the
    // end hands ownership to the caller.
    auto data = std::make_unique<QMimeData>();
    switch (format) {
    // A bitmap needs no bytes of its own: the image set after the switch is all it offers.
    case PictureFormat::Bmp:
        break;
    case PictureFormat::Png:
        data->setData(QString::fromLatin1(PngMimeType), pictureBytes(view, format));
        break;
    case PictureFormat::Svg:
        data->setData(QString::fromLatin1(SvgMimeType), pictureBytes(view, format));
        break;
    case PictureFormat::Pdf:
        data->setData(QString::fromLatin1(PdfMimeType), pictureBytes(view, format));
        break;
    case PictureFormat::Emf: {
        const QByteArray bytes = pictureBytes(view, format);
        // The same bytes go under both names, so a program may ask for either.
        data->setData(QString::fromLatin1(EmfMimeType), bytes);
        data->setData(QString::fromLatin1(OfficeEmfMimeType), bytes);
        break;
    }
    case PictureFormat::Wmf: {
        const QByteArray bytes = pictureBytes(view, format);
        data->setData(QString::fromLatin1(WmfMimeType), bytes);
        data->setData(QString::fromLatin1(OfficeWmfMimeType), bytes);
        break;
    }
    }
    data->setImageData(bitmap(view));
    return data.release();
}

// Where the job goes, as the print dialog named it: a printer, or a file when printing to PDF.
QString printTarget(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return QStringLiteral("в файл «%1»").arg(QDir::toNativeSeparators(printer.outputFileName()));
    return QStringLiteral("на принтере «%1»").arg(printer.printerName());
}

// Takes the chart as const because paintPage draws a separate view made from its points and title.
// The painter's begin opens the job and its end closes it, and a failure of either throws with the
// printer or file named.
void print(const RateChartView& chart, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        fail(QStringLiteral("Не удалось начать печать %1.").arg(printTarget(printer)));
    paintPage(chart, painter, printer);
    if (!painter.end())
        fail(QStringLiteral("Не удалось закончить печать %1.").arg(printTarget(printer)));
}

} // namespace ChartPicture
