/*
 * Drives a real ticker window through its menu actions, timer, strips, mouse events and font
 * dialog, then compares its state and the settings file with fixed numbers. A test takes its
 * window from makeWindow(), which opens the settings file on the first call and reuses that
 * registry until it is reset, so settings are written to the file before the window is made. To
 * see what was truly stored, a test lets the window go, resets the registry and makes a second
 * window. Scroll steps are either forced one by one with tick() or left to the running timer,
 * where FrameCheck inspects the window's paints.
 */
#include "NamedChild.h"
#include "RunnerWindowFixture.h"
#include "catalogue/Catalogue.h"
#include "ticker/RunnerFontDialog.h"
#include "ticker/RunnerForm.h"
#include "ticker/RunnerPainter.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// Delivers the event straight to the widget, so a point outside it, such as (-28, 5) on a narrow
// strip, still arrives as it would under a mouse grab. The global position comes from where the
// widget is at the moment of the call, which matters once a drag has moved it.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // In Qt a move names no button of its own; the buttons held down travel in the separate
    // `buttons` argument.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// At every paint of the ticker, before it draws: the pixels the window keeps (all but the region
// about to be painted) against the line drawn piece by piece at the window's scroll position.
class FrameCheck : public QObject
{
public:
    // The window must be built first and outlive the check, which keeps references to both the
    // window and the line.
    FrameCheck(TfmRunner& window, const RunnerLine& line) : m_window(window), m_direct(line)
    {
        // Has to equal the font the window uses, here the default one of a ticker without stored
        // font settings; any other would make the kept pixels differ.
        m_direct.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
        window.installEventFilter(this);
    }

    // Paints narrower than the text area, each of which had its kept pixels compared.
    int partialPaints = 0;
    // Paints at least as wide as the text area; they keep nothing worth comparing.
    int wholePaints = 0;
    // Sum of differing pixels over all partial paints, so a single bad frame leaves it above zero
    // for the rest of the test.
    int keptPixelsWrong = 0;

protected:
    // An event filter runs before the window's own handler, so the screen still holds the previous
    // frame, already moved. It returns false on every path, or the window would never get to
    // paint.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !m_window.isVisible())
            return false;
        const QRegion painted = static_cast<QPaintEvent*>(event)->region();
        // Judged by the bounding rectangle's width alone: a narrow column at the right edge is
        // partial, a region spanning the text area is whole.
        if (painted.boundingRect().width() >= RunnerPainter::textArea(m_window.size()).width()) {
            ++wholePaints;
            return false;
        }
        ++partialPaints;
        // Taken from the screen because QWidget::grab() would render the widget afresh, hiding
        // stale pixels and sending another paint through this filter.
        const QImage shown = m_window.screen()
                                 ->grabWindow(m_window.winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage expected(m_window.size(), QImage::Format_ARGB32_Premultiplied);
        // Point sizes turn into pixels by the image's resolution, so it must match the window's.
        // At 96 dpi this gives 96 / 0.0254 = 3779.5, rounded to 3780 dots per metre.
        expected.setDotsPerMeterX(qRound(m_window.logicalDpiX() / 0.0254));
        expected.setDotsPerMeterY(qRound(m_window.logicalDpiY() / 0.0254));
        expected.fill(Qt::black);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&expected);
            m_direct.paintDirect(painter, expected.size(), m_window.scrollPos());
        }
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                // Both images are read with the same x and y, which relies on one device pixel per
                // logical pixel. Pixels in the painted region are skipped, since the window has
                // yet to draw them.
                if (!painted.contains(QPoint(x, y)) && shown.pixel(x, y) != expected.pixel(x, y))
                    ++keptPixelsWrong;
            }
        }
        return false;
    }

private:
    TfmRunner& m_window;
    RunnerPainter m_direct;
};

// One tick of the scroll timer, as when its interval has passed.
void tick(TfmRunner& window)
{
    // Calls the signal by name, because QTimer::timeout is private to its class and cannot be
    // emitted from here. The slots run before the call returns; the timer's own schedule goes on
    // unchanged.
    QVERIFY(QMetaObject::invokeMethod(namedChild<QTimer>(window, "tmRunner"), "timeout"));
}

} // namespace

