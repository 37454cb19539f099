/*
 * Paints through EmfGenerator and WmfGenerator and checks the result from two sides: walkEmf and
 * walkWmf list the records of the file, and the system's emf2svg-conv and wmf2svg turn it into SVG
 * that is searched for the same content. A paint function usually goes to paintToBytes, whose
 * bytes then go to a walker, a converter or both. The constants at the top serve both the painting
 * and the expectations, so changing one moves both sides, but literal coordinates and colours
 * inside the tests have to be kept in step by hand.
 */
#include "FileBytes.h"
#include "MetafileWalkers.h"
#include "formats/metafile/EmfGenerator.h"
#include "formats/metafile/WmfGenerator.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFile>
#include <QLineSeries>
#include <QLinearGradient>
#include <QMap>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

namespace {

const QSize SceneSize(720, 420);
// The corner where the axes meet. Painter coordinates grow downwards, so points above the
// horizontal axis have a negative y relative to it.
const QPoint PlotOrigin(60, 360);
// It covers x 560 to 649 and y 270 to 329. QRect's right and bottom are the last pixels inside,
// which matters when the recorded corners are compared.
const QRect FilledBox(560, 270, 90, 60);
// The tests find the box among the recorded rectangles by this colour, so nothing else in the
// scene may be filled with it.
const QRgb FilledColor = qRgb(30, 90, 200);
const QString Title =
    QStringLiteral("Диаграмма \"Доллар США\"/\"Рубль\" за период с 01.02.2024 по 29.02.2024");
// The rouble sign is beyond windows-1251: the WMF must carry a "?" in its place.
const QString AxisTitle = QStringLiteral("Курс, ₽");

// The points are relative to PlotOrigin; paintScene draws them through a translated painter.
QPolygon linePoints()
{
    return QPolygon({{0, 0}, {80, -60}, {160, -30}, {240, -150}, {320, -110}, {400, -200}});
}

// Where the same points must end up in the file once the translation is applied: (80, -60) becomes
// (140, 300). Comparing against these shows that the transform reached the recorded coordinates.
QPolygon deviceLinePoints()
{
    return linePoints().translated(PlotOrigin);
}

// A small chart-like scene, painted the same way on every device.
void paintScene(QPainter& painter)
{
    painter.fillRect(QRect(QPoint(0, 0), SceneSize), Qt::white);
    // Size and weight are both checked in the records: 11 points gives a height that depends on
    // the resolution, and bold gives the weight 700.
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11, QFont::Bold));
    painter.setPen(Qt::black);
    painter.drawText(QPointF(20, 30), Title);

    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(PlotOrigin, PlotOrigin + QPoint(600, 0));
    painter.drawLine(PlotOrigin, PlotOrigin - QPoint(0, 300));
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    painter.drawLine(PlotOrigin - QPoint(0, 150), PlotOrigin + QPoint(600, -150));

    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    painter.setPen(Qt::black);
    painter.drawText(PlotOrigin + QPoint(-20, 20), QStringLiteral("01.02.2024"));
    // The text is turned by the painter, not by the font, so the angle has to reach the file as
    // the escapement of the recorded font. The restore keeps the turn away from what follows.
    painter.save();
    painter.translate(25, 220);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), AxisTitle);
    painter.restore();

    painter.save();
    painter.translate(PlotOrigin);
    painter.setPen(QPen(Qt::red, 2));
    painter.drawPolyline(linePoints());
    painter.restore();

    // Without a pen the box must be recorded with a null pen, not with a thin outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(FilledColor));
    painter.drawRect(FilledBox);

    // A path, not drawEllipse, so the engine has to flatten the curve into a polygon. It spans x
    // 628 to 652 and y 68 to 92.
    QPainterPath marker;
    marker.addEllipse(QPointF(640, 80), 12, 12);
    painter.setPen(QPen(Qt::darkGreen, 1));
    painter.setBrush(Qt::yellow);
    painter.drawPath(marker);
}

// Any name other than "emf" gives the WMF generator, so a mistyped format is not noticed here.
std::unique_ptr<MetafileGenerator> makeGenerator(const QString& format)
{
    if (format == QLatin1String("emf"))
        return std::make_unique<EmfGenerator>();
    return std::make_unique<WmfGenerator>();
}

// Returns the finished metafile, or an empty array when the painter can't begin or end. Callers
// turn the empty array into a failure, either directly or through the walker's error.
QByteArray paintToBytes(const QString& format, int resolution, const std::function<void(QPainter&)>& paint)
{
    // Declared before the generator, which keeps a pointer to it, so that it is destroyed after
    // it. The painter comes last for the same reason.
    QBuffer buffer;
    const std::unique_ptr<MetafileGenerator> generator = makeGenerator(format);
    // Size, resolution and output have to be set before begin(), which refuses a generator without
    // a size or an output.
    generator->setSize(SceneSize);
    generator->setResolution(resolution);
    generator->setOutputDevice(&buffer);
    QPainter painter;
    if (!painter.begin(generator.get()))
        return {};
    paint(painter);
    // The data is read only after end() has succeeded, since ending the painter is what completes
    // the picture.
    if (!painter.end())
        return {};
    return buffer.data();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A short write counts as a failure too, so a converter is never given a truncated picture
    // without notice.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Runs a converter of the system; an empty result means it failed or is missing.
QString convert(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return QStringLiteral("%1 is not installed (tools/packages.sh installs it)").arg(program);
    QProcess process;
    process.start(path, arguments);
    // waitForFinished() is also false when the program could not be started. The exit status is
    // checked apart from the code because a crashed process has no meaningful exit code.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2")
            .arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    // Success is the empty string; every other return is a message, which the tests show through
    // QVERIFY2.
    return {};
}

// Takes the numbers out of SVG path data or a points list and pairs them as x and y, skipping
// letters and separators: "M 60,360 L 140,300" gives (60, 360) and (140, 300). It expects plain
// decimals and commands that carry full pairs, since a lone coordinate would shift all the pairs
// after it.
QList<QPointF> numberPairs(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
    QList<double> values;
    for (const QRegularExpressionMatch& match : number.globalMatch(text))
        values.append(match.captured().toDouble());
    QList<QPointF> points;
    // The bound drops a last number that has no partner, and makes an empty text give an empty
    // list.
    for (qsizetype i = 0; i + 1 < values.size(); i += 2)
        points.append(QPointF(values.at(i), values.at(i + 1)));
    return points;
}

// The number of points must match exactly, so a line that was split or given an extra point is not
// the same. The tolerance applies to x and y separately.
bool samePoints(const QList<QPointF>& actual, const QPolygon& expected, qreal tolerance)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (qAbs(actual.at(i).x() - expected.at(i).x()) > tolerance ||
            qAbs(actual.at(i).y() - expected.at(i).y()) > tolerance)
            return false;
    }
    return true;
}

