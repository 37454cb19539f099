#include "RunnerFixture.h"
#include "ticker/RunnerPainter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <malloc.h>

namespace {

const QColor black(0, 0, 0);
const QColor aqua(0, 255, 255);
const QColor grey(128, 128, 128);
const QColor navy(0, 0, 128);
constexpr int euro = 32;
constexpr int dollar = 31;

// Without antialiasing every text pixel is exactly the colour it was drawn in.
QFont plainFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Antialiased: the edges of its letters blend with what lies under them.
QFont smoothFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// Bytes the heap hands out now, large blocks in mappings of their own included.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

QString at(int scrollPos)
{
    return QStringLiteral("frames differ at %1").arg(scrollPos);
}

// Columns holding at least one pixel of the colour.
QList<int> columnsOf(const QImage& image, const QColor& colour)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                columns.append(x);
                break;
            }
        }
    }
    return columns;
}

// Runs of neighbouring columns separated by gaps wider than `gap`.
int clusters(const QList<int>& columns, int gap)
{
    int count = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i == 0 || columns[i] - columns[i - 1] > gap)
            ++count;
    }
    return count;
}

} // namespace

class TestRunnerPainter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void shortLineRepeatsAcrossTheWindow();
    void textStaysInsideTheMargins();
    void trendColoursFollowTheBackground();
    void wrapsWithoutSeam();
    void currenciesInBoardOrder();
    void framesCopiedFromTheStrip_data();
    void framesCopiedFromTheStrip();
    void changesMidRun_data();
    void changesMidRun();
    void longLinesAndWideWindows_data();
    void longLinesAndWideWindows();

private:
    QImage paint(int width, int scrollPos, const QColor& background = black, int* result = nullptr);
    int copyWidth() const;
    // Currencies 1..count, each with a name piece and a change piece; returns the copy's width
    // in `font`.
    int fillLine(int count, const QFont& font, const QString& nameSuffix = QString());
    // Draws the same frame with `cached` and piece by piece with `direct`: true when the pixels
    // and the scroll positions kept are the same. `kept` receives the position kept.
    static bool framesMatch(RunnerPainter& cached, RunnerPainter& direct, QImage blank, int scrollPos,
                            int* kept = nullptr);

    std::unique_ptr<RunnerFixture> m_fixture;
};

void TestRunnerPainter::init()
{
    m_fixture = std::make_unique<RunnerFixture>();
}

QImage TestRunnerPainter::paint(int width, int scrollPos, const QColor& background, int* result)
{
    const int height = QFontMetrics(plainFont()).height() + 10;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    RunnerPainter runnerPainter(m_fixture->line);
    runnerPainter.setFont(plainFont());
    runnerPainter.setBackground(background);
    QPainter painter(&image);
    const int kept = runnerPainter.paint(painter, image.size(), scrollPos);
    if (result)
        *result = kept;
    return image;
}

int TestRunnerPainter::copyWidth() const
{
    QFont bold = plainFont();
    bold.setBold(true);
    const QFontMetrics heavy(bold);
    // Separator, name and the closing separator; separators after a name alone are bold.
    return heavy.horizontalAdvance(RunnerPainter::Separator) * 2 +
           heavy.horizontalAdvance(m_fixture->line.RunnerText[euro]);
}

void TestRunnerPainter::shortLineRepeatsAcrossTheWindow()
{
    m_fixture->set(euro, QStringLiteral("Евро  34,50"));
    const int width = copyWidth();
    const QImage image = paint(3 * width + 40, 0);
    // Three whole copies and the first separator of a fourth.
    QCOMPARE(clusters(columnsOf(image, aqua), 20), 3);
    // Each copy opens and closes with a separator, so where two copies meet two bars stand
    // side by side with no name between them.
    const QList<int> bars = columnsOf(image, grey);
    const QList<int> names = columnsOf(image, aqua);
    QCOMPARE(clusters(bars, 3), 7);
    int adjacentBars = 0;
    for (qsizetype i = 1; i < bars.size(); ++i) {
        if (bars[i] - bars[i - 1] <= 3)
            continue;
        const bool nameBetween =
            std::any_of(names.begin(), names.end(), [&](int x) { return x > bars[i - 1] && x < bars[i]; });
        if (!nameBetween)
            ++adjacentBars;
    }
    QCOMPARE(adjacentBars, 3);
}