// The ticker window under the offscreen platform, with its settings in a temporary file.
class TestRunnerForm : public QObject, private RunnerWindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test, and around every data row of a test
    // that has a _data slot, so rows share no window or settings.
    void init();
    void cleanup();
    void firstRun();
    void onlyLeftStored();
    void settingsWrittenAtDestruction();
    void scrollsOnePixelPerTick();
    void movesItsPicturePaintingOnlyWhatComesIntoView_data();
    void movesItsPicturePaintingOnlyWhatComesIntoView();
    void screenReaderReadsTheLine();
    void speeds();
    void onTopFollowsTheCheckMark();
    void edgeStrips();
    void draggingSnapsToTheWorkArea();
    void hoverOverSeeThroughTicker();
    void altF4ClosesAndSwitchesOff();
    void fontDialogCancelUndoesApply();
    void fontDialogOk();
};

void TestRunnerForm::init()
{
    setUp();
}

// A window held by a test's local pointer is gone by now, as it must be: it refers to the registry
// released here.
void TestRunnerForm::cleanup()
{
    tearDown();
}

// With no settings file, everything checked here is a default; several other tests count from the
// position (301, 140) and width 508.
void TestRunnerForm::firstRun()
{
    auto window = makeWindow();
    QVERIFY(window->isVisible());
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->windowType(), Qt::Tool); // no taskbar button
    QCOMPARE(window->pos(), QPoint(301, 140));
    QCOMPARE(window->width(), 508);
    // The metrics are taken for the window as paint device, so they use its resolution; the 10 is
    // what the window adds to the font's height.
    QCOMPARE(window->height(),
             QFontMetrics(QFont(QStringLiteral("MS Sans Serif"), 8), window.get()).height() + 10);
    QCOMPARE(window->background(), QColor(0, 0, 0));
    QVERIFY(namedChild<QAction>(*window, "miOnTop")->isChecked());
    QVERIFY(namedChild<QAction>(*window, "miNormal")->isChecked());
    QCOMPARE(namedChild<QTimer>(*window, "tmRunner")->interval(), 20);
    QVERIFY(namedChild<QTimer>(*window, "tmRunner")->isActive());
    QCOMPARE(window->GetAlphaLevel(), 0);
    QVERIFY(namedChild<QAction>(*window, "miAlphaBlend0")->isChecked());
    // This platform cannot make a window translucent: the submenu is hidden.
    QCOMPARE(namedChild<QMenu>(*window, "miAlphaBlend")->menuAction()->isVisible(),
             TfmRunner::transparencyAvailable());
    QCOMPARE(namedChild<QAction>(*window, "N1")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
}

// Each value falls back on its own: a stored left of 0x14 = 20 must not disturb the default top,
// width, mark or colour.
void TestRunnerForm::onlyLeftStored()
{
    writeSettings("\"RunnerLeft\"=dword:00000014\r\n");
    auto window = makeWindow();
    QCOMPARE(window->pos(), QPoint(20, 140));
    QCOMPARE(window->width(), 508);
    QVERIFY(namedChild<QAction>(*window, "miOnTop")->isChecked());
    QCOMPARE(window->background(), QColor(0, 0, 0));
}

void TestRunnerForm::settingsWrittenAtDestruction()
{
    {
        auto window = makeWindow();
        window->move(40, 50);
        window->resize(300, window->height());
        namedChild<QAction>(*window, "miOnTop")->setChecked(false);
        namedChild<QAction>(*window, "miSlow")->trigger();
        namedChild<QAction>(*window, "miAlphaBlend60")->trigger();
        // Queued before the dialog opens, because triggering N4 returns only once the modal dialog
        // has closed; the dialog's own event loop runs this.
        QTimer::singleShot(0, this, [] {
            auto* dialog = qobject_cast<RunnerFontDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QFont font(QStringLiteral("DejaVu Serif"), 12);
            font.setBold(true);
            font.setUnderline(true);
            dialog->setCurrentFont(font);
            dialog->setColour(QColor(0, 0, 255));
            dialog->accept();
        });
        namedChild<QAction>(*window, "N4")->trigger();
    }
    // Without the reset makeWindow() would reuse the same Registry, and the test would show only
    // what that object remembers.
    m_registry.reset(); // the file is read anew
    auto window = makeWindow();
    QCOMPARE(window->pos(), QPoint(40, 50));
    QCOMPARE(window->width(), 300);
    QVERIFY(!namedChild<QAction>(*window, "miOnTop")->isChecked());
    QCOMPARE(window->GetSpeed(), RunnerSettings::Speed::Slow);
    // Levels count in steps of 20 per cent: the item for 60 gives 60 / 20 = 3.
    QCOMPARE(window->GetAlphaLevel(), 3);
    QCOMPARE(window->background(), QColor(0, 0, 255));
    // Bold is not kept; the other style bits are.
    QFile file(fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("\"RunnerFontName\"=\"DejaVu Serif\""));
    QVERIFY(text.contains("\"RunnerFontSize\"=dword:0000000c"));
    QVERIFY(text.contains("\"RunnerFontStyle\"=dword:00000002"));
    // Blue takes the third byte from the right, so QColor(0, 0, 255) is stored as 00ff0000, not in
    // Qt's own order of 000000ff.
    QVERIFY(text.contains("\"RunnerColor\"=dword:00ff0000"));
}

