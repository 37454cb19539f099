/*
 * Holds the settings of a recording, answers a painter's questions about the device and handles
 * the output. The paint engine calls openOutput() when painting begins and writeOutput() with the
 * finished bytes when it ends. While the engine is active the setters do nothing, so size,
 * resolution and target stay fixed throughout a painting.
 */
#include "formats/metafile/MetafileGenerator.h"

#include "formats/metafile/MetafilePaintEngine.h"
#include "formats/metafile/MetafileWriter.h"
#include "system/wholefile/FileErrorText.h"

#include <QSaveFile>

MetafileGenerator::MetafileGenerator() : m_engine(std::make_unique<MetafilePaintEngine>(*this))
{
}

// Defined here because the unique pointers need complete types to destroy, which the header only
// declares.
MetafileGenerator::~MetafileGenerator() = default;

void MetafileGenerator::setSize(const QSize& size)
{
    if (!m_engine->isActive())
        m_size = size;
}

void MetafileGenerator::setResolution(int dotsPerInch)
{
    // Zero and negative values are refused because metric() divides by the resolution.
    if (!m_engine->isActive() && dotsPerInch > 0)
        m_resolution = dotsPerInch;
}

void MetafileGenerator::setOutputDevice(QIODevice* device)
{
    if (m_engine->isActive())
        return;
    m_device = device;
    m_fileName.clear();
}

void MetafileGenerator::setFileName(const QString& fileName)
{
    if (m_engine->isActive())
        return;
    m_fileName = fileName;
    m_device = nullptr;
}

QPaintEngine* MetafileGenerator::paintEngine() const
{
    return m_engine.get();
}

int MetafileGenerator::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // 800 pixels at 96 dots per inch are 211.67 mm, reported as 212.
        return qRound(m_size.width() * 25.4 / m_resolution);
    case PdmHeightMM:
        return qRound(m_size.height() * 25.4 / m_resolution);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_resolution;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

// Runs before anything is drawn, so a missing size or target stops the painter at its start
// instead of after the work.
bool MetafileGenerator::openOutput()
{
    m_errorString.clear();
    if (m_size.isEmpty()) {
        m_errorString = QStringLiteral("Не задан размер рисунка.");
        return false;
    }
    if (!m_fileName.isEmpty()) {
        m_saveFile = std::make_unique<QSaveFile>(m_fileName);
        if (!m_saveFile->open(QIODevice::WriteOnly)) {
            m_errorString = QStringLiteral("Невозможно создать файл \"%1\": %2")
                                .arg(m_fileName, fileErrorText(*m_saveFile));
            // Dropped because writeOutput() takes a file held here as the target.
            m_saveFile.reset();
            return false;
        }
        return true;
    }
    if (!m_device) {
        m_errorString = QStringLiteral("Не задано, куда записать рисунок.");
        return false;
    }
    if (!m_device->isOpen() && !m_device->open(QIODevice::WriteOnly)) {
        m_errorString =
            QStringLiteral("Невозможно открыть вывод рисунка: %1").arg(deviceErrorText(*m_device));
        return false;
    }
    // A device that was open already may be open for reading only.
    if (!m_device->isWritable()) {
        m_errorString = QStringLiteral("Вывод рисунка закрыт для записи.");
        return false;
    }
    return true;
}

bool MetafileGenerator::writeOutput(const QByteArray& file)
{
    if (m_saveFile) {
        // Ownership moves to this call, so the file is gone on return whatever the outcome;
        // without a successful commit its destructor discards the temporary file.
        const std::unique_ptr<QSaveFile> saveFile = std::move(m_saveFile);
        if (saveFile->write(file) != file.size() || !saveFile->commit()) {
            m_errorString =
                QStringLiteral("Ошибка записи файла \"%1\": %2").arg(m_fileName, fileErrorText(*saveFile));
            return false;
        }
        return true;
    }
    // A short write counts as a failure too.
    if (m_device->write(file) != file.size()) {
        m_errorString = QStringLiteral("Ошибка записи рисунка: %1").arg(deviceErrorText(*m_device));
        return false;
    }
    return true;
}
