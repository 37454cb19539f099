/*
 * Drives the chart window, its save dialog and its print dialogs through the same clicks and keys
 * a user gives, then reads back the points, titles, accessible texts, files, clipboard and printed
 * pages. init() builds a rates fixture, a save dialog and the window anew for each test, and many
 * tests then call makeChart(), which stores rates with gaps and draws a known chart of three
 * points. A click that opens a modal dialog does not return until that dialog closes, so the
 * handler is registered with whenModal beforehand, and handlers nest in the order the dialogs
 * open. The check functions for pictures return an empty string for success and a description of
 * the fault otherwise. Exported pictures also go through command line converters and readers,
 * which have to be installed for those tests to pass.
 */
#include "ArchiveFixture.h"
#include "FileBytes.h"
#include "KeyboardWalk.h"
#include "MetafileWalkers.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesFixture.h"
#include "catalogue/Catalogue.h"
#include "chart/ChartPicture.h"
#include "chart/DiagForm.h"
#include "chart/DiagSaveForm.h"
#include "chart/RateChartView.h"
#include "rates/ServicePaths.h"
#include "system/clock/Clock.h"
#include "widgets/DateEdit.h"
#include "widgets/SaveDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImageReader>
#include <QJsonArray>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <cmath>

namespace {

// Both rows are looked up during static initialisation, before main() has made an application
// object, so indexOfValutaId must work without one.
const int usd = indexOfValutaId(840).row();
const int eur = indexOfValutaId(978).row();
// init() gives the window this caption, and the chart's title is expected to begin with it: Title
// is the caption, a slash, the reference currency and the period.
const QString Caption = QStringLiteral("Диаграмма \"Доллар США\"");
const QString Title =
    QStringLiteral("Диаграмма \"Доллар США\"/\"Евро\" за период с 01.03.2024 по 05.03.2024");

QDate march(int day)
{
    return QDate(2024, 3, day);
}

using ModalAnswers::whenModal;

// Runs a program of the system; its standard output, or a null string when it failed.
QString run(const QString& program, const QStringList& arguments, QString* failure)
{
    // The program is searched for in PATH, and a missing one counts as a failure, not as a reason
    // to skip the test.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *failure = program + QStringLiteral(" is not installed (tools/packages.sh installs it)");
        // Callers test failure and not the result, because a successful rsvg-convert that writes
        // to a file with -o leaves the standard output empty too. The string is written on failure
        // alone, so it must be empty before the call.
        return {};
    }
    QProcess process;
    process.start(path, arguments);
    // waitForFinished() is also false when the program could not start or ran longer than a
    // minute. The exit code means something only after a normal exit, hence the order of the
    // conditions. A program still running is killed when process goes out of scope.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *failure =
            program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    // The output must be UTF-8, since it is compared with Cyrillic titles.
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Chooses printing to a PDF file in the print dialog, types the file's name and presses "Print".
void printToPdf(QPrintDialog* dialog, const QString& pdf)
{
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // The widgets are found by the object names inside Qt's own print dialog, which are not a
    // public interface. When one is absent the dialog is rejected, so the modal loop ends and the
    // test fails on the missing output instead of hanging.
    if (!printers || !fileName || !buttons) {
        dialog->reject();
        return;
    }
    printers->setCurrentIndex(printers->count() - 1); // printing to a PDF file comes last
    // Selecting first makes the typed path replace the name the dialog proposes instead of being
    // added to it.
    fileName->selectAll();
    QTest::keyClicks(fileName, pdf);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Finds the first pure red polyline whose first polygon has exactly this many vertices, or gives
// nullptr. The pointer leads into contents, so it must not outlive it.
const DrawnShape* redLine(const MetafileContents& contents, qsizetype points)
{
    for (const DrawnShape& line : contents.polylines)
        if (line.pen.color == qRgb(255, 0, 0) && line.polygons.first().size() == points)
            return &line;
    return nullptr;
}

// Compares whole strings, so a title drawn in several pieces does not count as found.
bool hasText(const MetafileContents& contents, const QString& text)
{
    return std::any_of(contents.texts.cbegin(), contents.texts.cend(),
                       [&text](const DrawnText& drawn) { return drawn.text == text; });
}

// The texts a reader must find in every picture of the test chart: its title and the labels at
// both ends of its axes.
QStringList chartTexts()
{
    // The rates run from 91/101 = 0.9010 to 95/105 = 0.9048, which the axis labels 0,900 and 0,905
    // enclose. The decimal comma is that of the Russian locale set in initTestCase().
    return {Title, QStringLiteral("01.03.2024"), QStringLiteral("05.03.2024"), QStringLiteral("0,900"),
            QStringLiteral("0,905")};
}

// Returns an empty string when all the texts are there, otherwise a message naming the first one
// absent. simplified() turns line breaks into single spaces, so a title that pdftotext wraps onto
// two lines is still found.
QString missingText(const QString& text)
{
    const QString flat = text.simplified();
    for (const QString& expected : chartTexts())
        if (!flat.contains(expected))
            return QStringLiteral("no «%1» in: %2").arg(expected, flat);
    return {};
}

// Gives the path of the written file, or an empty string when it could not be opened or took fewer
// bytes. The file is flushed and closed on return, so another program can read all of it.
QString writeTemporary(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The vertices of the red line in an SVG document, its segments joined where one ends and the
// next begins; every separate stretch of line gives one entry.
QList<int> redLineVertices(const QByteArray& svg)
{
    // redGroups works as a stack with one entry for each open g element, true when that element's
    // own stroke is red. A polyline is judged by the innermost group around it, so a red stroke
    // set on an outer group is not inherited here.
    QList<QList<QPointF>> stretches;
    QList<bool> redGroups;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("g"))
            redGroups.append(xml.attributes()
                                 .value(QLatin1String("stroke"))
                                 .compare(QLatin1String("#ff0000"), Qt::CaseInsensitive) == 0);
        else if (xml.isEndElement() && xml.name() == QLatin1String("g") && !redGroups.isEmpty())
            redGroups.removeLast();
        if (!xml.isStartElement() || xml.name() != QLatin1String("polyline") || redGroups.isEmpty() ||
            !redGroups.last())
            continue;
        QList<QPointF> points;
        const QString list = xml.attributes().value(QLatin1String("points")).toString();
        // A polyline lists its vertices as "x,y" pairs parted by spaces; a piece that does not
        // split into two numbers is passed over.
        for (const QString& pair : list.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(u',');
            if (xy.size() == 2)
                points.append(QPointF(xy.at(0).toDouble(), xy.at(1).toDouble()));
        }
        // The shared vertex is counted once: segments (0,0) (5,2) and (5,2) (9,4) join into one
        // stretch of three vertices, since mid(1) drops the repeated (5,2). A segment that starts
        // elsewhere opens a new stretch, which is how a gap in the line shows.
        if (!stretches.isEmpty() && !points.isEmpty() && stretches.last().last() == points.first())
            stretches.last().append(points.mid(1));
        else
            stretches.append(points);
    }
    // No stretch can have -1 vertices, so a malformed document cannot pass for the expected list
    // {3}.
    if (xml.hasError())
        return {-1};
    QList<int> result;
    for (const QList<QPointF>& stretch : stretches)
        result.append(int(stretch.size()));
    return result;
}

// Reads a PNG picture back; what is wrong with it, or an empty string.
QString checkPng(const QByteArray& bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A buffer has no file name to go by, so the format is recognised from the bytes themselves.
    // QImageReader opens the buffer itself.
    if (reader.format() != "png")
        return QStringLiteral("not a PNG picture");
    const QImage image = reader.read();
    // Bytes that cannot be decoded give a null image of size 0×0, which this comparison catches as
    // well.
    if (image.size() != size)
        return QStringLiteral("a PNG picture of the wrong size");
    // One pixel of exactly pure red is enough. Antialiased edges blend with the background, so the
    // test does not ask for more of the line's colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 0, 0))
                return {};
    return QStringLiteral("no red line in the PNG picture");
}

// Has librsvg draw the SVG document and lay it out as PDF, and poppler read that back: the title
// and the labels must be text, the picture of the chart's size, the red line one stretch through
// the three points.
QString checkSvg(const QByteArray& bytes, QSize size)
{
    // The directory and the three files in it are deleted on return, so everything needed from
    // them is read within this function.
    QTemporaryDir dir;
    const QString svg = writeTemporary(dir, QStringLiteral("chart.svg"), bytes);
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    QString failure;
    run(QStringLiteral("rsvg-convert"),
        {QStringLiteral("-f"), QStringLiteral("png"), QStringLiteral("-o"), png, svg}, &failure);
    if (!failure.isEmpty())
        return failure;
    // The generator gives the size in millimetres; librsvg may round it up by a pixel.
    const QImage drawn(png);
    // A PNG that is absent or unreadable loads as a null image, whose 0×0 size is reported here
    // too.
    if (std::abs(drawn.width() - size.width()) > 1 || std::abs(drawn.height() - size.height()) > 1)
        return QStringLiteral("librsvg drew %1×%2").arg(drawn.width()).arg(drawn.height());
    // The detour through PDF proves that the title and labels are text: pdftotext would find
    // nothing in letters drawn as outlines.
    run(QStringLiteral("rsvg-convert"),
        {QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("-o"), pdf, svg}, &failure);
    // pdftotext runs only after a successful conversion, so the first failure is the one reported.
    const QString text = failure.isEmpty()
                             ? run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &failure)
                             : QString();
    if (!failure.isEmpty())
        return failure;
    if (const QString missing = missingText(text); !missing.isEmpty())
        return missing;
    // The vertices are counted in the SVG source, because a rendered picture cannot show whether
    // the line is one stretch or several that touch.
    const QList<int> stretches = redLineVertices(bytes);
    // A line broken at the middle point but not joined again would give two entries, reported as
    // "2,2".
    if (stretches != QList<int>{3}) {
        QStringList counts;
        for (int count : stretches)
            counts << QString::number(count);
        return QStringLiteral("red line stretches of %1 points, not one of 3").arg(counts.join(u','));
    }
    return {};
}