// Gives the first text that matches as a whole; a title recorded in pieces is not found. The
// pointer leads into contents, which must outlive it, as with the other find functions.
const DrawnText* findText(const MetafileContents& contents, const QString& text)
{
    for (const DrawnText& drawn : contents.texts)
        if (drawn.text == text)
            return &drawn;
    return nullptr;
}

// The first line in pure red with at least this many points. The minimum passes over shorter red
// lines, such as a series recorded segment by segment.
const DrawnShape* findRedLine(const MetafileContents& contents, qsizetype minimumPoints)
{
    for (const DrawnShape& line : contents.polylines)
        if (line.pen.color == qRgb(255, 0, 0) && line.polygons.first().size() >= minimumPoints)
            return &line;
    return nullptr;
}

// For tests that need only the drawn contents; the header is read and dropped.
MetafileContents walk(const QString& format, const QByteArray& file)
{
    EmfHeader emfHeader;
    WmfHeader wmfHeader;
    return format == QLatin1String("emf") ? walkEmf(file, &emfHeader) : walkWmf(file, &wmfHeader);
}

// Converts with the system's converter for the format into folder/picture.svg, images inline;
// an error or nothing.
QString convertToSvg(const QString& format, const QByteArray& file, const QTemporaryDir& dir)
{
    const QString picture = dir.filePath(QStringLiteral("picture.") + format);
    const QString svg = dir.filePath(QStringLiteral("picture.svg"));
    if (!writeFile(picture, file))
        return QStringLiteral("cannot write %1").arg(picture);
    // The converters take their arguments in different orders. The inline option makes wmf2svg put
    // images into the SVG itself, where imagesReachConverter() looks for them.
    return format == QLatin1String("emf")
               ? convert(QStringLiteral("emf2svg-conv"),
                         {QStringLiteral("-i"), picture, QStringLiteral("-o"), svg})
               : convert(QStringLiteral("wmf2svg"),
                         {QStringLiteral("--inline"), QStringLiteral("-o"), svg, picture});
}

// The line drawn with the pen of this colour through this start point.
const DrawnShape* findLine(const MetafileContents& contents, QRgb color, const QPoint& start)
{
    // The start is in device coordinates and compared exactly, so it tells apart lines that share
    // a pen colour.
    for (const DrawnShape& line : contents.polylines)
        if (line.pen.color == color && line.polygons.first().first() == start)
            return &line;
    return nullptr;
}

// SwitchedOff sets the rectangle and then turns clipping off, after which the file must show no
// clip at all.
enum class ClipCase
{
    Rectangle,
    Ellipse,
    SwitchedOff
};

// Its corner is the painter's translation and its size is the clip, so in device coordinates the
// clip lands exactly on this rectangle.
const QRect ClipBox(10, 10, 100, 50);

// A line before the clip, two inside it (the second with a pen chosen there), and one after
// the painter's restore, with the pen chosen inside the clip chosen again.
void paintClipped(QPainter& painter, ClipCase clipCase)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, 0, 50, 0);
    painter.save();
    painter.translate(ClipBox.topLeft());
    // Both clips are given in the translated coordinates, from (0, 0). An engine that recorded
    // them without the transform would be ten pixels off in each direction.
    if (clipCase == ClipCase::Ellipse) {
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(QPointF(0, 0), ClipBox.size()));
        painter.setClipPath(ellipse);
    } else {
        painter.setClipRect(QRect(QPoint(0, 0), ClipBox.size()));
    }
    if (clipCase == ClipCase::SwitchedOff)
        painter.setClipping(false);
    painter.setPen(QPen(Qt::red, 1));
    // In device coordinates this runs from (10, 10) to (310, 210), well past the clip box, so the
    // clip matters to it.
    painter.drawLine(0, 0, 300, 200);
    painter.setPen(QPen(Qt::blue, 1));
    // The pen changes while the clip is active. This line starts at (10, 30) and must carry the
    // same clip as the red one.
    painter.drawLine(0, 20, 300, 20);
    // This brings back the black pen and removes the clip, so the blue pen has to be selected anew
    // for the last line. That line starts at (0, 250), which tells it from the blue one inside the
    // clip.
    painter.restore();
    painter.setPen(QPen(Qt::blue, 1));
    painter.drawLine(0, 250, 300, 250);
}

// Twice as wide as it is high, so that a turn or swapped sides show in the recorded target.
const QRect ImagePlace(50, 250, 20, 10);
const QRect GradientBox(200, 100, 100, 50);

