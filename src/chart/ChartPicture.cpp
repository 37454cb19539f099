#include "ChartPicture.h"

#include "EmfGenerator.h"
#include "RateChartView.h"
#include "WholeFile.h"
#include "WmfGenerator.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace ChartPicture {

const char* const EmfMimeType = "image/emf";
const char* const WmfMimeType = "image/wmf";
const char* const OfficeEmfMimeType = "application/x-openoffice-emf;windows_formatname=\"Image EMF\"";
const char* const OfficeWmfMimeType = "application/x-openoffice-wmf;windows_formatname=\"Image WMF\"";

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

void writeMetafile(QWidget& view, MetafileGenerator& generator, QIODevice& device)
{
    generator.setSize(view.size());
    generator.setResolution(view.logicalDpiX());
    generator.setOutputDevice(&device);
    QPainter painter;
    if (!painter.begin(&generator))
        fail(QStringLiteral("Не удалось нарисовать диаграмму: %1").arg(generator.errorString()));
    view.render(&painter);
    if (!painter.end())
        fail(QStringLiteral("Не удалось записать диаграмму: %1").arg(generator.errorString()));
}

QByteArray pictureBytes(QWidget& view, PictureFormat format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(view, format, buffer);
    return buffer.data();
}

} // namespace

QImage bitmap(QWidget& view)
{
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.render(&painter);
    painter.end();
    return image;
}

void write(QWidget& view, PictureFormat format, QIODevice& device)
{
    switch (format) {
    case PictureFormat::Bmp:
        if (!bitmap(view).save(&device, "BMP"))
            fail(QStringLiteral("Не удалось записать рисунок BMP: %1").arg(device.errorString()));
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

void saveToFile(QWidget& view, PictureFormat format, const QString& fileName)
{
    WholeFile file(fileName);
    const auto failure = [&fileName](const QString& reason) {
        fail(QStringLiteral("Не удалось сохранить файл «%1»: %2")
                 .arg(QDir::toNativeSeparators(fileName), reason));
    };
    if (!file.open())
        failure(file.errorString());
    try {
        write(view, format, file);
    } catch (const std::runtime_error& error) {
        failure(QString::fromUtf8(error.what()));
    }
    if (!file.commit())
        failure(file.errorString());
}

QMimeData* mimeData(QWidget& view, PictureFormat format)
{
    auto data = std::make_unique<QMimeData>();
    switch (format) {
    case PictureFormat::Bmp:
        break;
    case PictureFormat::Emf: {
        const QByteArray bytes = pictureBytes(view, format);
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

void print(const RateChartView& chart, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        fail(QStringLiteral("Не удалось начать печать %1.").arg(printTarget(printer)));
    // The chart is laid out anew for the page at screen scale, so that its fonts and lines keep
    // their size while it fills the printable area in the chosen orientation.
    const double scale = double(printer.logicalDpiX()) / chart.logicalDpiX();
    RateChartView page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(qRound(printer.width() / scale), qRound(printer.height() / scale));
    page.setData(chart.points(), chart.title());
    // Shown off screen so that the chart lays itself out for the page before it is drawn.
    page.show();
    QCoreApplication::sendPostedEvents();
    painter.scale(scale, scale);
    page.render(&painter);
    if (!painter.end())
        fail(QStringLiteral("Не удалось закончить печать %1.").arg(printTarget(printer)));
}

} // namespace ChartPicture
