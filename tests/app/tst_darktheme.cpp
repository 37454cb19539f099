#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "board/CurrencyPicker.h"
#include "chart/DiagForm.h"
#include "chart/RateChartView.h"
#include "system/clock/Clock.h"
#include "widgets/DateEdit.h"
#include "widgets/PageTabBar.h"
#include "widgets/ReadableColour.h"

#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// A dark theme as desktops give it to Qt programs: the Fusion style with a dark palette.
QPalette darkPalette()
{
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2a, 0x2a, 0x2a);
    const QColor text(0xee, 0xee, 0xee);
    // The shades of frames and bevels follow from the button and window colours.
    QPalette palette(window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}

// The colour that covers most of a picture: its ground.
QColor groundOf(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int count = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > count) {
            most = it.key();
            count = it.value();
        }
    return QColor::fromRgb(most);
}

// The best contrast against the ground among the pixels `chosen` picks.
double bestContrast(const QImage& image, const QColor& ground, const std::function<bool(QColor)>& chosen)
{
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (chosen(pixel))
                best = std::max(best, ReadableColour::contrastRatio(pixel, ground));
        }
    return best;
}

bool reddish(QColor colour)
{
    return colour.red() > colour.green() + 60 && colour.red() > colour.blue() + 60;
}

} // namespace

// The window under a dark theme, measured from rendered pixels: the glyphs of a board row and of
// the archive's tool bar, the chart and the picker's check boxes read against their ground.
class TestDarkTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void glyphsReadable_data();
    void glyphsReadable();
    void chartFollowsPalette();
    void pickerChecksReadable();

private:
    std::unique_ptr<RatesService> m_service;
    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<TfmMain> m_window;
};

void TestDarkTheme::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(QDate(2024, 3, 15));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    QJsonObject rates;
    for (int day = 1; day <= 15; ++day)
        rates.insert(QDate(2024, 3, day).toString(QStringLiteral("dd.MM.yyyy")),
                     QJsonObject{{"R01235", QJsonArray{"1", QStringLiteral("%1,5000").arg(88 + day % 4)}}});
    m_service = std::make_unique<RatesService>(rates);
    QVERIFY(m_service->isRunning());
    m_service->publish();
    m_sandbox = std::make_unique<UserSandbox>();
    m_window = std::make_unique<TfmMain>(QStringList(), m_sandbox->path());
    m_window->showAsStarted();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestDarkTheme::glyphsReadable_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::newRow("move up") << 0 << QStringLiteral("sb3_31");
    QTest::newRow("move down") << 0 << QStringLiteral("sb4_31");
    QTest::newRow("close") << 0 << QStringLiteral("sb2_31");
    QTest::newRow("chart") << 0 << QStringLiteral("sb1_31");
    QTest::newRow("archive: delete") << 2 << QStringLiteral("acDel");
    QTest::newRow("archive: select all") << 2 << QStringLiteral("acSelectAll");
}

void TestDarkTheme::glyphsReadable()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    auto* tabs = namedChild<PageTabBar>(*m_window, "pcTabs");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    QWidget* shown = m_window->findChild<QToolButton*>(button);
    if (auto* action = m_window->findChild<QAction*>(button))
        shown = namedChild<QToolBar>(*m_window, "ToolBar1")->widgetForAction(action);
    QVERIFY(shown && shown->isVisible());
    const QImage image = shown->grab().toImage();
    const QColor ground = groundOf(image);
    QVERIFY2(ReadableColour::relativeLuminance(ground) < 0.1, qPrintable(ground.name()));
    const double contrast = bestContrast(image, ground, [](QColor) { return true; });
    QVERIFY2(contrast >= 3.0, qPrintable(QString::number(contrast)));
}

// The dollar's chart over the first half of March: a dark ground, readable text and a red line
// that stands out from it.
void TestDarkTheme::chartFollowsPalette()
{
    QImage drawn;
    ModalAnswers::whenModal<TfmDiag>([&](TfmDiag* diag) {
        QTest::keyClick(namedChild<DateEdit>(*diag, "edStartDate"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(namedChild<DateEdit>(*diag, "edStartDate"), QStringLiteral("01032024"));
        QTest::mouseClick(namedChild<QPushButton>(*diag, "Button2"), Qt::LeftButton);
        QTest::qWait(0);
        drawn = namedChild<QWidget>(*diag, "chRate")->grab().toImage();
        diag->reject();
    });
    auto* tabs = namedChild<PageTabBar>(*m_window, "pcTabs");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTest::mouseClick(namedChild<QToolButton>(*m_window, "sb1_31"), Qt::LeftButton);
    QVERIFY(!drawn.isNull());
    const QColor ground = groundOf(drawn);
    QCOMPARE(ground, darkPalette().color(QPalette::Base));
    const double line = bestContrast(drawn, ground, reddish);
    QVERIFY2(line >= 3.0, qPrintable(QString::number(line)));
    const double text = bestContrast(drawn, ground, [](QColor pixel) { return !reddish(pixel); });
    QVERIFY2(text >= 4.5, qPrintable(QString::number(text)));
}

// The check boxes of the currency picker, empty and checked, stand out from the list's ground.
void TestDarkTheme::pickerChecksReadable()
{
    QList<double> contrasts;
    ModalAnswers::whenModal<CurrencyPicker>([&](CurrencyPicker* picker) {
        auto* list = namedChild<QListWidget>(*picker, "lbValuta");
        const QImage drawn = list->viewport()->grab().toImage();
        const QColor ground = groundOf(drawn);
        // The first lines, and the checked ones of the watched currencies.
        for (int row = 0; row < list->count(); ++row) {
            const QRect line = list->visualItemRect(list->item(row));
            if ((row > 3 && list->item(row)->checkState() == Qt::Unchecked) ||
                !list->viewport()->rect().contains(line))
                continue;
            // The box stands at the start of the line, before the text.
            const qreal ratio = drawn.devicePixelRatio();
            const QImage box =
                drawn.copy(QRect(line.topLeft() * ratio, QSize(line.height(), line.height()) * ratio));
            contrasts.append(bestContrast(box, ground, [](QColor) { return true; }));
        }
        picker->reject();
    });
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!contrasts.isEmpty());
    for (const double contrast : std::as_const(contrasts))
        QVERIFY2(contrast >= 3.0, qPrintable(QString::number(contrast)));
}

QTEST_MAIN(TestDarkTheme)
#include "tst_darktheme.moc"