QImage solidImage(QSize size, QColor color)
{
    // A format with an alpha channel, as some callers pass a translucent colour or clear part of
    // the image afterwards.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

// A missing converter fails the tests that need it, since convert() reports it like any other
// error; nothing is skipped.
class TestMetafile : public QObject
{
    Q_OBJECT

private slots:
    void emfRecords_data();
    void emfRecords();
    void emfReadByConverter();
    void wmfRecords_data();
    void wmfRecords();
    void wmfReadByLibwmf();
    void chartRendering_data();
    void chartRendering();
    void writesFileWhole();
    void reportsFailures_data();
    void reportsFailures();
    void declaresOnlyWhatItDoes_data();
    void declaresOnlyWhatItDoes();
    void recordsClipping_data();
    void recordsClipping();
    void clippingReachesConverter();
    void recordsImages_data();
    void recordsImages();
    void imagesReachConverter_data();
    void imagesReachConverter();
    void translucentColoursStayShapes_data();
    void translucentColoursStayShapes();
};

// Coordinates stay the same at both resolutions, while font heights and the physical size change.
// Running both shows that the two are not mixed up.
void TestMetafile::emfRecords_data()
{
    QTest::addColumn<int>("resolution");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("150 dpi") << 150;
}

void TestMetafile::emfRecords()
{
    QFETCH(int, resolution);
    const QByteArray file = paintToBytes(QStringLiteral("emf"), resolution, paintScene);
    QVERIFY(!file.isEmpty());
    EmfHeader header;
    const MetafileContents contents = walkEmf(file, &header);
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));

    QCOMPARE(header.bounds, QRect(QPoint(0, 0), SceneSize));
    QCOMPARE(header.device, SceneSize);
    // The frame is in hundredths of a millimetre: 720 pixels at 96 dpi are 720 * 2540 / 96 =
    // 19050. One unit of difference is allowed for rounding and for whether the last unit is
    // counted.
    const QSize frame(qRound(SceneSize.width() * 2540.0 / resolution),
                      qRound(SceneSize.height() * 2540.0 / resolution));
    QVERIFY(qAbs(header.frame.width() - frame.width()) <= 1 &&
            qAbs(header.frame.height() - frame.height()) <= 1);
    // Whole millimetres: at 150 dpi the scene is 121.92 by 71.12, so 122 by 71.
    QCOMPARE(header.millimetres, QSize(qRound(SceneSize.width() * 25.4 / resolution),
                                       qRound(SceneSize.height() * 25.4 / resolution)));
    // Type 1 is the EMF header record, which has to open the file.
    QCOMPARE(contents.recordTypes.first(), 1);
    QVERIFY(contents.recordTypes.contains(18)); // EMR_SETBKMODE

    const DrawnText* title = findText(contents, Title);
    QVERIFY2(title, "the title is not in any EXTTEXTOUTW record");
    QCOMPARE(title->origin, QPoint(20, 30));
    // A point is 1/72 inch, so 11 points are 14.67 pixels at 96 dpi, recorded as 15, and 22.92 at
    // 150 dpi, recorded as 23.
    QCOMPARE(title->height, qRound(11.0 * resolution / 72));
    QCOMPARE(title->weight, 700);
    QCOMPARE(title->color, qRgb(0, 0, 0));
    const DrawnText* axisTitle = findText(contents, AxisTitle);
    QVERIFY2(axisTitle, "the axis title is not in any EXTTEXTOUTW record");
    // Escapement is in tenths of a degree, counterclockwise. QPainter turns clockwise, so its -90
    // becomes 900.
    QCOMPARE(axisTitle->escapement, 900);

    const DrawnShape* line = findRedLine(contents, 2);
    QVERIFY2(line, "no polyline drawn with a red pen");
    // The comparison is exact: the scene uses whole pixels, and the translation must not shift
    // them.
    QCOMPARE(line->polygons.first(), deviceLinePoints());
    QCOMPARE(line->pen.width, 2);
    QCOMPARE(line->pen.style, 0);

    // Searched by fill, as the order and number of the other rectangles don't matter here. Style 0
    // is a solid brush.
    const auto filled =
        std::find_if(contents.rectangles.begin(), contents.rectangles.end(), [](const DrawnShape& shape) {
            return shape.brush.style == 0 && shape.brush.color == FilledColor;
        });
    QVERIFY2(filled != contents.rectangles.end(), "no rectangle filled with the box colour");
    // The recorded rectangle ends one past the last pixel. QRect gives (649, 329) as the bottom
    // right, so one is added to reach (650, 330).
    QCOMPARE(filled->polygons.first(),
             QPolygon({FilledBox.topLeft(), FilledBox.bottomRight() + QPoint(1, 1)}));
    QCOMPARE(filled->pen.style, 5); // no outline

    // The count also shows that no other part of the scene, such as the background or the box, was
    // turned into a polygon.
    QCOMPARE(contents.polygons.size(), 1); // the flattened circle
    QCOMPARE(contents.polygons.first().brush.color, qRgb(255, 255, 0));
    // The square from (632, 72) to (648, 88) lies four pixels inside the circle's bounds, which
    // leaves room for the rounding of the flattened points.
    QVERIFY(contents.polygons.first().polygons.first().boundingRect().contains(QRect(632, 72, 16, 16)));
}