// Has poppler read the PDF document: one landscape page, the chart's title as the document's
// title, the title and the labels as text.
QString checkPdf(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString pdf = writeTemporary(dir, QStringLiteral("chart.pdf"), bytes);
    QString failure;
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &failure);
    if (!failure.isEmpty())
        return failure;
    // The line break in the pattern keeps page counts such as 10 or 12 from matching "1". The
    // title is escaped because its dots would otherwise match any character. On a mismatch the
    // whole pdfinfo output serves as the message.
    if (!info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))) ||
        !info.contains(QRegularExpression(QStringLiteral("Title:\\s+") + QRegularExpression::escape(Title))))
        return info;
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    // Width comes first in pdfinfo's page size, so 842 x 595 passes as landscape and 595 x 842
    // does not.
    if (!size.hasMatch() || size.captured(1).toDouble() <= size.captured(2).toDouble())
        return QStringLiteral("not a landscape page: ") + info;
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &failure);
    return failure.isEmpty() ? missingText(text) : failure;
}

// Sends the bytes to the check for their format and passes on its answer, empty for success. A PDF
// is judged by its page, so the chart's size is not used for it. A format without a check gets an
// error text, so a new data row cannot pass unexamined.
QString checkPicture(PictureFormat format, const QByteArray& bytes, QSize size)
{
    switch (format) {
    case PictureFormat::Png:
        return checkPng(bytes, size);
    case PictureFormat::Svg:
        return checkSvg(bytes, size);
    case PictureFormat::Pdf:
        return checkPdf(bytes);
    default:
        return QStringLiteral("not a format of this check");
    }
}

// The pixel tests compare with this colour exactly, so it has to match the one the view paints its
// marker with.
const QColor MarkerColour(0, 0, 160);
const QString NoPointDescription = QStringLiteral("Клавиши «влево» и «вправо» выбирают точку диаграммы");
// What screen readers are told of the test chart while no point is marked.
const QString TestChartDescription =
    QStringLiteral("Точек: 3; первая 01.03.2024: 0,9010; последняя 05.03.2024: 0,9048; наименьший курс "
                   "01.03.2024: 0,9010; наибольший 05.03.2024: 0,9048. ") +
    NoPointDescription;

// The charted value of a day of the test chart: dollar 90 + day over euro 100 + day.
double value(int day)
{
    // makeChart() stores rates by the same rule. Rounded to four places, the 1st gives 91/101 =
    // 0,9010, the 2nd 92/102 = 0,9020 and the 5th 95/105 = 0,9048, the figures in the expected
    // texts.
    return (90.0 + day) / (100.0 + day);
}

// The service's quotations of the dollar on these days.
QJsonObject dollarQuotes(const QList<QDate>& days)
{
    // The object is keyed by day, then by the currency's code R01235, and the rate is a string
    // with a decimal comma. It equals the 90.0 that the preset test puts in the archive. An empty
    // list gives an empty object, used for a service that has nothing to add.
    QJsonObject rates;
    for (const QDate& day : days)
        rates.insert(RatesFixture::day(day),
                     QJsonObject{{QStringLiteral("R01235"),
                                  QJsonArray{QStringLiteral("1"), QStringLiteral("90,0000")}}});
    return rates;
}

// The chart's line and its axes, as the chart holds them.
QLineSeries* line(RateChartView* view)
{
    // The line must stay the first series of the chart: a series added before it would be returned
    // in its place, or give nullptr if of another type. The list must not be empty, so this is
    // called once a chart has been drawn.
    return qobject_cast<QLineSeries*>(view->chart()->series().constFirst());
}

QValueAxis* rateAxis(RateChartView* view)
{
    return qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).constFirst());
}

QDateTimeAxis* dateAxis(RateChartView* view)
{
    return qobject_cast<QDateTimeAxis*>(view->chart()->axes(Qt::Horizontal).constFirst());
}

// The radio buttons of a group of the save dialog, in the order they stand.
QList<QRadioButton*> radios(const TfmDiagSave& dialog, const char* group)
{
    // The tests index this list by the number of a PictureFormat, so the buttons in rgFormat must
    // stand in the order of that enumeration. In rgSaveTo the last button is the one that saves to
    // a file.
    return namedChild<QGroupBox>(dialog, group)->findChildren<QRadioButton*>();
}

// Where a point of the chart is in its viewport.
QPoint onScreen(RateChartView* view, QDate date, double value)
{
    // Dates sit on the axis as milliseconds since the epoch at local midnight. The position then
    // passes from the series' values to the chart item, from there to the scene, and from the
    // scene to the viewport, where mouse events are sent.
    const QPointF inChart = view->chart()->mapToPosition(
        QPointF(double(date.startOfDay().toMSecsSinceEpoch()), value), line(view));
    return view->mapFromScene(view->chart()->mapToScene(inChart));
}

