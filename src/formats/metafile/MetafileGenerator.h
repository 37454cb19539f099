#pragma once

#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

class MetafilePaintEngine;
class MetafileWriter;
class QIODevice;
class QSaveFile;

// A paint device that records what a QPainter draws as a vector metafile, in the manner of
// QSvgGenerator. Set the size, the resolution and where to write, paint, and end the painter:
// the file is written when the painter ends (QPainter::end() returns false when it could not
// be, and errorString() says why). A file name is written whole through QSaveFile, so a
// failure leaves any earlier file as it was.
class MetafileGenerator : public QPaintDevice
{
public:
    ~MetafileGenerator() override;

    // The picture's size in device pixels; a painter needs a size that is not empty.
    QSize size() const { return m_size; }
    void setSize(const QSize& size);
    // Pixels per inch; 96 unless set. Fonts in points and the physical size follow it.
    int resolution() const { return m_resolution; }
    void setResolution(int dotsPerInch);

    // Where the file goes: a device (opened for writing if it is not open yet; it stays open)
    // or a file name. Setting one clears the other.
    QIODevice* outputDevice() const { return m_device; }
    void setOutputDevice(QIODevice* device);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);

    // Why the last painting could not begin or be written; empty after a success.
    QString errorString() const { return m_errorString; }

    QPaintEngine* paintEngine() const override;

protected:
    MetafileGenerator();
    int metric(PaintDeviceMetric metric) const override;
    virtual std::unique_ptr<MetafileWriter> createWriter() const = 0;

private:
    friend class MetafilePaintEngine;
    bool openOutput();
    bool writeOutput(const QByteArray& file);

    QSize m_size;
    int m_resolution = 96;
    QIODevice* m_device = nullptr;
    QString m_fileName;
    QString m_errorString;
    std::unique_ptr<QSaveFile> m_saveFile;
    std::unique_ptr<MetafilePaintEngine> m_engine;
};