void TestMetafile::emfReadByConverter()
{
    QTemporaryDir dir;
    const QString emf = dir.filePath(QStringLiteral("chart.emf"));
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    QVERIFY(writeFile(emf, paintToBytes(QStringLiteral("emf"), 96, paintScene)));
    const QString failure =
        convert(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), emf, QStringLiteral("-o"), svg});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    QStringList texts;
    bool lineFound = false;
    // atEnd() is also true after a parse error, so the loop ends on broken SVG and hasError()
    // below tells the two apart.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("text")) {
            // This moves the reader to the closing tag and raises an error if the element has
            // children, so the text must be plain characters.
            texts.append(reader.readElementText());
        } else if (reader.name() == QLatin1String("path") &&
                   reader.attributes()
                           .value(QLatin1String("stroke"))
                           .compare(QLatin1String("#FF0000"), Qt::CaseInsensitive) == 0) {
            // The scene's line is looked for among all the red paths, and an earlier match is
            // kept.
            lineFound =
                lineFound || samePoints(numberPairs(reader.attributes().value(QLatin1String("d")).toString()),
                                        deviceLinePoints(), 0.01);
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY2(texts.contains(Title), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(texts.contains(AxisTitle));
    QVERIFY2(lineFound, "the converted picture has no red path through the line's points");
}

void TestMetafile::wmfRecords_data()
{
    QTest::addColumn<int>("resolution");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("150 dpi") << 150;
}

void TestMetafile::wmfRecords()
{
    QFETCH(int, resolution);
    const QByteArray file = paintToBytes(QStringLiteral("wmf"), resolution, paintScene);
    QVERIFY(!file.isEmpty());
    WmfHeader header;
    const MetafileContents contents = walkWmf(file, &header);
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
    QCOMPARE(header.boundingBox, QRect(QPoint(0, 0), SceneSize));
    // The units per inch carry the physical size: the same 720 units are 7.5 inches at 96 and 4.8
    // inches at 150.
    QCOMPARE(header.unitsPerInch, resolution);

    const DrawnText* title = findText(contents, Title);
    QVERIFY2(title, "the title is not in any text record");
    // 204 is the Windows Russian character set, which tells a reader to take the text bytes as
    // windows-1251.
    QCOMPARE(title->charset, 204);
    QCOMPARE(title->height, qRound(11.0 * resolution / 72));
    QCOMPARE(title->origin, QPoint(20, 30));
    const DrawnText* axisTitle = findText(contents, QStringLiteral("Курс, ?"));
    QVERIFY2(axisTitle, "the axis title is not in any text record");
    QCOMPARE(axisTitle->escapement, 900);

    const DrawnShape* line = findRedLine(contents, 2);
    QVERIFY2(line, "no polyline drawn with a red pen");
    QCOMPARE(line->polygons.first(), deviceLinePoints());
    QCOMPARE(line->pen.width, 2);

    // No style in the search here; it is checked below, so a box with the wrong kind of brush
    // fails with its style shown and not as missing.
    const auto filled =
        std::find_if(contents.rectangles.begin(), contents.rectangles.end(),
                     [](const DrawnShape& shape) { return shape.brush.color == FilledColor; });
    QVERIFY2(filled != contents.rectangles.end(), "no rectangle filled with the box colour");
    QCOMPARE(filled->polygons.first(),
             QPolygon({FilledBox.topLeft(), FilledBox.bottomRight() + QPoint(1, 1)}));
    QCOMPARE(filled->brush.style, 0);
}

void TestMetafile::wmfReadByLibwmf()
{
    QTemporaryDir dir;
    const QString wmf = dir.filePath(QStringLiteral("chart.wmf"));
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    QVERIFY(writeFile(wmf, paintToBytes(QStringLiteral("wmf"), 96, paintScene)));
    const QString failure = convert(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svg, wmf});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    // libwmf copies the text bytes as they are (windows-1251), one element per placed character.
    static const QRegularExpression textElement(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    // Latin-1 maps each byte to one character and back, so the expression can run over the text
    // while the bytes stay as they were. Decoding waits until all of them are joined.
    QByteArray textBytes;
    for (const QRegularExpressionMatch& match : textElement.globalMatch(QString::fromLatin1(output)))
        textBytes += match.captured(1).trimmed().toLatin1();
    const QString text = QStringDecoder("windows-1251").decode(textBytes);
    // Trimming each element loses the spaces, so the title is compared without its own.
    QVERIFY2(text.contains(QString(Title).remove(QLatin1Char(' '))), qPrintable(text));

    // Excluding ">" keeps the match inside one tag, so the points and the red stroke belong to the
    // same polyline.
    static const QRegularExpression polyline(QStringLiteral("<polyline points=\"([^\"]*)\"[^>]*stroke:red"));
    bool lineFound = false;
    // The tolerance is a whole unit here, against 0.01 for the EMF converter.
    for (const QRegularExpressionMatch& match : polyline.globalMatch(QString::fromLatin1(output)))
        lineFound = lineFound || samePoints(numberPairs(match.captured(1)), deviceLinePoints(), 1.0);
    QVERIFY2(lineFound, "the converted picture has no red polyline through the line's points");
}

void TestMetafile::chartRendering_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("emf") << QStringLiteral("emf");
    QTest::newRow("wmf") << QStringLiteral("wmf");
}