// Asks for the description a screen reader would get. A widget without an accessible interface
// gives a null string, which fails the comparisons with the expected texts.
QString describedAs(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Description) : QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each one. A slot ending in _data supplies rows for the test of the same name, and every row gets
// its own init() and cleanup(), so no chart carries over between rows.
class TestDiagForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void referenceListOnActivation();
    void referenceListWithoutActivation();
    void chartJoinsDaysWithBothRates();
    void noDataWarning();
    void periodMessages_data();
    void periodMessages();
    void saveFollowsFileDialogFilter();
    void replacingACompletedNameIsAsked();
    void failedRequestIsShownAndWindowGoesOn();
    void metafileReadByOtherPrograms_data();
    void metafileReadByOtherPrograms();
    void clipboardGetsChosenFormat_data();
    void clipboardGetsChosenFormat();
    void printsOnePageLandscape();
    void printCancelledOrFailed();
    void enterPressesFocusedButton();
    void picturesForOtherDesktops_data();
    void picturesForOtherDesktops();
    void clipboardGetsOtherDesktopsFormats_data();
    void clipboardGetsOtherDesktopsFormats();
    void pointerShowsNearestPoint_data();
    void pointerShowsNearestPoint();
    void keysMovePointByPoint();
    void summaryFollowsPeriodAndReference();
    void markerLeftOutOfPictures();
    void presetsFillPeriodAndDraw_data();
    void presetsFillPeriodAndDraw();
    void presetWithRefusedCredentials();

private:
    // Finds a widget of the window by its object name, so the names in the form are part of what
    // these tests rely on.
    template <class T> T* child(const char* name) const { return namedChild<T>(*m_diag, name); }
    void makeChart();
    // Draws the chart and saves it to the clipboard in a format of the save dialog.
    const QMimeData* saveChartToClipboard(int format);

    // The window is given parts of the fixture and the save dialog, so it is declared after them
    // and is destroyed before them.
    std::unique_ptr<RatesFixture> m_fixture;
    std::unique_ptr<SaveDialog> m_saveDialog;
    std::unique_ptr<TfmDiag> m_diag;
};

void TestDiagForm::initTestCase()
{
    // The expected texts hold decimal commas and Russian dates, so the locale is set once, before
    // init() creates any widget.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestDiagForm::init()
{
    m_fixture = std::make_unique<RatesFixture>();
    // A failed check leaves init() at once, and Qt Test then does not run the test itself.
    QVERIFY(m_fixture->archive.isOpen());
    m_saveDialog = std::make_unique<SaveDialog>(nullptr);
    m_diag =
        std::make_unique<TfmDiag>(CatalogueIndex(usd), m_fixture->lookup, m_fixture->client, *m_saveDialog);
    // The chart's title is built from the window's caption, so this has to come before any chart
    // is drawn.
    m_diag->setWindowTitle(Caption);
    m_diag->show();
    // Key presses and focus checks need an active window, so the tests start only once the window
    // has become one.
    QVERIFY(QTest::qWaitForWindowActive(m_diag.get()));
}

void TestDiagForm::cleanup()
{
    // Takes back the day that presetsFillPeriodAndDraw() sets, even when that test stopped at a
    // failed check, so that it does not carry over.
    Clock::setToday(QDate());
    // The window goes first, while the save dialog and the fixture it was given still exist.
    m_diag.reset();
    m_saveDialog.reset();
    m_fixture.reset();
}

// Dollar and euro with gaps: only the 1st, 2nd and 5th have both; nothing answers online.
void TestDiagForm::makeChart()
{
    // Each currency has four rates, but the dollar lacks the 3rd and the euro the 4th. Pairing the
    // rates by position instead of by date would therefore show as a fourth point.
    for (int day : {1, 2, 4, 5})
        m_fixture->store(CatalogueIndex(usd), march(day), 90.0 + day);
    for (int day : {1, 2, 3, 5})
        m_fixture->store(CatalogueIndex(eur), march(day), 100.0 + day);
    child<DateEdit>("edStartDate")->setDate(march(1));
    child<DateEdit>("edEndDate")->setDate(march(5));
    // The entry is looked up by its catalogue row and not by position, because the list leaves out
    // the window's own currency and later entries move up by one.
    child<QComboBox>("cbValuta")->setCurrentIndex(child<QComboBox>("cbValuta")->findData(eur));
    // The callers look at the chart straight after this, so drawing has to be finished when
    // click() returns.
    child<QPushButton>("Button2")->click();
}

void TestDiagForm::referenceListOnActivation()
{
    // One entry fewer than the catalogue: the window's own currency is not offered as a reference
    // for itself.
    QCOMPARE(child<QComboBox>("cbValuta")->count(), valutaCount() - 1);
    QCOMPARE(child<QComboBox>("cbValuta")->currentText(), QStringLiteral("Рубль"));
    QCOMPARE(child<QComboBox>("cbValuta")->currentData().toInt(), RoubleIndex.row());
    QCOMPARE(child<QComboBox>("cbValuta")->findData(usd), -1);
    // Entries before the omitted dollar keep their position equal to their row, and those after it
    // are one place behind: position usd holds row usd + 1.
    QCOMPARE(child<QComboBox>("cbValuta")->itemData(usd - 1).toInt(), usd - 1);
    QCOMPARE(child<QComboBox>("cbValuta")->itemData(usd).toInt(), usd + 1);
    QVERIFY(!child<RateChartView>("chRate")->isVisible());
    QVERIFY(!child<QPushButton>("btPrint")->isEnabled());
    QVERIFY(!child<QPushButton>("btSave")->isEnabled());

    // A later activation keeps the user's choice.
    child<QComboBox>("cbValuta")->setCurrentIndex(5);
    // Showing another window takes the activation away, so the window is activated a second time
    // below. Filling the list again at that moment would show in its count or lose the chosen
    // index. The box is shown and not executed, so the test goes on running.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kovrida"), QStringLiteral("…"), QMessageBox::Ok,
                    m_diag.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.close();
    m_diag->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_diag.get()));
    QCOMPARE(child<QComboBox>("cbValuta")->count(), valutaCount() - 1);
    QCOMPARE(child<QComboBox>("cbValuta")->currentIndex(), 5);
}

void TestDiagForm::referenceListWithoutActivation()
{
    // This window is not shown, so its list has to be filled by the constructor alone. It stands
    // for the euro, so here the euro is absent from the list and the dollar is present.
    TfmDiag diag(CatalogueIndex(eur), m_fixture->lookup, m_fixture->client, *m_saveDialog);
    QVERIFY(!diag.isActiveWindow());
    QCOMPARE(namedChild<QComboBox>(diag, "cbValuta")->count(), valutaCount() - 1);
    QCOMPARE(namedChild<QComboBox>(diag, "cbValuta")->currentText(), QStringLiteral("Рубль"));
    QCOMPARE(namedChild<QComboBox>(diag, "cbValuta")->findData(eur), -1);
    QVERIFY(namedChild<QComboBox>(diag, "cbValuta")->findData(usd) >= 0);
}