void TestRunnerPainter::textStaysInsideTheMargins()
{
    m_fixture->set(euro, QStringLiteral("Евро  34,50"), QStringLiteral("  (+0,25)"), 1);
    for (const int scrollPos : {-3, 0, 2, 60}) {
        const QImage image = paint(300, scrollPos);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool inside = x >= 5 && x < image.width() - 5 && y >= 5 && y < image.height() - 5;
                if (!inside && image.pixelColor(x, y).rgb() != black.rgb())
                    QFAIL(qPrintable(QStringLiteral("text at %1, %2 from %3").arg(x).arg(y).arg(scrollPos)));
            }
        }
    }
}

void TestRunnerPainter::trendColoursFollowTheBackground()
{
    m_fixture->set(euro, QStringLiteral("Евро  34,25"), QStringLiteral("  (-0,25)"), 2);
    m_fixture->set(dollar, QStringLiteral("Доллар США  28,61"), QStringLiteral("  (+0,11)"), 1);
    // A red background: the falling euro in aqua instead of red, the rising dollar in green.
    const QImage onRed = paint(900, 0, QColor(255, 0, 0));
    QVERIFY(!columnsOf(onRed, aqua).isEmpty());
    QVERIFY(!columnsOf(onRed, QColor(0, 128, 0)).isEmpty());
    // Black: the dollar in lime, the euro in red.
    const QImage onBlack = paint(900, 0);
    QVERIFY(!columnsOf(onBlack, QColor(0, 255, 0)).isEmpty());
    QVERIFY(!columnsOf(onBlack, QColor(255, 0, 0)).isEmpty());
}

void TestRunnerPainter::wrapsWithoutSeam()
{
    m_fixture->set(euro, QStringLiteral("Евро  34,50"));
    const int width = copyWidth();
    int kept = 0;
    const QImage atStart = paint(400, 0, black, &kept);
    QCOMPARE(kept, 0);
    // The second copy reaches the left edge: the position jumps back to 0, the picture is the
    // same as at the start.
    const QImage secondCopyAtEdge = paint(400, -width, black, &kept);
    QCOMPARE(kept, 0);
    QCOMPARE(secondCopyAtEdge, atStart);
    paint(400, -width + 1, black, &kept);
    QCOMPARE(kept, -width + 1);
    paint(400, 17, black, &kept);
    QCOMPARE(kept, 17);
}

void TestRunnerPainter::currenciesInBoardOrder()
{
    // The dollar (lime) stands above the euro (red) at first; moved below it, it follows it.
    m_fixture->set(euro, QStringLiteral("Евро  34,25"), QString(), 2);
    m_fixture->set(dollar, QStringLiteral("Доллар США  28,61"), QString(), 1);
    const auto limeFirst = [&] {
        const QImage image = paint(700, 0);
        const QList<int> lime = columnsOf(image, QColor(0, 255, 0));
        const QList<int> red = columnsOf(image, QColor(255, 0, 0));
        return !lime.isEmpty() && !red.isEmpty() && lime.first() < red.first();
    };
    QVERIFY(limeFirst());
    std::swap(m_fixture->valuta[CatalogueIndex(euro)].Order, m_fixture->valuta[CatalogueIndex(dollar)].Order);
    QVERIFY(!limeFirst());
}

int TestRunnerPainter::fillLine(int count, const QFont& font, const QString& nameSuffix)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics regular(font);
    const QFontMetrics heavy(bold);
    // Every currency ends with a regular change piece, so every separator is regular.
    int width = regular.horizontalAdvance(RunnerPainter::Separator);
    for (int index = 1; index <= count; ++index) {
        const QString name = valutaName(CatalogueIndex(index)) + nameSuffix +
                             QStringLiteral("  %1,%2").arg(index * 7).arg(1234 + index);
        const QString change = QStringLiteral("  (%1%2)").arg(index % 2 ? "+" : "-").arg(index * 0.0123);
        m_fixture->set(index, name, change, 1 + index % 2);
        width += regular.horizontalAdvance(RunnerPainter::Separator) + heavy.horizontalAdvance(name) +
                 regular.horizontalAdvance(change);
    }
    return width;
}