// Runs a real chart through the generators, where QtCharts decides which painter calls are made.
// The test needs the title and dates to stay text and the series to stay one line.
void TestMetafile::chartRendering()
{
    QFETCH(QString, format);
    auto* chart = new QChart;
    chart->setTitle(Title);
    chart->legend()->hide();
    auto* series = new QLineSeries;
    series->setPen(QPen(Qt::red, 2));
    const QList<double> rates{91.2, 91.5, 90.8, 92.1, 92.4, 91.9, 92.7};
    // QDateTimeAxis reads x as milliseconds since the epoch; the days run from 1 to 7 February
    // 2024, at local midnight.
    for (int day = 0; day < rates.size(); ++day)
        series->append(double(QDateTime(QDate(2024, 2, 1 + day), QTime(0, 0)).toMSecsSinceEpoch()),
                       rates.at(day));
    chart->addSeries(series);
    auto* dates = new QDateTimeAxis;
    dates->setFormat(QStringLiteral("dd.MM.yyyy"));
    chart->addAxis(dates, Qt::AlignBottom);
    // The series and the axis both have to be in the chart before one can be attached to the
    // other.
    series->attachAxis(dates);
    auto* values = new QValueAxis;
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // The view takes over the chart, and the chart owns its series and axes, so all of them go
    // when the view leaves the scope, also when a check below fails.
    QChartView view(chart);
    view.resize(SceneSize);
    view.show();
    // The chart is rendered only once its window is shown and exposed, so that its layout is done
    // at the final size.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QByteArray file = paintToBytes(format, 96, [&view](QPainter& painter) { view.render(&painter); });
    QVERIFY(!file.isEmpty());
    EmfHeader emfHeader;
    WmfHeader wmfHeader;
    const MetafileContents contents =
        format == QLatin1String("emf") ? walkEmf(file, &emfHeader) : walkWmf(file, &wmfHeader);
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
    QVERIFY2(findText(contents, Title), "the chart's title was not recorded as text");
    QVERIFY2(findText(contents, QStringLiteral("01.02.2024")), "the date labels were not recorded as text");
    // At least seven points are asked for, so a series broken into segments is not found. The
    // check after it then rejects a line with extra points.
    const DrawnShape* line = findRedLine(contents, rates.size());
    QVERIFY2(line, "the red series was not recorded as one line");
    QCOMPARE(line->polygons.first().size(), rates.size());

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("chart.") + format);
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    QVERIFY(writeFile(picture, file));
    const QString failure = format == QLatin1String("emf")
                                ? convert(QStringLiteral("emf2svg-conv"),
                                          {QStringLiteral("-i"), picture, QStringLiteral("-o"), svg})
                                : convert(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svg, picture});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The picture must replace an existing file only when the painter ends, so that a half-painted one
// never takes its place.
void TestMetafile::writesFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.emf"));
    QVERIFY(writeFile(path, "old picture"));
    EmfGenerator generator;
    generator.setSize(SceneSize);
    generator.setFileName(path);
    QPainter painter(&generator);
    paintScene(painter);
    // Until the painter ends, the old file stays as it was.
    QCOMPARE(readAll(path), QByteArray("old picture"));
    QVERIFY(painter.end());
    QVERIFY(generator.errorString().isEmpty());
    // The bytes must be equal although no resolution was set on this generator, so its default has
    // to be 96 dpi and the output must not depend on when it is made.
    QCOMPARE(readAll(path), paintToBytes(QStringLiteral("emf"), 96, paintScene));
}

void TestMetafile::reportsFailures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("setup");
    // Two formats with four setups each make eight rows. The setup names are compared as strings
    // in reportsFailures(), so a new one needs its branch there.
    for (const QString& format : {QStringLiteral("emf"), QStringLiteral("wmf")}) {
        for (const QString& setup : {QStringLiteral("missing folder"), QStringLiteral("read-only device"),
                                     QStringLiteral("no output"), QStringLiteral("no size")})
            QTest::newRow(qPrintable(format + QLatin1Char(' ') + setup)) << format << setup;
    }
}

void TestMetafile::reportsFailures()
{
    QFETCH(QString, format);
    QFETCH(QString, setup);
    QTemporaryDir dir;
    QBuffer readOnly;
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    const std::unique_ptr<MetafileGenerator> generator = makeGenerator(format);
    generator->setSize(setup == QLatin1String("no size") ? QSize() : SceneSize);
    // The "no output" row matches neither branch and leaves the generator without a file name or
    // device.
    if (setup == QLatin1String("missing folder") || setup == QLatin1String("no size"))
        generator->setFileName(dir.filePath(QStringLiteral("missing/chart.") + format));
    else if (setup == QLatin1String("read-only device"))
        generator->setOutputDevice(&readOnly);

    // This has to be announced before begin(). QtTest also fails the test when the message does
    // not come, so it checks that begin() itself returned false.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QPainter painter;
    QVERIFY(!painter.begin(generator.get()));
    QVERIFY(!generator->errorString().isEmpty());
    // The failed attempt must not create the folder on the way.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

void TestMetafile::declaresOnlyWhatItDoes_data()
{
    // The flags travel as int and are cast back in the test.
    QTest::addColumn<int>("feature");
    QTest::addColumn<bool>("declared");
    // Done by the engine itself.
    QTest::newRow("transforms") << int(QPaintEngine::PrimitiveTransform) << true;
    QTest::newRow("pixmap transforms") << int(QPaintEngine::PixmapTransform) << true;
    QTest::newRow("paths") << int(QPaintEngine::PainterPaths) << true;
    QTest::newRow("alpha") << int(QPaintEngine::AlphaBlend) << true;
    // Left to QPainter, which hands them over as images.
    QTest::newRow("linear gradients") << int(QPaintEngine::LinearGradientFill) << false;
    QTest::newRow("radial gradients") << int(QPaintEngine::RadialGradientFill) << false;
    QTest::newRow("conical gradients") << int(QPaintEngine::ConicalGradientFill) << false;
    QTest::newRow("pattern brushes") << int(QPaintEngine::PatternBrush) << false;
    QTest::newRow("brushes in pens") << int(QPaintEngine::BrushStroke) << false;
    QTest::newRow("opacity") << int(QPaintEngine::ConstantOpacity) << false;
    QTest::newRow("perspective") << int(QPaintEngine::PerspectiveTransform) << false;
    QTest::newRow("composition") << int(QPaintEngine::PorterDuff) << false;
    QTest::newRow("blend modes") << int(QPaintEngine::BlendModes) << false;
    QTest::newRow("raster operations") << int(QPaintEngine::RasterOpModes) << false;
}

void TestMetafile::declaresOnlyWhatItDoes()
{
    QFETCH(int, feature);
    QFETCH(bool, declared);
    for (const QString& format : {QStringLiteral("emf"), QStringLiteral("wmf")}) {
        const std::unique_ptr<MetafileGenerator> generator = makeGenerator(format);
        // Asked without a painter having begun, since the answer must be fixed from the start:
        // QPainter relies on it to choose what it emulates.
        QCOMPARE(generator->paintEngine()->hasFeature(QPaintEngine::PaintEngineFeatures(feature)), declared);
    }
}

void TestMetafile::recordsClipping_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<ClipCase>("clipCase");
    for (const QString& format : {QStringLiteral("emf"), QStringLiteral("wmf")}) {
        QTest::newRow(qPrintable(format + QLatin1String(" rectangle"))) << format << ClipCase::Rectangle;
        QTest::newRow(qPrintable(format + QLatin1String(" ellipse"))) << format << ClipCase::Ellipse;
        QTest::newRow(qPrintable(format + QLatin1String(" switched off"))) << format << ClipCase::SwitchedOff;
    }
}