void TestDiagForm::chartJoinsDaysWithBothRates()
{
    makeChart();
    RateChartView* chart = child<RateChartView>("chRate");
    QVERIFY(chart->isVisible());
    QVERIFY(child<QPushButton>("btPrint")->isEnabled());
    QVERIFY(child<QPushButton>("btSave")->isEnabled());
    QCOMPARE(chart->title(), Title);
    QVERIFY(!chart->chart()->legend()->isVisible());
    QCOMPARE(line(chart)->pen().color(), QColor(255, 0, 0));

    const QList<QPointF> points = line(chart)->points();
    const QList<QDate> days{march(1), march(2), march(5)};
    QCOMPARE(points.size(), days.size());
    for (qsizetype i = 0; i < days.size(); ++i) {
        // The x value is turned back into a local date, the reverse of the conversion in
        // onScreen().
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(points.at(i).x())).date(), days.at(i));
        QCOMPARE(points.at(i).y(), (90.0 + days.at(i).day()) / (100.0 + days.at(i).day()));
    }
    // The rate axis steps by a multiple of 0.005 and holds every point.
    const double step = rateAxis(chart)->tickInterval();
    QVERIFY(step >= RateChartView::LeftAxisIncrement);
    // 0.005 has no exact binary form, so the quotient is compared with the nearest whole number
    // within a tolerance: a step of 0.01 gives about 2 and passes, while 0.0075 gives 1.5 and
    // fails.
    QVERIFY(std::abs(step / RateChartView::LeftAxisIncrement -
                     std::round(step / RateChartView::LeftAxisIncrement)) < 1e-6);
    for (const QPointF& point : points)
        QVERIFY(point.y() >= rateAxis(chart)->min() && point.y() <= rateAxis(chart)->max());
    QCOMPARE(dateAxis(chart)->min().date(), march(1));
    QCOMPARE(dateAxis(chart)->max().date(), march(5));

    // The next chart gathers anew: against the pound, quoted on the 4th alone, none of the euro's
    // days is drawn.
    const int gbp = indexOfValutaId(826).row();
    // The first chart has no point on the 4th, so the single point expected now, 94/120 = 0.7833,
    // cannot be left over from it. Points kept from the euro's chart would raise the count above
    // one.
    m_fixture->store(CatalogueIndex(gbp), march(4), 120.0);
    child<QComboBox>("cbValuta")->setCurrentIndex(child<QComboBox>("cbValuta")->findData(gbp));
    QTest::mouseClick(child<QPushButton>("Button2"), Qt::LeftButton);
    QVERIFY(chart->isVisible());
    const QList<QPointF> again = line(chart)->points();
    QCOMPARE(again.size(), 1);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(again.first().x())).date(), march(4));
    QCOMPARE(again.first().y(), 94.0 / 120.0);
}

void TestDiagForm::noDataWarning()
{
    // Nothing has been stored and no service started, so there is no rate to draw from.
    child<DateEdit>("edStartDate")->setDate(march(1));
    child<DateEdit>("edEndDate")->setDate(march(3));
    child<QComboBox>("cbValuta")->setCurrentIndex(child<QComboBox>("cbValuta")->findData(eur));
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The click below does not return while the box is open, so the handler is set up first. It
    // copies the text and icon out, since they are compared after the box has been closed.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        icon = box->icon();
        box->accept();
    });
    child<QPushButton>("Button2")->click();
    QCOMPARE(message, QStringLiteral("Нет данных для построения диаграммы"));
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY(!child<RateChartView>("chRate")->isVisible());
    QVERIFY(!child<QPushButton>("btPrint")->isEnabled());
    QVERIFY(!child<QPushButton>("btSave")->isEnabled());
    // The refusal leaves the chosen reference currency as it was.
    QCOMPARE(child<QComboBox>("cbValuta")->currentText(), QStringLiteral("Евро"));
}

void TestDiagForm::periodMessages_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The last column names the widget that must have the focus after the message. An end before
    // the start gets the same message and focus as an empty end.
    QTest::newRow("end before start") << "10.01.2026"
                                      << "09.01.2026"
                                      << "Не введена конечная дата периода"
                                      << "edEndDate";
    QTest::newRow("no end") << "10.01.2026"
                            << ""
                            << "Не введена конечная дата периода"
                            << "edEndDate";
    QTest::newRow("no start") << ""
                              << "09.01.2026"
                              << "Не введена начальная дата периода"
                              << "edStartDate";
}

void TestDiagForm::periodMessages()
{
    makeChart();
    // Counted after makeChart(), which may itself ask the service for the days missing from the
    // archive. A refused period must not add a request.
    const int requestsBefore = int(m_fixture->requests().size());
    QFETCH(QString, start);
    QFETCH(QString, end);
    // The text is set directly because setDate() could not leave a box empty.
    child<DateEdit>("edStartDate")->setText(start);
    child<DateEdit>("edEndDate")->setText(end);
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        icon = box->icon();
        box->accept();
    });
    child<QPushButton>("Button2")->click();
    QTEST(message, "message");
    QCOMPARE(icon, QMessageBox::Critical);
    // This is the window's own focus child, which is known even while the window is not yet active
    // again after the message box.
    QTEST(m_diag->focusWidget()->objectName(), "focus");
    // The chart made before stays as it was.
    QVERIFY(child<RateChartView>("chRate")->isVisible());
    QVERIFY(child<QPushButton>("btSave")->isEnabled());
    QCOMPARE(child<RateChartView>("chRate")->title(), Title);
    QCOMPARE(int(m_fixture->requests().size()), requestsBefore);
}

void TestDiagForm::saveFollowsFileDialogFilter()
{
    makeChart();
    QTemporaryDir dir;
    QString saveCaption;
    bool opensOnBmpAndClipboard = false;
    QString offeredFilter;
    // The handlers follow the dialogs inwards: the click on btSave opens the save dialog, whose
    // handler prepares the one for the file dialog before pressing Button1, because that press in
    // turn does not return until the file dialog closes.
    whenModal<TfmDiagSave>([&](TfmDiagSave* save) {
        saveCaption = save->windowTitle();
        // Read before anything is clicked, so it shows the state the dialog opens in.
        opensOnBmpAndClipboard = save->format() == PictureFormat::Bmp && !save->toFile();
        radios(*save, "rgFormat").at(int(PictureFormat::Emf))->click();
        radios(*save, "rgSaveTo").last()->click();
        whenModal<QFileDialog>([&](QFileDialog* files) {
            offeredFilter = files->selectedNameFilter();
            // EMF was chosen in the save dialog and is changed to BMP here. The file dialog's
            // filter has the last word, so report.bmp is expected.
            files->selectNameFilter(PictureFormats::nameFilter(PictureFormat::Bmp));
            // Typed as a user types it, in the folder the dialog shows.
            files->setDirectory(dir.path());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("report"));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(files, "accept");
        });
        namedChild<QPushButton>(*save, "Button1")->click();
    });
    child<QPushButton>("btSave")->click();

    QCOMPARE(saveCaption, QStringLiteral("Сохраниние диаграммы"));
    QVERIFY(opensOnBmpAndClipboard);
    QCOMPARE(offeredFilter, QStringLiteral("Файлы EMF (*.emf)"));
    const QString saved = dir.filePath(QStringLiteral("report.bmp"));
    QImageReader reader(saved);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), child<RateChartView>("chRate")->size());
    // Exactly one file must exist: no report.emf beside it and none without an extension.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.bmp")});
}

