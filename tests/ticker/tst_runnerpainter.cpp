#include "RunnerFixture.h"
#include "ticker/RunnerPainter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>

namespace {

const QColor black(0, 0, 0);
const QColor aqua(0, 255, 255);
const QColor grey(128, 128, 128);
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

private:
    QImage paint(int width, int scrollPos, const QColor& background = black, int* result = nullptr);
    int copyWidth() const;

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
    std::swap(m_fixture->valuta[euro].Order, m_fixture->valuta[dollar].Order);
    QVERIFY(!limeFirst());
}

QTEST_MAIN(TestRunnerPainter)
#include "tst_runnerpainter.moc"