bool TestRunnerPainter::framesMatch(RunnerPainter& cached, RunnerPainter& direct, QImage blank, int scrollPos,
                                    int* kept)
{
    QImage fromStrip = blank;
    QImage pieceByPiece = blank;
    int keptByStrip = 0;
    int keptByPieces = 0;
    {
        QPainter painter(&fromStrip);
        keptByStrip = cached.paint(painter, blank.deviceIndependentSize().toSize(), scrollPos);
    }
    {
        QPainter painter(&pieceByPiece);
        keptByPieces = direct.paintDirect(painter, blank.deviceIndependentSize().toSize(), scrollPos);
    }
    if (kept)
        *kept = keptByStrip;
    return fromStrip == pieceByPiece && keptByStrip == keptByPieces;
}

void TestRunnerPainter::framesCopiedFromTheStrip_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("seeThrough");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("pixelRatio");
    QTest::newRow("black") << black << false << int(QImage::Format_ARGB32_Premultiplied) << 16 << 1;
    QTest::newRow("white, opaque window")
        << QColor(255, 255, 255) << false << int(QImage::Format_RGB32) << 16 << 1;
    QTest::newRow("see-through") << black << true << int(QImage::Format_ARGB32_Premultiplied) << 16 << 1;
    QTest::newRow("navy, large") << navy << false << int(QImage::Format_ARGB32_Premultiplied) << 40 << 1;
    QTest::newRow("two device pixels a pixel")
        << black << false << int(QImage::Format_ARGB32_Premultiplied) << 16 << 2;
}

// The ticker's frames copied from the strip are, pixel for pixel, the frames drawn piece by
// piece: as the line enters, at the margin, where one copy meets the next and across the wrap.
void TestRunnerPainter::framesCopiedFromTheStrip()
{
    QFETCH(QColor, background);
    QFETCH(bool, seeThrough);
    QFETCH(int, format);
    QFETCH(int, pixelSize);
    QFETCH(int, pixelRatio);
    const QFont font = smoothFont(pixelSize);
    const int width = fillLine(30, font);
    QImage blank(508 * pixelRatio, (QFontMetrics(font).height() + 10) * pixelRatio, QImage::Format(format));
    blank.setDevicePixelRatio(pixelRatio);
    blank.fill(seeThrough ? QColor(Qt::transparent) : background);

    RunnerPainter cached(m_fixture->line);
    RunnerPainter direct(m_fixture->line);
    for (RunnerPainter* painter : {&cached, &direct}) {
        painter->setFont(font);
        painter->setBackground(background);
        painter->setSeeThrough(seeThrough);
    }
    for (const int scrollPos : {508, 300, 6, 5, 0, -1, -width / 2, -width + 200, -width + 1})
        QVERIFY2(framesMatch(cached, direct, blank, scrollPos), qPrintable(at(scrollPos)));
    // Step by step across the wrap, as the timer does.
    int scrollPos = -width + 3;
    for (int step = 0; step < 6; ++step) {
        const int next = scrollPos - 1;
        QVERIFY2(framesMatch(cached, direct, blank, next, &scrollPos), qPrintable(at(next)));
    }
    QCOMPARE(scrollPos, -3);
}