void TestDiagForm::replacingACompletedNameIsAsked()
{
    makeChart();
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("report.bmp"));
    // The old content is not a picture, so reading the file afterwards tells plainly whether it
    // was replaced.
    writeAll(saved, "old");
    // Saves as "report" with the BMP type, which names the existing report.bmp.
    const auto save = [&](QMessageBox::StandardButton answer, QString* question) {
        // Three handlers are nested here, for the save dialog, the file dialog and the question.
        // All of them run inside the click on btSave at the end, while dir and question still
        // exist.
        whenModal<TfmDiagSave>([&, answer, question](TfmDiagSave* dialog) {
            radios(*dialog, "rgSaveTo").last()->click();
            whenModal<QFileDialog>([&, answer, question](QFileDialog* files) {
                files->setDirectory(dir.path());
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("report"));
                // The question comes up while accept() is being handled, so its handler has to be
                // in place before that call.
                whenModal<QMessageBox>([answer, question](QMessageBox* box) {
                    *question = box->text();
                    box->button(answer)->click();
                });
                QMetaObject::invokeMethod(files, "accept");
            });
            namedChild<QPushButton>(*dialog, "Button1")->click();
        });
        child<QPushButton>("btSave")->click();
    };
    QString question;
    save(QMessageBox::No, &question);
    QCOMPARE(question, QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(saved));
    QCOMPARE(readAll(saved), QByteArray("old"));
    // Emptied so that the check after the second save proves that the question was asked again.
    question.clear();
    save(QMessageBox::Yes, &question);
    QVERIFY(!question.isEmpty());
    QCOMPARE(QImageReader(saved).format(), QByteArray("bmp"));
}

void TestDiagForm::failedRequestIsShownAndWindowGoesOn()
{
    // The service asks for proxy credentials, which this window's client has none to give.
    QVERIFY(m_fixture->startService({}, QStringLiteral("proxy")));
    child<DateEdit>("edStartDate")->setDate(march(1));
    child<DateEdit>("edEndDate")->setDate(march(2));
    child<DateEdit>("edEndDate")->setFocus();
    QString shown;
    // No rate is stored yet, so the window has to turn to the service, and that request fails.
    whenModal<QMessageBox>([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    // Enter in the date box presses the window's default button, "Получить курсы".
    QTest::keyClick(child<DateEdit>("edEndDate"), Qt::Key_Return);
    // The event loop runs between attempts, so the test waits for the message however late it
    // arrives.
    QTRY_COMPARE(shown, QStringLiteral("Невозможно установить соединение."));
    QVERIFY(!child<RateChartView>("chRate")->isVisible());
    QVERIFY(!child<QPushButton>("btSave")->isEnabled());

    // The window goes on: with the service answering, the same keys make the chart.
    QVERIFY(m_fixture->startService({}));
    // The restarted service is given no quotations, so the chart comes from these two stored
    // rates, 91 and 92, against the rouble that the list starts on.
    for (int day : {1, 2})
        m_fixture->store(CatalogueIndex(usd), march(day), 90.0 + day);
    child<DateEdit>("edEndDate")->setFocus();
    QTest::keyClick(child<DateEdit>("edEndDate"), Qt::Key_Return);
    QTRY_VERIFY(child<RateChartView>("chRate")->isVisible());
    QVERIFY(child<QPushButton>("btSave")->isEnabled());
}

void TestDiagForm::metafileReadByOtherPrograms_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("emf") << int(PictureFormat::Emf);
    QTest::newRow("wmf") << int(PictureFormat::Wmf);
}

void TestDiagForm::metafileReadByOtherPrograms()
{
    QFETCH(int, format);
    makeChart();
    QTemporaryDir dir;
    const QString picture =
        dir.filePath(QStringLiteral("chart.") + PictureFormats::extension(PictureFormat(format)));
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    ChartPicture::saveToFile(*child<RateChartView>("chRate"), PictureFormat(format), picture);
    QString failure;

    if (PictureFormat(format) == PictureFormat::Emf) {
        EmfHeader header;
        // The file is read twice: first record by record, which shows that the title is a text
        // record and the line one polyline of three vertices, then by a separate converter, which
        // shows that another program can draw it.
        const MetafileContents contents = walkEmf(readAll(picture), &header);
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        QCOMPARE(header.device, child<RateChartView>("chRate")->size());
        QVERIFY2(hasText(contents, Title), "the title is not an EMF text record");
        QVERIFY2(redLine(contents, 3), "no red polyline through the three points");
        run(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), picture, QStringLiteral("-o"), svg},
            &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString converted = QString::fromUtf8(readAll(svg));
        // A quotation mark may stand in SVG text as it is or as an entity, so both spellings of
        // the title are accepted. Title is copied first because replace() changes the string it is
        // called on.
        QVERIFY2(converted.contains(QString(Title).replace(u'"', QStringLiteral("&quot;"))) ||
                     converted.contains(Title),
                 "the converted picture lacks the title");
        QVERIFY(converted.contains(QStringLiteral("#FF0000"), Qt::CaseInsensitive));
        return;
    }

    WmfHeader header;
    const MetafileContents contents = walkWmf(readAll(picture), &header);
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
    QCOMPARE(header.boundingBox.size(), child<RateChartView>("chRate")->size());
    run(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svg, picture}, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Latin-1 maps each byte to the character of the same number, so the expression can search the
    // text and toLatin1() gives the original bytes back unchanged for decoding.
    const QString output = QString::fromLatin1(readAll(svg));
    // libwmf copies the text bytes as they are (windows-1251), one element per placed character.
    static const QRegularExpression textElement(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    QByteArray textBytes;
    // The title arrives one character to an element, so the pieces are strung together. Trimming
    // each one also drops the title's own spaces, which is why the title is compared without them
    // below.
    for (const QRegularExpressionMatch& match : textElement.globalMatch(output))
        textBytes += match.captured(1).trimmed().toLatin1();
    const QString text =
        QString(QStringDecoder("windows-1251").decode(textBytes)).replace(QStringLiteral("&quot;"), "\"");
    const QString title = QString(Title).remove(u' ');
    QVERIFY2(text.contains(title), qPrintable(text));
    // Within one element, [^>]* lets other attributes stand between the points and the stroke, but
    // cannot run on into the next element.
    static const QRegularExpression polyline(QStringLiteral("<polyline points=\"([^\"]*)\"[^>]*stroke:red"));
    QVERIFY2(polyline.match(output).hasMatch(), "the converted picture has no red polyline");
}

void TestDiagForm::clipboardGetsChosenFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("types");
    // A bitmap has no further type to check: the image that the test reads for all three rows
    // covers it.
    QTest::newRow("bmp") << int(PictureFormat::Bmp) << QStringList();
    // Each metafile is offered under two type names, and the test reads the bytes of both.
    QTest::newRow("emf") << int(PictureFormat::Emf)
                         << QStringList{ChartPicture::EmfMimeType, ChartPicture::OfficeEmfMimeType};
    QTest::newRow("wmf") << int(PictureFormat::Wmf)
                         << QStringList{ChartPicture::WmfMimeType, ChartPicture::OfficeWmfMimeType};
}

// The data returned belongs to the clipboard and is valid until its content changes. The number
// serves both as a PictureFormat and as the position of its radio button.
const QMimeData* TestDiagForm::saveChartToClipboard(int format)
{
    makeChart();
    // Emptying the clipboard first keeps the picture of an earlier row from passing for this one.
    QApplication::clipboard()->clear();
    whenModal<TfmDiagSave>([&](TfmDiagSave* save) {
        radios(*save, "rgFormat").at(format)->click();
        // The destination is not touched, as the save dialog opens with the clipboard chosen.
        namedChild<QPushButton>(*save, "Button1")->click();
    });
    child<QPushButton>("btSave")->click();
    return QApplication::clipboard()->mimeData();
}