void TestMetafile::recordsClipping()
{
    QFETCH(QString, format);
    QFETCH(ClipCase, clipCase);
    const QByteArray file =
        paintToBytes(format, 96, [clipCase](QPainter& painter) { paintClipped(painter, clipCase); });
    // The walker also fails on an object deleted while a saved state still selects it.
    const MetafileContents contents = walk(format, file);
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));

    // The start points are in device coordinates: the translation moves the red line's (0, 0) to
    // (10, 10) and the blue line's (0, 20) to (10, 30).
    const DrawnShape* before = findLine(contents, qRgb(0, 0, 0), QPoint(0, 0));
    const DrawnShape* crossing = findLine(contents, qRgb(255, 0, 0), ClipBox.topLeft());
    const DrawnShape* inside = findLine(contents, qRgb(0, 0, 255), ClipBox.topLeft() + QPoint(0, 20));
    QVERIFY(before && crossing && inside);
    // An unset clip stands for no clipping.
    QVERIFY(!before->clip);
    switch (clipCase) {
    case ClipCase::Rectangle:
        QCOMPARE(crossing->clip, QRegion(ClipBox));
        break;
    case ClipCase::Ellipse: {
        QVERIFY(crossing->clip);
        const QRegion& clip = *crossing->clip;
        // The ellipse is held as a region of several rectangles. Its bounds may be a pixel off the
        // box, the centre must be inside, and points two pixels in from two opposite corners must
        // be outside.
        QVERIFY2(clip.rectCount() > 1, "the ellipse was clipped as its bounding rectangle");
        QVERIFY(ClipBox.adjusted(-1, -1, 1, 1).contains(clip.boundingRect()));
        QVERIFY(clip.contains(ClipBox.center()));
        QVERIFY(!clip.contains(ClipBox.topLeft() + QPoint(2, 2)));
        QVERIFY(!clip.contains(ClipBox.bottomRight() - QPoint(2, 2)));
        break;
    }
    case ClipCase::SwitchedOff:
        QVERIFY(!crossing->clip);
        break;
    }
    // Selecting another pen must neither lose nor change the clip, in any of the cases.
    QCOMPARE(inside->clip, crossing->clip);

    // After the painter's restore the clip is gone, and the pen chosen again is in use although
    // the metafile's own restore brought back the pen selected before the clip.
    const DrawnShape* after = findLine(contents, qRgb(0, 0, 255), QPoint(0, 250));
    QVERIFY2(after, "the last line was not drawn with the blue pen");
    QVERIFY(!after->clip);

    QTemporaryDir dir;
    const QString failure = convertToSvg(format, file, dir);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestMetafile::clippingReachesConverter()
{
    // libwmf's SVG output has no clipping; emf2svg turns clip rectangles into clip paths.
    QTemporaryDir dir;
    const QByteArray file = paintToBytes(
        QStringLiteral("emf"), 96, [](QPainter& painter) { paintClipped(painter, ClipCase::Rectangle); });
    const QString failure = convertToSvg(QStringLiteral("emf"), file, dir);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QFile svg(dir.filePath(QStringLiteral("picture.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&svg);
    QMap<QString, QString> clipPaths; // id: outline
    // Set when a clipPath element opens and used up by the next path, which is taken as that
    // clip's outline. Paths met while it is empty are drawn lines.
    QString clipId;
    QMap<QString, QString> lineClips; // stroke colour and first point: clip reference
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("clipPath")) {
            clipId = attributes.value(QLatin1String("id")).toString();
        } else if (reader.name() == QLatin1String("path")) {
            const QString outline = attributes.value(QLatin1String("d")).toString();
            if (!clipId.isEmpty()) {
                clipPaths.insert(clipId, outline);
                clipId.clear();
                continue;
            }
            const QList<QPointF> points = numberPairs(outline);
            if (points.isEmpty())
                continue;
            // The key joins the colour in capitals and the y of the first point, so the red line
            // from (10, 10) is "#FF0000 10". A path without a clip is stored with an empty
            // reference, and a later path with the same key replaces the earlier one.
            lineClips.insert(attributes.value(QLatin1String("stroke")).toString().toUpper() +
                                 QLatin1Char(' ') + QString::number(points.first().y()),
                             attributes.value(QLatin1String("clip-path")).toString());
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    const QString crossing = lineClips.value(QStringLiteral("#FF0000 10"));
    QVERIFY2(crossing.startsWith(QLatin1String("url(#")), qPrintable(crossing));
    // The reference has the form url(#id): five characters are cut off in front and the closing
    // bracket at the end.
    const QString id = crossing.mid(5).chopped(1);
    QVERIFY2(clipPaths.contains(id), qPrintable(id));
    QPolygonF outline;
    for (const QPointF& point : numberPairs(clipPaths.value(id)))
        outline.append(point);
    // Only the bounds are compared, so the converter may start the outline at any corner or repeat
    // the first point.
    QCOMPARE(outline.boundingRect(), QRectF(ClipBox));
    // Checked first, because value() gives the same empty string for a line that is missing as for
    // one without a clip.
    QVERIFY2(lineClips.contains(QStringLiteral("#0000FF 250")), "the last line is missing");
    QCOMPARE(lineClips.value(QStringLiteral("#0000FF 250")), QString());
}

void TestMetafile::recordsImages_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("drawing");
    // The drawing names are matched in two chains in recordsImages(), one that paints and one that
    // checks. Each ends in a plain else, so a new name has to be added to both.
    for (const QString& format : {QStringLiteral("emf"), QStringLiteral("wmf")}) {
        for (const char* drawing : {"pixmap", "scaled pixmap", "turned pixmap", "half transparent image",
                                    "faint image", "gradient rectangle"})
            QTest::newRow(qPrintable(format + QLatin1Char(' ') + QLatin1String(drawing)))
                << format << QString::fromLatin1(drawing);
    }
}

void TestMetafile::recordsImages()
{
    QFETCH(QString, format);
    QFETCH(QString, drawing);
    const QColor green(0, 128, 0);
    const QByteArray file = paintToBytes(format, 96, [&](QPainter& painter) {
        const QPixmap pixmap = QPixmap::fromImage(solidImage(ImagePlace.size(), green));
        if (drawing == QLatin1String("pixmap")) {
            painter.drawPixmap(ImagePlace.topLeft(), pixmap);
        } else if (drawing == QLatin1String("scaled pixmap")) {
            // The position is halved to (25, 125) so that the doubled scale brings it back to
            // ImagePlace's corner, now with 40 by 20 pixels.
            painter.scale(2, 2);
            painter.drawPixmap(ImagePlace.topLeft() / 2, pixmap);
        } else if (drawing == QLatin1String("turned pixmap")) {
            // A clockwise quarter turn about (50, 250) swings the 20 by 10 pixmap to the left of
            // that point, over x 40 to 50 and y 250 to 270.
            painter.translate(ImagePlace.topLeft());
            painter.rotate(90);
            painter.drawPixmap(0, 0, pixmap);
        } else if (drawing == QLatin1String("faint image")) {
            painter.drawImage(ImagePlace.topLeft(), solidImage(ImagePlace.size(), QColor(0, 0, 255, 192)));
        } else if (drawing == QLatin1String("half transparent image")) {
            QImage image = solidImage(ImagePlace.size(), green);
            QPainter clearing(&image);
            // With the default mode, painting a transparent colour would change nothing; Source
            // replaces the pixels and so clears the right half.
            clearing.setCompositionMode(QPainter::CompositionMode_Source);
            clearing.fillRect(QRect(10, 0, 10, 10), Qt::transparent);
            // The painter must let go of the image before it is drawn elsewhere.
            clearing.end();
            painter.drawImage(ImagePlace.topLeft(), image);
        } else {
            QLinearGradient gradient(GradientBox.topLeft(), GradientBox.topRight());
            gradient.setColorAt(0, Qt::red);
            gradient.setColorAt(1, Qt::blue);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawRect(GradientBox);
        }
    });
    const MetafileContents contents = walk(format, file);
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
    // Exactly one, so a drawing split into strips or tiles fails as well.
    QCOMPARE(contents.bitmaps.size(), 1);
    const DrawnBitmap& bitmap = contents.bitmaps.first();
    QCOMPARE(bitmap.rasterOperation, 0x00CC0020u); // SRCCOPY
    const QImage& image = bitmap.image;
    // Takes a place as a fraction of the width and height, so the checks hold for whatever pixel
    // size the bitmap has. The minimum keeps a fraction of 1 on the last pixel.
    const auto colourAt = [&image](double x, double y) {
        return image.pixel(qMin(image.width() - 1, int(x * image.width())),
                           qMin(image.height() - 1, int(y * image.height())));
    };

    if (drawing == QLatin1String("gradient rectangle")) {
        QVERIFY2(contents.rectangles.isEmpty() && contents.polygons.isEmpty(),
                 "the gradient was painted in one colour");
        QCOMPARE(bitmap.target, GradientBox);
        const QRgb left = colourAt(0, 0.5);
        const QRgb right = colourAt(0.99, 0.5);
        // The limits are loose because the sampled pixels lie near the ends of the gradient, not
        // exactly on them.
        QVERIFY2(qRed(left) > 200 && qBlue(left) < 60, qPrintable(QColor(left).name()));
        QVERIFY2(qBlue(right) > 200 && qRed(right) < 60, qPrintable(QColor(right).name()));
        QVERIFY(!bitmap.clip);
        return;
    }
    if (drawing == QLatin1String("faint image")) {
        // Mostly opaque, so shown whole, in its colour blended onto white.
        QCOMPARE(bitmap.target, ImagePlace);
        QVERIFY(!bitmap.clip);
        const QRgb colour = colourAt(0.5, 0.5);
        // Alpha 192 leaves 255 - 192 = 63 of the white in red and green, while blue is 255 in both
        // colours. One step of rounding is allowed.
        QVERIFY2(qAbs(qRed(colour) - 63) <= 1 && qAbs(qGreen(colour) - 63) <= 1 && qBlue(colour) == 255,
                 qPrintable(QColor(colour).name()));
        return;
    }
    // At a tenth of the width this lies in the left half, which is opaque in the half transparent
    // image too.
    QCOMPARE(colourAt(0.1, 0.5), green.rgb());
    if (drawing == QLatin1String("pixmap")) {
        QCOMPARE(bitmap.target, ImagePlace);
        QCOMPARE(image.size(), ImagePlace.size());
        QCOMPARE(colourAt(0.9, 0.9), green.rgb());
        QVERIFY(!bitmap.clip);
    } else if (drawing == QLatin1String("scaled pixmap")) {
        // The bitmap keeps its own pixels and is stretched over its place.
        QCOMPARE(bitmap.target, QRect(ImagePlace.topLeft(), ImagePlace.size() * 2));
        QCOMPARE(image.size(), ImagePlace.size());
    } else if (drawing == QLatin1String("turned pixmap")) {
        // The turned place worked out from ImagePlace: left 50 - 10 = 40, top 250, width and
        // height swapped to 10 by 20.
        QCOMPARE(bitmap.target, QRect(ImagePlace.left() - ImagePlace.height(), ImagePlace.top(),
                                      ImagePlace.height(), ImagePlace.width()));
        QCOMPARE(colourAt(0.9, 0.9), green.rgb());
    } else {
        // Shown where it is opaque only: the transparent half is clipped away.
        QCOMPARE(bitmap.target, ImagePlace);
        QCOMPARE(bitmap.clip, QRegion(QRect(ImagePlace.topLeft(), QSize(10, 10))));
    }
}

void TestMetafile::imagesReachConverter_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("emf") << QStringLiteral("emf");
    QTest::newRow("wmf") << QStringLiteral("wmf");
}

void TestMetafile::imagesReachConverter()
{
    QFETCH(QString, format);
    const QByteArray file = paintToBytes(format, 96, [](QPainter& painter) {
        // A background, as a chart has: libwmf sizes a picture by what is drawn in it.
        painter.fillRect(QRect(QPoint(0, 0), SceneSize), Qt::white);
        QLinearGradient gradient(GradientBox.topLeft(), GradientBox.topRight());
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(1, Qt::blue);
        painter.fillRect(GradientBox, gradient);
    });
    QTemporaryDir dir;
    const QString failure = convertToSvg(format, file, dir);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QFile svg(dir.filePath(QStringLiteral("picture.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&svg);
    reader.setNamespaceProcessing(false); // libwmf leaves the xlink prefix undeclared
    QImage rendered;
    QRectF place;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("image"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // An absent attribute reads as 0, which the check of the place below would then report.
        place = QRectF(attributes.value(QLatin1String("x")).toDouble(),
                       attributes.value(QLatin1String("y")).toDouble(),
                       attributes.value(QLatin1String("width")).toDouble(),
                       attributes.value(QLatin1String("height")).toDouble());
        const QString reference = attributes.value(QLatin1String("xlink:href")).toString();
        static const QString inlinePng = QStringLiteral("data:image/png;base64,");
        // Only an embedded PNG is loaded. Any other reference leaves the image null, which is
        // reported after the loop. With several images the last one counts.
        if (reference.startsWith(inlinePng))
            rendered.loadFromData(QByteArray::fromBase64(reference.mid(inlinePng.size()).toLatin1()), "PNG");
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY2(!rendered.isNull(), "the converted picture has no readable image");
    // The converters may scale and round the place, so up to one and a half units of difference
    // pass.
    QVERIFY2(qAbs(place.x() - GradientBox.x()) <= 1.5 && qAbs(place.y() - GradientBox.y()) <= 1.5 &&
                 qAbs(place.width() - GradientBox.width()) <= 1.5,
             qPrintable(QStringLiteral("image placed at %1,%2 %3x%4")
                            .arg(place.x())
                            .arg(place.y())
                            .arg(place.width())
                            .arg(place.height())));
    // The first and last columns at half height, where the red and blue ends of the gradient must
    // be; swapped or mirrored colours fail here.
    const QRgb left = rendered.pixel(0, rendered.height() / 2);
    const QRgb right = rendered.pixel(rendered.width() - 1, rendered.height() / 2);
    QVERIFY2(qRed(left) > 200 && qBlue(left) < 60, qPrintable(QColor(left).name()));
    QVERIFY2(qBlue(right) > 200 && qRed(right) < 60, qPrintable(QColor(right).name()));
}

void TestMetafile::translucentColoursStayShapes_data()
{
    // Reuses the two format rows; this call also adds the column, so none may be added before it.
    imagesReachConverter_data();
}

void TestMetafile::translucentColoursStayShapes()
{
    // A chart draws its plot area with an invisible pen: that must stay a rectangle, not
    // become a bitmap of the whole area.
    QFETCH(QString, format);
    const QByteArray file = paintToBytes(format, 96, [](QPainter& painter) {
        painter.setPen(Qt::transparent);
        painter.setBrush(QColor(0, 0, 255, 128));
        painter.drawRect(GradientBox);
    });
    const MetafileContents contents = walk(format, file);
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
    QVERIFY(contents.bitmaps.isEmpty());
    QCOMPARE(contents.rectangles.size(), 1);
    QCOMPARE(contents.rectangles.first().pen.style, 5); // no outline
    // Half-transparent blue blended onto white: alpha 128 leaves 255 - 128 = 127 of red and green,
    // and blue stays at 255.
    QCOMPARE(contents.rectangles.first().brush.color, qRgb(127, 127, 255));
}

// The chart view is a widget, and fonts and pixmaps need a GUI application, so the main function
// has to create a full QApplication.
QTEST_MAIN(TestMetafile)
#include "tst_metafile.moc"