void TestRunnerPainter::changesMidRun_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"rates", "trends", "board order", "background", "font", "see-through"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Whatever changes while the line scrolls is on the next frame.
void TestRunnerPainter::changesMidRun()
{
    QFETCH(QString, change);
    fillLine(4, plainFont());
    QImage blank(508, QFontMetrics(plainFont()).height() + 10, QImage::Format_ARGB32_Premultiplied);
    blank.fill(black);
    RunnerPainter cached(m_fixture->line);
    RunnerPainter direct(m_fixture->line);
    for (RunnerPainter* painter : {&cached, &direct})
        painter->setFont(plainFont());
    for (int scrollPos = 40; scrollPos > 37; --scrollPos)
        QVERIFY2(framesMatch(cached, direct, blank, scrollPos), qPrintable(at(scrollPos)));

    QImage before = blank;
    {
        QPainter painter(&before);
        direct.paintDirect(painter, blank.size(), 37);
    }
    RunnerLine& line = m_fixture->line;
    if (change == QLatin1String("rates")) {
        for (int index = 1; index <= 4; ++index)
            line.RunnerText[index] = valutaName(CatalogueIndex(index)) + QStringLiteral("  99,99");
    } else if (change == QLatin1String("trends")) {
        for (int index = 1; index <= 4; ++index)
            line.RunnerTrend[index] = line.RunnerTrend[index] == 1 ? 2 : 1;
    } else if (change == QLatin1String("board order")) {
        std::swap(m_fixture->valuta[CatalogueIndex(1)].Order, m_fixture->valuta[CatalogueIndex(2)].Order);
    } else {
        for (RunnerPainter* painter : {&cached, &direct}) {
            if (change == QLatin1String("background"))
                painter->setBackground(navy); // dark as black: the text keeps its colours
            else if (change == QLatin1String("font"))
                painter->setFont(smoothFont(12));
            else
                painter->setSeeThrough(true);
        }
        if (change == QLatin1String("background"))
            blank.fill(navy);
        else if (change == QLatin1String("see-through"))
            blank.fill(Qt::transparent);
    }
    QImage after = blank;
    {
        QPainter painter(&after);
        direct.paintDirect(painter, blank.size(), 37);
    }
    QVERIFY(after != before);
    QVERIFY2(framesMatch(cached, direct, blank, 37), qPrintable(at(37)));
}

void TestRunnerPainter::longLinesAndWideWindows_data()
{
    QTest::addColumn<int>("currencies");
    QTest::addColumn<QString>("nameSuffix");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("windowWidth");
    // Far wider than a strip may be (and than an image can be painted): the strip keeps a
    // stretch of it and moves along.
    QTest::newRow("every currency, long names, big font")
        << BuiltInValutaCount - 1 << QStringLiteral(" (курс Банка России на сегодня)") << 60 << 900;
    // Too wide for a strip with room to scroll: drawn piece by piece.
    QTest::newRow("window wider than a strip") << 30 << QString() << 16 << RunnerPainter::MaxStripWidth;
}

void TestRunnerPainter::longLinesAndWideWindows()
{
    QFETCH(int, currencies);
    QFETCH(QString, nameSuffix);
    QFETCH(int, pixelSize);
    QFETCH(int, windowWidth);
    const QFont font = smoothFont(pixelSize);
    const int width = fillLine(currencies, font, nameSuffix);
    QImage blank(windowWidth, QFontMetrics(font).height() + 10, QImage::Format_ARGB32_Premultiplied);
    blank.fill(black);
    RunnerPainter cached(m_fixture->line);
    RunnerPainter direct(m_fixture->line);
    for (RunnerPainter* painter : {&cached, &direct})
        painter->setFont(font);
    const QList<int> positions{windowWidth - 50, 0, -20000, -21000, -40000, -20000, -width + 300, -width + 1};
    // The letters' own caches fill up first, so that the heap afterwards shows the strip.
    for (const int scrollPos : positions) {
        QImage frame = blank;
        QPainter painter(&frame);
        direct.paintDirect(painter, blank.size(), scrollPos);
    }
    const qint64 heapBefore = heapInUse();

    int kept = 0;
    for (const int scrollPos : positions)
        QVERIFY2(framesMatch(cached, direct, blank, scrollPos), qPrintable(at(scrollPos)));
    QVERIFY2(framesMatch(cached, direct, blank, -width, &kept), qPrintable(at(-width)));
    QCOMPARE(kept, 0);
    // The strip stays within its bounds however long the line or wide the window.
    const qint64 grown = heapInUse() - heapBefore;
    QVERIFY2(grown < 4 * qint64(RunnerPainter::MaxStripPixels) + 4 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 bytes more").arg(grown)));
}

QTEST_MAIN(TestRunnerPainter)
#include "tst_runnerpainter.moc"