void TestDiagForm::clipboardGetsChosenFormat()
{
    QFETCH(int, format);
    QFETCH(QStringList, types);
    const QMimeData* data = saveChartToClipboard(format);
    QVERIFY(data);
    QVERIFY(data->hasImage());
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), child<RateChartView>("chRate")->size());
    for (const QString& type : types) {
        const QByteArray bytes = data->data(type);
        QVERIFY2(!bytes.isEmpty(), qPrintable(type));
        EmfHeader emfHeader;
        WmfHeader wmfHeader;
        // The list of types is filled for EMF and WMF alone, so a format other than EMF is WMF
        // here.
        const MetafileContents contents = PictureFormat(format) == PictureFormat::Emf
                                              ? walkEmf(bytes, &emfHeader)
                                              : walkWmf(bytes, &wmfHeader);
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        QVERIFY(redLine(contents, 3));
    }
}

void TestDiagForm::printsOnePageLandscape()
{
    makeChart();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    // Starting from portrait proves that the landscape seen in the page setup was proposed by
    // pressing "Печать".
    m_diag->printer().setPageOrientation(QPageLayout::Portrait);
    bool proposedLandscape = false;
    whenModal<QPageSetupDialog>([&](QPageSetupDialog* setup) {
        proposedLandscape = setup->printer()->pageLayout().orientation() == QPageLayout::Landscape;
        // accept() only ends the page setup's loop. The print dialog opens after this handler
        // returns, so registering its handler on the next line is still in time.
        setup->accept();
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) { printToPdf(dialog, pdf); });
    });
    child<QPushButton>("btPrint")->click();
    QVERIFY(proposedLandscape);

    QString failure;
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(text.simplified().contains(Title), qPrintable(text));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    QVERIFY(size.hasMatch());
    QVERIFY2(size.captured(1).toDouble() > size.captured(2).toDouble(), qPrintable(info));
}

void TestDiagForm::printCancelledOrFailed()
{
    makeChart();
    QTemporaryDir dir;
    // A folder of its own can be checked for emptiness and later removed without touching the
    // temporary directory.
    const QString folder = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(folder));
    const QString pdf = folder + QStringLiteral("/chart.pdf");

    // Cancelling the print dialog prints nothing.
    bool printDialogShown = false;
    whenModal<QPageSetupDialog>([&](QPageSetupDialog* setup) {
        setup->accept();
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            printDialogShown = true;
            dialog->reject();
        });
    });
    child<QPushButton>("btPrint")->click();
    QVERIFY(printDialogShown);
    QVERIFY(QDir(folder).isEmpty());

    // The folder chosen in the dialog is gone when printing starts: the error names the file,
    // and the window goes on.
    QString message;
    whenModal<QPageSetupDialog>([&](QPageSetupDialog* setup) {
        setup->accept();
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            // The message appears after the print dialog has closed, so its handler is prepared
            // before "Print" is pressed.
            whenModal<QMessageBox>([&](QMessageBox* box) {
                message = box->text();
                box->accept();
            });
            printToPdf(dialog, pdf);
            // The folder still exists while the dialog accepts the file name and is gone before
            // the code that opened the dialog goes on. The failure therefore occurs when printing
            // starts, not in the dialog's own check of the name.
            QDir(folder).removeRecursively();
        });
    });
    child<QPushButton>("btPrint")->click();
    QCOMPARE(message, QStringLiteral("Не удалось начать печать в файл «%1».").arg(pdf));
    QVERIFY(m_diag->isVisible());
    QVERIFY(child<QPushButton>("btPrint")->isEnabled());
}

void TestDiagForm::enterPressesFocusedButton()
{
    // Tab to "ОК" and Enter closes the chart window rather than asking for rates.
    QSignalSpy ratesAsked(child<QPushButton>("Button2"), &QPushButton::clicked);
    QVERIFY(KeyboardWalk::tabTo(*m_diag, QStringLiteral("Button1")));
    ModalAnswers::answerMessageBox(QMessageBox::Ok); // the rates asked for wrongly: none today
    // The key goes to whichever widget tabTo() has just given the focus, as a real key press
    // would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(ratesAsked.count(), 0);
    QVERIFY(!m_diag->isVisible());
    // The result tells closing with "ОК" apart from a window that was merely hidden or rejected.
    QCOMPARE(m_diag->result(), int(QDialog::Accepted));

    // Tab to "Отмена" and Enter cancels the save dialog; back in the date box, Enter asks again.
    TfmDiagSave dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Button2 here is the cancel button of the save dialog; in the chart window the same name
    // belongs to the button that asks for rates.
    QVERIFY(KeyboardWalk::tabTo(dialog, QStringLiteral("Button2")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // Accepting only hid the window, so the same object can be shown again and the spy on its
    // button keeps counting.
    m_diag->show();
    QVERIFY(QTest::qWaitForWindowActive(m_diag.get()));
    child<DateEdit>("edEndDate")->setFocus();
    whenModal<QMessageBox>([](QMessageBox* box) { box->accept(); }); // no rates for today
    QTest::keyClick(child<DateEdit>("edEndDate"), Qt::Key_Return);
    // The count runs from the start of the test, so exactly one means that this last Enter asked
    // for rates and neither of the earlier ones did.
    QCOMPARE(ratesAsked.count(), 1);
}

void TestDiagForm::picturesForOtherDesktops_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("png") << int(PictureFormat::Png);
    QTest::newRow("svg") << int(PictureFormat::Svg);
    QTest::newRow("pdf") << int(PictureFormat::Pdf);
}

void TestDiagForm::picturesForOtherDesktops()
{
    QFETCH(int, format);
    makeChart();
    QTemporaryDir dir;
    QString radioText;
    QString offeredFilter;
    whenModal<TfmDiagSave>([&](TfmDiagSave* save) {
        // The radio button is chosen by the format's number; comparing its text with the extension
        // below confirms that the order of the buttons matches the enumeration.
        QAbstractButton* radio = radios(*save, "rgFormat").at(format);
        radioText = radio->text();
        radio->click();
        radios(*save, "rgSaveTo").last()->click();
        whenModal<QFileDialog>([&](QFileDialog* files) {
            offeredFilter = files->selectedNameFilter();
            files->setDirectory(dir.path());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("chart"));
            QMetaObject::invokeMethod(files, "accept");
        });
        namedChild<QPushButton>(*save, "Button1")->click();
    });
    child<QPushButton>("btSave")->click();

    const QString extension = PictureFormats::extension(PictureFormat(format));
    QCOMPARE(radioText, extension.toUpper());
    QCOMPARE(offeredFilter, QStringLiteral("Файлы %1 (*.%2)").arg(extension.toUpper(), extension));
    const QString name = QStringLiteral("chart.") + extension;
    // The name was typed as "chart", so the extension must have been added, and no second file may
    // lie beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    const QString failure = checkPicture(PictureFormat(format), readAll(dir.filePath(name)),
                                         child<RateChartView>("chRate")->size());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestDiagForm::clipboardGetsOtherDesktopsFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("type");
    QTest::newRow("png") << int(PictureFormat::Png) << "image/png";
    QTest::newRow("svg") << int(PictureFormat::Svg) << "image/svg+xml";
    QTest::newRow("pdf") << int(PictureFormat::Pdf) << "application/pdf";
}