void TestRunnerForm::scrollsOnePixelPerTick()
{
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // From here on no event loop runs, so the window's own timer cannot add steps to the two
    // forced below.
    window->repaint();
    // The line enters from the right edge.
    QCOMPARE(window->scrollPos(), 508);
    tick(*window);
    tick(*window);
    QCOMPARE(window->scrollPos(), 506);
}

void TestRunnerForm::movesItsPicturePaintingOnlyWhatComesIntoView_data()
{
    QTest::addColumn<QString>("change");
    // The row's name is also its value; the test picks the change to make by comparing this text.
    for (const char* change : {"rates", "trends", "board order"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Each step moves what the window shows and paints only the column coming into view; a new line
// is painted whole. Every frame is the one the line drawn piece by piece gives.
void TestRunnerForm::movesItsPicturePaintingOnlyWhatComesIntoView()
{
    QFETCH(QString, change);
    // Index 1 gives "11,25", "(+0,01)" and trend 1; index 2 has trend 2 and index 3 trend 3 % 3 =
    // 0, so all three trends are drawn. The Euro piece from setUp() stays on the line.
    for (int index = 1; index <= 3; ++index)
        m_fixture->set(index, valutaName(CatalogueIndex(index)) + QStringLiteral("  1%1,25").arg(index),
                       QStringLiteral("  (+0,0%1)").arg(index), index % 3);
    // The narrowest ticker, so that the line soon fills it.
    writeSettings("\"RunnerLeft\"=dword:0000012d\r\n\"RunnerTop\"=dword:0000008c\r\n"
                  "\"RunnerWidth\"=dword:00000064\r\n");
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The stored 0x64 is 100, the least width the edge strips allow as well.
    QCOMPARE(window->width(), 100);
    namedChild<QAction>(*window, "miFast")->trigger();
    FrameCheck check(*window, m_fixture->line);
    // The real timer does the scrolling: from 100 to below 0 takes 101 steps, about a second at 10
    // ms each, within the macro's default five seconds.
    QTRY_VERIFY(window->scrollPos() < 0);
    // Guards against an empty success: with no partial paints the count of wrong pixels would be
    // zero too. The bound is well under 101 because Qt may merge updates.
    QVERIFY(check.partialPaints >= 20);
    QCOMPARE(check.keptPixelsWrong, 0);

    // As a refresh of the rates or a move of a board row changes the line.
    const int wholeBefore = check.wholePaints;
    // None of the three branches tells the window; it has to notice the new line by itself. The
    // first replaces the text and also clears the change and trend, the second turns only the
    // trend from 1 to 2, the third swaps only the places of 1 and 3.
    if (change == QLatin1String("rates"))
        m_fixture->set(1, valutaName(CatalogueIndex(1)) + QStringLiteral("  99,99"));
    else if (change == QLatin1String("trends"))
        m_fixture->line.RunnerTrend[1] = m_fixture->line.RunnerTrend[1] == 1 ? 2 : 1;
    else
        std::swap(m_fixture->valuta[CatalogueIndex(1)].Order, m_fixture->valuta[CatalogueIndex(3)].Order);
    const int partialBefore = check.partialPaints;
    QTRY_VERIFY(check.partialPaints >= partialBefore + 20);
    QCOMPARE(check.keptPixelsWrong, 0);
    // Exactly one whole paint is allowed: none would leave old pixels behind, and more would mean
    // the window had not gone back to moving its picture.
    QCOMPARE(check.wholePaints, wholeBefore + 1);
}

void TestRunnerForm::screenReaderReadsTheLine()
{
    m_fixture->set(31, QStringLiteral("Доллар США  28,60"), QStringLiteral("  (-0,10)"), 2);
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->repaint();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(window.get());
    QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Бегущая строка"));
    // The double spaces that set pieces apart on screen become single ones here, and currencies
    // are parted by a bar.
    QCOMPARE(node->text(QAccessible::Description),
             QStringLiteral("Доллар США 28,60 (-0,10) | Евро 34,50 (+0,25)"));
    // The line changes with the rates.
    m_fixture->set(31, QString());
    // The same accessible node is asked again, so the description must follow the line and not be
    // fixed when the node is made.
    window->repaint();
    QCOMPARE(node->text(QAccessible::Description), QStringLiteral("Евро 34,50 (+0,25)"));
}

void TestRunnerForm::speeds()
{
    auto window = makeWindow();
    namedChild<QAction>(*window, "miFast")->trigger();
    QCOMPARE(namedChild<QTimer>(*window, "tmRunner")->interval(), 10);
    QCOMPARE(window->GetSpeed(), RunnerSettings::Speed::Fast);
    namedChild<QAction>(*window, "miSlow")->trigger();
    QCOMPARE(namedChild<QTimer>(*window, "tmRunner")->interval(), 50);
    QCOMPARE(window->GetSpeed(), RunnerSettings::Speed::Slow);
    namedChild<QAction>(*window, "miNormal")->trigger();
    QCOMPARE(namedChild<QTimer>(*window, "tmRunner")->interval(), 20);
    QCOMPARE(window->GetSpeed(), RunnerSettings::Speed::Normal);
}

void TestRunnerForm::onTopFollowsTheCheckMark()
{
    auto window = makeWindow();
    // Never made top-most at creation: the first tick does it.
    QVERIFY(!window->isTopMost());
    // Changing window flags in Qt can hide or move a window, hence the checks of position and
    // visibility around the switch.
    const QPoint where = window->pos();
    tick(*window);
    QVERIFY(window->isTopMost());
    QVERIFY(window->isVisible());
    QCOMPARE(window->pos(), where);
    namedChild<QAction>(*window, "miOnTop")->trigger();
    QVERIFY(window->isTopMost()); // the click only changes the mark
    tick(*window);
    QVERIFY(!window->isTopMost());
    QVERIFY(window->isVisible());
}

void TestRunnerForm::edgeStrips()
{
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->repaint();
    QCOMPARE(window->scrollPos(), 508);

    // The right strip pulled 30 pixels in: the line that had not entered starts at the new edge.
    sendMouse(namedChild<QWidget>(*window, "laRight"), QEvent::MouseButtonPress, QPoint(2, 5),
              Qt::LeftButton);
    // Points are relative to the strip. From 2 to -28 is -30, so the width is 508 - 30 = 478, and
    // the scroll position follows the new edge.
    sendMouse(namedChild<QWidget>(*window, "laRight"), QEvent::MouseMove, QPoint(-28, 5), Qt::LeftButton);
    QCOMPARE(window->width(), 478);
    QCOMPARE(window->scrollPos(), 478);
    QCOMPARE(namedChild<QWidget>(*window, "laRight")->x(), 474);
    sendMouse(namedChild<QWidget>(*window, "laRight"), QEvent::MouseButtonRelease, QPoint(2, 5),
              Qt::NoButton);

    // The left strip pulled 40 pixels in: the window narrows from its left.
    sendMouse(namedChild<QWidget>(*window, "laLeft"), QEvent::MouseButtonPress, QPoint(1, 5), Qt::LeftButton);
    // From 1 to 41 is +40: left 301 + 40 = 341 and width 478 - 40 = 438, so the right edge stays
    // at 779.
    sendMouse(namedChild<QWidget>(*window, "laLeft"), QEvent::MouseMove, QPoint(41, 5), Qt::LeftButton);
    QCOMPARE(window->pos(), QPoint(341, 140));
    QCOMPARE(window->width(), 438);

    // Below 100 pixels nothing changes, from either edge.
    sendMouse(namedChild<QWidget>(*window, "laLeft"), QEvent::MouseMove, QPoint(340, 5), Qt::LeftButton);
    QCOMPARE(window->pos(), QPoint(341, 140));
    QCOMPARE(window->width(), 438);
    sendMouse(namedChild<QWidget>(*window, "laLeft"), QEvent::MouseButtonRelease, QPoint(1, 5), Qt::NoButton);
    sendMouse(namedChild<QWidget>(*window, "laRight"), QEvent::MouseButtonPress, QPoint(0, 5),
              Qt::LeftButton);
    sendMouse(namedChild<QWidget>(*window, "laRight"), QEvent::MouseMove, QPoint(-339, 5), Qt::LeftButton);
    QCOMPARE(window->width(), 438);
    // One pixel less than the refused pull: 438 - 338 = 100 is just allowed. The same press still
    // counts, as the refused move changed nothing.
    sendMouse(namedChild<QWidget>(*window, "laRight"), QEvent::MouseMove, QPoint(-338, 5), Qt::LeftButton);
    QCOMPARE(window->width(), 100);
    sendMouse(namedChild<QWidget>(*window, "laRight"), QEvent::MouseButtonRelease, QPoint(0, 5),
              Qt::NoButton);
    // Moves without a press resize nothing.
    sendMouse(namedChild<QWidget>(*window, "laRight"), QEvent::MouseMove, QPoint(50, 5), Qt::NoButton);
    QCOMPARE(window->width(), 100);
}

void TestRunnerForm::draggingSnapsToTheWorkArea()
{
    auto window = makeWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint press(50, 10);
    // Drags the window by a fixed point inside it so that its top left corner would land on
    // `topLeft` if nothing snapped.
    const auto dragTo = [&](QPoint topLeft) {
        sendMouse(window.get(), QEvent::MouseButtonPress, press, Qt::LeftButton);
        // The point is local to the window, so its present position is taken off; mapToGlobal()
        // adds it back and the pointer ends at topLeft + press.
        sendMouse(window.get(), QEvent::MouseMove, press + topLeft - window->pos(), Qt::LeftButton);
        sendMouse(window.get(), QEvent::MouseButtonRelease, press, Qt::NoButton);
    };
    // Nine pixels from an edge snaps and ten does not. The 200 keeps the top edge out of reach, so
    // only one axis is tested.
    dragTo(QPoint(area.left() + 9, area.top() + 200));
    QCOMPARE(window->pos(), QPoint(area.left(), area.top() + 200));
    dragTo(QPoint(area.left() + 10, area.top() + 200));
    QCOMPARE(window->pos(), QPoint(area.left() + 10, area.top() + 200));
    dragTo(QPoint(area.left() + 100, area.top() + 9));
    QCOMPARE(window->pos(), QPoint(area.left() + 100, area.top()));
    // Uses x plus width because QRect::right() is one less than that, which would put the flush
    // position a pixel off.
    const int flushRight = area.x() + area.width() - window->width();
    const int flushBottom = area.y() + area.height() - window->height();
    dragTo(QPoint(flushRight - 9, flushBottom - 9));
    QCOMPARE(window->pos(), QPoint(flushRight, flushBottom));
    dragTo(QPoint(flushRight - 10, flushBottom - 10));
    QCOMPARE(window->pos(), QPoint(flushRight - 10, flushBottom - 10));
    // A right button press does not drag.
    QMouseEvent press2(QEvent::MouseButtonPress, QPointF(press), QPointF(window->mapToGlobal(press)),
                       Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press2);
    // Carries the right button as held, so a window that took any press for a drag would move by
    // (30, 30).
    sendMouse(window.get(), QEvent::MouseMove, press + QPoint(30, 30), Qt::RightButton);
    QCOMPARE(window->pos(), QPoint(flushRight - 10, flushBottom - 10));
}

// Hovering shows the ticker opaque for a while but leaves the chosen level alone: GetAlphaLevel()
// and the menu's mark must still say 5 throughout.
void TestRunnerForm::hoverOverSeeThroughTicker()
{
    {
        auto window = makeWindow();
        namedChild<QAction>(*window, "miAlphaBlend100")->trigger();
        QCOMPARE(window->GetAlphaLevel(), 5);

        // Enter and leave events are made by hand, so the result does not depend on where the
        // platform's pointer is.
        QEnterEvent enter(QPointF(10, 5), QPointF(10, 5), window->mapToGlobal(QPointF(10, 5)));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(window->isHoverOpaque());
        QCOMPARE(window->GetAlphaLevel(), 5);
        QVERIFY(namedChild<QAction>(*window, "miAlphaBlend100")->isChecked());
        QVERIFY(!namedChild<QAction>(*window, "miAlphaBlend0")->isChecked());
        QApplication::sendEvent(window.get(), &leave);
        QVERIFY(!window->isHoverOpaque());

        // While an edge strip is pulled the pointer changes nothing; its release ends the hover.
        QApplication::sendEvent(window.get(), &enter);
        sendMouse(namedChild<QWidget>(*window, "laLeft"), QEvent::MouseButtonPress, QPoint(1, 5),
                  Qt::LeftButton);
        // The hover must outlast this leave, as the pointer can slip off the window during a pull;
        // the strip's release then ends it.
        QApplication::sendEvent(window.get(), &leave);
        QVERIFY(window->isHoverOpaque());
        sendMouse(namedChild<QWidget>(*window, "laLeft"), QEvent::MouseButtonRelease, QPoint(1, 5),
                  Qt::NoButton);
        QVERIFY(!window->isHoverOpaque());

        // Losing activation ends it too.
        QApplication::sendEvent(window.get(), &enter);
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(window.get(), &deactivate);
        QVERIFY(!window->isHoverOpaque());
        QCOMPARE(window->GetAlphaLevel(), 5);

        // Choosing another level ends the hover; levels 0..4 never start one.
        QApplication::sendEvent(window.get(), &enter);
        namedChild<QAction>(*window, "miAlphaBlend20")->trigger();
        QVERIFY(!window->isHoverOpaque());
        QCOMPARE(window->GetAlphaLevel(), 1);
        // The pointer is taken out first so that the next enter is a fresh one, at level 1.
        QApplication::sendEvent(window.get(), &leave);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(!window->isHoverOpaque());

        // Closed with the pointer over it, the level saved is the one chosen.
        namedChild<QAction>(*window, "miAlphaBlend100")->trigger();
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(window->isHoverOpaque());
    }
    // Makes the next window read level 5 from the file, showing that the passing opaque state was
    // not saved in its place.
    m_registry.reset();
    auto window = makeWindow();
    QCOMPARE(window->GetAlphaLevel(), 5);
    QVERIFY(namedChild<QAction>(*window, "miAlphaBlend100")->isChecked());
}

void TestRunnerForm::altF4ClosesAndSwitchesOff()
{
    // Ownership is given up because the window deletes itself after closing; a unique_ptr would
    // delete it a second time. QPointer turns null when that happens, which is what the wait below
    // looks for.
    QPointer<TfmRunner> window = makeWindow().release();
    window->activateWindow();
    // Qt matches the shortcut only in the active window, so the key press has to wait for
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    QVERIFY(!m_miRunner->isChecked());
    QTRY_VERIFY(!window); // destroyed once it closed
    QFile file(fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The left edge 0x12d is 301. The registry is still open here, so the settings must be in the
    // file by the time the window is gone.
    QVERIFY(file.readAll().contains("\"RunnerLeft\"=dword:0000012d"));
}

void TestRunnerForm::fontDialogCancelUndoesApply()
{
    auto window = makeWindow();
    tick(*window);
    QVERIFY(window->isTopMost());
    const int heightBefore = window->height();
    // Set at the end of the queued function, so the test cannot pass without the steps inside the
    // dialog having run.
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<RunnerFontDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->colour(), QColor(0, 0, 0)); // the dialog's colour is the background
        namedChild<QSpinBox>(*dialog, "edFontSize")->setValue(20);
        dialog->setColour(QColor(255, 0, 0));
        namedChild<QPushButton>(*dialog, "btApply")->click();
        QCOMPARE(window->background(), QColor(255, 0, 0));
        QVERIFY(window->height() > heightBefore);
        // While the dialog is open the ticker does not stay on top of it.
        tick(*window);
        // The on-top mark is still checked; the open dialog alone makes the tick lower the window,
        // and the first tick after closing raises it again.
        QVERIFY(!window->isTopMost());
        checked = true;
        dialog->reject();
    });
    namedChild<QAction>(*window, "N4")->trigger();
    QVERIFY(checked);
    QCOMPARE(window->background(), QColor(0, 0, 0));
    QCOMPARE(window->height(), heightBefore);
    tick(*window);
    QVERIFY(window->isTopMost());
}

// Here Apply is never pressed: accepting the dialog must by itself carry both colour and size to
// the window.
void TestRunnerForm::fontDialogOk()
{
    auto window = makeWindow();
    QTimer::singleShot(0, this, [] {
        auto* dialog = qobject_cast<RunnerFontDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setColour(QColor(0, 0, 255));
        namedChild<QSpinBox>(*dialog, "edFontSize")->setValue(16);
        dialog->accept();
    });
    namedChild<QAction>(*window, "N4")->trigger();
    QCOMPARE(window->background(), QColor(0, 0, 255));
    QFont expected(QStringLiteral("MS Sans Serif"), 16);
    QCOMPARE(window->height(), QFontMetrics(expected, window.get()).height() + 10);
}

// Widgets need a full QApplication, which this macro creates. The .moc include after it is needed
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestRunnerForm)
#include "tst_runnerform.moc"