void TestDiagForm::clipboardGetsOtherDesktopsFormats()
{
    QFETCH(int, format);
    QFETCH(QString, type);
    const QMimeData* data = saveChartToClipboard(format);
    QVERIFY(data);
    // The bitmap comes too, for programs that take none of these.
    QVERIFY(data->hasImage());
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), child<RateChartView>("chRate")->size());
    // The clipboard's bytes face the same check as the saved file in picturesForOtherDesktops().
    const QString failure =
        checkPicture(PictureFormat(format), data->data(type), child<RateChartView>("chRate")->size());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestDiagForm::pointerShowsNearestPoint_data()
{
    QTest::addColumn<QDate>("hover");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("shown");
    // The chart has points on the 1st, 2nd and 5th. The 3rd is one day from the 2nd and two from
    // the 5th, so the 2nd is shown; the 4th is one day from the 5th and two from the 2nd, so the
    // 5th is.
    QTest::newRow("on the first point") << march(1) << 1 << "01.03.2024: 0,9010";
    QTest::newRow("a day after the second") << march(3) << 2 << "02.03.2024: 0,9020";
    QTest::newRow("a day before the last") << march(4) << 5 << "05.03.2024: 0,9048";
    QTest::newRow("on the last point") << march(5) << 5 << "05.03.2024: 0,9048";
}

void TestDiagForm::pointerShowsNearestPoint()
{
    QFETCH(QDate, hover);
    QFETCH(int, day);
    QFETCH(QString, shown);
    makeChart();
    RateChartView* chart = child<RateChartView>("chRate");
    // The pointer is held at half the height of the rate axis and not on the line, so the point
    // has to be found from the date under the pointer.
    const double middle = (rateAxis(chart)->min() + rateAxis(chart)->max()) / 2;
    QTest::mouseMove(chart->viewport(), onScreen(chart, hover, middle));

    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), shown);
    QCOMPARE(describedAs(chart), shown);
    // The marker is looked for at the point itself, not under the pointer. The position is in
    // viewport coordinates while grab() pictures the whole widget, so the two agree only as long
    // as the viewport begins at the widget's top left corner.
    const QPoint point = onScreen(chart, march(day), value(day));
    QCOMPARE(chart->grab().toImage().pixelColor(point), MarkerColour);

    // Over the title, outside the plot, nothing is marked.
    QTest::mouseMove(chart->viewport(), QPoint(chart->width() / 2, 3));
    // A tooltip disappears with a short delay, so its absence is waited for.
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(describedAs(chart), TestChartDescription);
    QVERIFY(chart->grab().toImage().pixelColor(point) != MarkerColour);
}

void TestDiagForm::keysMovePointByPoint()
{
    makeChart();
    RateChartView* chart = child<RateChartView>("chRate");
    // The pointer rests on the title, away from the points.
    QTest::mouseMove(chart->viewport(), QPoint(chart->width() / 2, 3));
    QCOMPARE(describedAs(chart), TestChartDescription);

    // Reached with Tab, the chart starts on its latest point.
    QVERIFY(KeyboardWalk::tabTo(*m_diag, QStringLiteral("chRate")));
    QCOMPARE(describedAs(chart), QStringLiteral("05.03.2024: 0,9048"));
    // Left from the 5th goes to the 2nd, since the days between have no point. The third Left and
    // the last Right repeat the previous text: at either end the mark stays put and does not wrap
    // round.
    const QList<std::pair<Qt::Key, QString>> steps{{Qt::Key_Left, QStringLiteral("02.03.2024: 0,9020")},
                                                   {Qt::Key_Left, QStringLiteral("01.03.2024: 0,9010")},
                                                   {Qt::Key_Left, QStringLiteral("01.03.2024: 0,9010")},
                                                   {Qt::Key_Right, QStringLiteral("02.03.2024: 0,9020")},
                                                   {Qt::Key_End, QStringLiteral("05.03.2024: 0,9048")},
                                                   {Qt::Key_Home, QStringLiteral("01.03.2024: 0,9010")},
                                                   {Qt::Key_Right, QStringLiteral("02.03.2024: 0,9020")},
                                                   {Qt::Key_Right, QStringLiteral("05.03.2024: 0,9048")},
                                                   {Qt::Key_Right, QStringLiteral("05.03.2024: 0,9048")}};
    for (const auto& [key, shown] : steps) {
        QTest::keyClick(chart, key);
        QCOMPARE(QToolTip::text(), shown);
        QCOMPARE(describedAs(chart), shown);
    }
    // The steps end on the 5th, so the marker is expected there.
    QCOMPARE(chart->grab().toImage().pixelColor(onScreen(chart, march(5), value(5))), MarkerColour);

    // Tab goes on to "Печать" and the mark goes with the focus.
    QTest::keyClick(chart, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>("btPrint"));
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(describedAs(chart), TestChartDescription);
}

void TestDiagForm::summaryFollowsPeriodAndReference()
{
    const int gbp = indexOfValutaId(826).row();
    // Over a euro of 100 these give 0.90, 0.95, 0.88, 0.92 and 0.91, so the highest value falls on
    // the 2nd and the lowest on the 3rd.
    const double dollar[] = {90, 95, 88, 92, 91};
    for (int day = 1; day <= 5; ++day) {
        m_fixture->store(CatalogueIndex(usd), march(day), dollar[day - 1]);
        m_fixture->store(CatalogueIndex(eur), march(day), 100.0);
        m_fixture->store(CatalogueIndex(gbp), march(day), 120.0);
    }
    RateChartView* chart = child<RateChartView>("chRate");
    // One interface is kept through all the redraws, so it must give the current texts each time
    // it is asked.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chart);
    const auto draw = [this](int first, int last, int reference) {
        child<DateEdit>("edStartDate")->setDate(march(first));
        child<DateEdit>("edEndDate")->setDate(march(last));
        child<QComboBox>("cbValuta")->setCurrentIndex(child<QComboBox>("cbValuta")->findData(reference));
        QTest::mouseClick(child<QPushButton>("Button2"), Qt::LeftButton);
    };

    // The extremes lie inside the period, away from its ends.
    draw(1, 5, eur);
    QCOMPARE(accessible->text(QAccessible::Name), Title);
    QCOMPARE(accessible->text(QAccessible::Description),
             QStringLiteral("Точек: 5; первая 01.03.2024: 0,9000; последняя 05.03.2024: 0,9100; наименьший "
                            "курс 03.03.2024: 0,8800; наибольший 02.03.2024: 0,9500. ") +
                 NoPointDescription);

    // The former extremes on the 2nd and 3rd are outside the new period. With 0.92 and 0.91 left,
    // the first point is also the highest and the last also the lowest.
    draw(4, 5, eur);
    QCOMPARE(accessible->text(QAccessible::Description),
             QStringLiteral("Точек: 2; первая 04.03.2024: 0,9200; последняя 05.03.2024: 0,9100; наименьший "
                            "курс 05.03.2024: 0,9100; наибольший 04.03.2024: 0,9200. ") +
                 NoPointDescription);

    // The period stays and the reference changes: 92/120 = 0.7667 and 91/120 = 0.7583.
    draw(4, 5, gbp);
    QCOMPARE(accessible->text(QAccessible::Name), chart->title());
    QVERIFY2(chart->title().contains(valutaName(CatalogueIndex(gbp))), qPrintable(chart->title()));
    QCOMPARE(accessible->text(QAccessible::Description),
             QStringLiteral("Точек: 2; первая 04.03.2024: 0,7667; последняя 05.03.2024: 0,7583; наименьший "
                            "курс 05.03.2024: 0,7583; наибольший 04.03.2024: 0,7667. ") +
                 NoPointDescription);
}

void TestDiagForm::markerLeftOutOfPictures()
{
    // Qt takes the pointer off the chart when the save dialog opens, but the pictures leave the
    // marker out whatever the platform does with the pointer.
    makeChart();
    RateChartView* chart = child<RateChartView>("chRate");
    const QPoint point = onScreen(chart, march(2), value(2));
    QTest::mouseMove(chart->viewport(), point);
    // Makes sure the marker is on the screen, as its absence from the pictures would otherwise
    // prove nothing.
    QCOMPARE(chart->grab().toImage().pixelColor(point), MarkerColour);

    const QColor copied = ChartPicture::bitmap(*chart).pixelColor(point);
    // The limits leave room for blending at the line's edges, while the marker's colour, with red
    // 0 and blue 160, fails both of them.
    QVERIFY2(copied.red() > 150 && copied.blue() < 100, qPrintable(copied.name()));
    QBuffer svg;
    QVERIFY(svg.open(QIODevice::WriteOnly));
    ChartPicture::write(*chart, PictureFormat::Svg, svg);
    // SVG writes colours as text, so the marker would show up as #0000a0.
    QVERIFY(!svg.data().contains(MarkerColour.name().toLatin1()));
    // Writing the pictures must not take the mark off the chart on the screen either.
    QCOMPARE(chart->grab().toImage().pixelColor(point), MarkerColour);
}

void TestDiagForm::presetsFillPeriodAndDraw_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<QDate>>("archived");
    QTest::addColumn<QList<QDate>>("quoted");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("points");
    QTest::addColumn<QStringList>("requests");
    // The test sets the clock to this same day; the two dates have to be changed together.
    const QDate today(2024, 3, 15);
    const QDate yesterday = today.addDays(-1);
    const QDate first(1992, 7, 1);
    // Builds the whole list of expected requests: a single one for the dollar over the given days.
    const auto dollar = [](QDate from, QDate to) {
        return QStringList{ServicePaths::dynamic(from, to, "R01235")};
    };
    // The period begins one month before the 15th of March. The rate of 10.02 lies outside it, so
    // three stored days give two points, and the request covers just the gap between the stored
    // ends, 16.02 to 14.03.
    QTest::newRow("month") << "btMonth"
                           << "Месяц" << QList<QDate>{QDate(2024, 2, 10), QDate(2024, 2, 15), today}
                           << QList<QDate>{} << "15.02.2024" << 2 << dollar(QDate(2024, 2, 16), yesterday);
    QTest::newRow("quarter") << "btQuarter"
                             << "Квартал" << QList<QDate>{QDate(2023, 12, 15), today} << QList<QDate>{}
                             << "15.12.2023" << 2 << dollar(QDate(2023, 12, 16), yesterday);
    QTest::newRow("year") << "btYear"
                          << "Год" << QList<QDate>{QDate(2023, 3, 15), today} << QList<QDate>{}
                          << "15.03.2023" << 2 << dollar(QDate(2023, 3, 16), yesterday);
    QTest::newRow("five years") << "btFiveYears"
                                << "5 лет" << QList<QDate>{QDate(2019, 3, 15), today} << QList<QDate>{}
                                << "15.03.2019" << 2 << dollar(QDate(2019, 3, 16), yesterday);
    // Each asks the service once for the days the archive lacks; "Всё" from the first quotation.
    QTest::newRow("all, the years before the archive's first rate too")
        << "btAll"
        << "Всё" << QList<QDate>{today, QDate(2010, 6, 10)} << QList<QDate>{first, QDate(2001, 2, 3)}
        << "01.07.1992" << 4 << dollar(first, yesterday);
    // With nothing in the archive, today's rate is missing as well, so the request ends today and
    // not yesterday.
    QTest::newRow("all, archive without the currency")
        << "btAll"
        << "Всё" << QList<QDate>{} << QList<QDate>{first, today} << "01.07.1992" << 2 << dollar(first, today);
    // The request still begins at the earliest day, but the start box and the title show the first
    // day that has a rate, 11.01.1999.
    QTest::newRow("all, a currency quoted since later")
        << "btAll"
        << "Всё" << QList<QDate>{} << QList<QDate>{QDate(1999, 1, 11), today} << "11.01.1999" << 2
        << dollar(first, today);
    // The service adds nothing, so the period begins with the archive's oldest rate, although the
    // earlier days were asked for.
    QTest::newRow("all, the service has nothing older")
        << "btAll"
        << "Всё" << QList<QDate>{today, QDate(2010, 6, 10)} << QList<QDate>{} << "10.06.2010" << 2
        << dollar(first, yesterday);
}

void TestDiagForm::presetsFillPeriodAndDraw()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QList<QDate>, archived);
    QFETCH(QList<QDate>, quoted);
    QFETCH(QString, start);
    QFETCH(int, points);
    QFETCH(QStringList, requests);
    Clock::setToday(QDate(2024, 3, 15));
    // No rouble rates are stored: the window starts with the rouble as its reference, and the
    // dollar's rates alone are enough for the chart.
    for (const QDate& day : archived)
        m_fixture->store(CatalogueIndex(usd), day, 90.0);
    QVERIFY(m_fixture->startService(dollarQuotes(quoted)));

    auto* preset = m_diag->findChild<QToolButton*>(button);
    QVERIFY(preset);
    QCOMPARE(preset->text(), caption);
    QTest::mouseClick(preset, Qt::LeftButton);

    // The lists must be equal as a whole, so a second request or a period split in two fails here.
    QCOMPARE(m_fixture->requests(), requests);
    QCOMPARE(child<DateEdit>("edStartDate")->text(), start);
    QCOMPARE(child<DateEdit>("edEndDate")->text(), QStringLiteral("15.03.2024"));
    QVERIFY(child<RateChartView>("chRate")->isVisible());
    QCOMPARE(child<RateChartView>("chRate")->title(),
             Caption + QStringLiteral("/\"Рубль\" за период с %1 по 15.03.2024").arg(start));
    QCOMPARE(line(child<RateChartView>("chRate"))->count(), points);
    // What the service sent is in the archive beside what was there.
    QList<QDate> stored;
    for (const auto& [day, rate] : m_fixture->records(CatalogueIndex(usd)))
        stored.append(day);
    // Both lists are sorted because the rows do not name their days in order. Rates outside the
    // period, such as 10.02 in the month row, must be kept too.
    QList<QDate> expected = archived + quoted;
    std::sort(expected.begin(), expected.end());
    std::sort(stored.begin(), stored.end());
    QCOMPARE(stored, expected);

    // The same button is reached with Tab and pressed with Space.
    child<DateEdit>("edStartDate")->setDate(QDate(2024, 3, 14));
    // The start box now holds the 14th, so its return to the preset's date can come only from the
    // key press below.
    child<DateEdit>("edStartDate")->setFocus();
    QVERIFY(KeyboardWalk::tabTo(*m_diag, button));
    QTest::keyClick(preset, Qt::Key_Space);
    QCOMPARE(child<DateEdit>("edStartDate")->text(), start);
}

void TestDiagForm::presetWithRefusedCredentials()
{
    // The service asks for proxy credentials and the user refuses them: the message, no chart.
    QVERIFY(m_fixture->startService({}, QStringLiteral("proxy")));
    QString message;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    // The archive is empty, so the preset has to ask the service. The click returns once the
    // handler above has closed the message.
    QTest::mouseClick(m_diag->findChild<QToolButton*>(QStringLiteral("btMonth")), Qt::LeftButton);
    QCOMPARE(message, QStringLiteral("Невозможно установить соединение."));
    QVERIFY(m_diag->isVisible());
    QVERIFY(!child<RateChartView>("chRate")->isVisible());
    QVERIFY(!child<QPushButton>("btSave")->isEnabled());
}

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class.
// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestDiagForm)
#include "tst_diagform.moc"
