// The ticker on a real X server: a private Xvfb display started by the test itself.
#include "NamedChild.h"
#include "PrivateXServer.h"
#include "RunnerFixture.h"
#include "formats/registry/Registry.h"
#include "ticker/RunnerForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// Xlib's macros clash with Qt's names: its header comes after Qt's.
#include <X11/Xlib.h>

namespace {

// Stands in for a compositing manager: a connection of its own to the X server owns the selection
// that a compositing manager holds while it runs; closing the connection gives it up.
class CompositorSelection
{
public:
    CompositorSelection() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        const Window window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        const QByteArray name =
            QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(DefaultScreen(m_display));
        const Atom selection = XInternAtom(m_display, name.constData(), False);
        XSetSelectionOwner(m_display, selection, window, CurrentTime);
        m_owned = XGetSelectionOwner(m_display, selection) == window;
    }
    ~CompositorSelection()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    CompositorSelection(const CompositorSelection&) = delete;
    CompositorSelection& operator=(const CompositorSelection&) = delete;

    bool isOwned() const { return m_owned; }

private:
    Display* m_display;
    bool m_owned = false;
};

bool hasPixel(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
        }
    }
    return false;
}

bool hasAlpha(const QImage& image, int alpha)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == alpha)
                return true;
        }
    }
    return false;
}

} // namespace

class TestRunnerX11 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showsTheLineOnTheScreen();
    void appearsWithoutTakingTheKeyboard();
    void transparencyFollowsCompositor();
    void transparencyLevels();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Registry> m_registry;
    RunnerFixture m_fixture;
    QAction m_miRunner;
};

void TestRunnerX11::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<Registry>(m_dir->filePath(QStringLiteral("Kovrida.reg")));
    for (int index = 1; index <= 12; ++index)
        m_fixture.set(index, valutaName(CatalogueIndex(index)) + QStringLiteral("  12,34"),
                      QStringLiteral("  (+0,5)"), index % 3);
}

void TestRunnerX11::showsTheLineOnTheScreen()
{
    TfmRunner window(m_fixture.line, *m_registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"),
                     &m_miRunner);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A tick makes it top-most without moving it, and the line scrolls in.
    const QPoint where = window.pos();
    QTRY_VERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QTRY_VERIFY(window.scrollPos() < window.width() - 20);
    QGuiApplication::sync(); // a move the X server made would have arrived by now
    QVERIFY(window.isVisible());
    QCOMPARE(window.pos(), where);

    // What the X server shows: black background, grey separators, coloured names.
    const auto shot = [&window] {
        return window.screen()
            ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
            .toImage();
    };
    const auto showsLine = [](const QImage& image) {
        return hasPixel(image, QColor(128, 128, 128)) || hasPixel(image, QColor(0, 255, 255)) ||
               hasPixel(image, QColor(0, 255, 0)) || hasPixel(image, QColor(255, 0, 0));
    };
    QTRY_VERIFY(showsLine(shot()));
    QCOMPARE(shot().pixelColor(2, 2).rgb(), QColor(0, 0, 0).rgb());
}

// The ticker takes the keyboard when clicked, never when it appears over the window in use.
void TestRunnerX11::appearsWithoutTakingTheKeyboard()
{
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    QTest::keyClicks(&edit, QStringLiteral("12"));
    TfmRunner window(m_fixture.line, *m_registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"),
                     &m_miRunner);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QGuiApplication::sync();
    QCoreApplication::processEvents(); // an activation the X server made has arrived by now
    QCOMPARE(QApplication::activeWindow(), &edit);
    QCOMPARE(QApplication::focusWidget(), &edit);
}

void TestRunnerX11::transparencyFollowsCompositor()
{
    // No compositing manager: translucency would do nothing, so it is not offered.
    TfmRunner window(m_fixture.line, *m_registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"),
                     &m_miRunner);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!namedChild<QMenu>(window, "miAlphaBlend")->menuAction()->isVisible());

    // One starts while the ticker runs: its menu offers translucency from the next time it opens.
    {
        CompositorSelection compositor;
        QVERIFY(compositor.isOwned());
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                          QPoint(window.width() / 2, window.height() / 2));
        QTRY_VERIFY(namedChild<QMenu>(window, "pmRunner")->isVisible());
        QVERIFY(namedChild<QMenu>(window, "miAlphaBlend")->menuAction()->isVisible());
        namedChild<QMenu>(window, "pmRunner")->close();

        TfmRunner second(m_fixture.line, *m_registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"),
                         &m_miRunner);
        QVERIFY(namedChild<QMenu>(second, "miAlphaBlend")->menuAction()->isVisible());
    }

    // And it stops again.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                      QPoint(window.width() / 2, window.height() / 2));
    QTRY_VERIFY(namedChild<QMenu>(window, "pmRunner")->isVisible());
    QVERIFY(!namedChild<QMenu>(window, "miAlphaBlend")->menuAction()->isVisible());
    namedChild<QMenu>(window, "pmRunner")->close();
}

void TestRunnerX11::transparencyLevels()
{
    CompositorSelection compositor;
    QVERIFY(compositor.isOwned());
    TfmRunner window(m_fixture.line, *m_registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"),
                     &m_miRunner);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    namedChild<QAction>(window, "miAlphaBlend40")->trigger();
    QCOMPARE(window.windowHandle()->opacity(), 0.6);
    // The window manager's property that compositors apply.
    QGuiApplication::sync(); // the request reaches the server before xprop asks
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_WM_WINDOW_OPACITY")});
    QVERIFY(xprop.waitForFinished(5000));
    const QByteArray property = xprop.readAllStandardOutput();
    const double stored = property.mid(property.indexOf('=') + 1).trimmed().toDouble();
    QVERIFY2(qAbs(stored / 0xffffffffu - 0.6) < 1e-6, property.constData());

    // See-through: the background pixels are transparent, the text is not; the pointer over
    // the window brings the background back.
    namedChild<QAction>(window, "miAlphaBlend100")->trigger();
    QCOMPARE(window.windowHandle()->opacity(), 1.0);
    QVERIFY(window.isBackgroundSeeThrough());
    const QImage seeThrough = window.grab().toImage();
    QCOMPARE(seeThrough.pixelColor(2, 2).alpha(), 0);
    // Between the letters of the line as well, once it has scrolled in.
    QTRY_VERIFY(window.scrollPos() < window.width() - 100);
    const int lineStart = qMax(window.scrollPos(), 5);
    const QImage line = window.grab().toImage().copy(
        QRect(lineStart, 5, window.width() - 5 - lineStart, window.height() - 10));
    QVERIFY(hasAlpha(line, 0));
    QVERIFY(hasAlpha(line, 255));
    QEnterEvent enter(QPointF(10, 5), QPointF(10, 5), window.mapToGlobal(QPointF(10, 5)));
    QApplication::sendEvent(&window, &enter);
    QVERIFY(!window.isBackgroundSeeThrough());
    const QImage hovered = window.grab().toImage();
    QCOMPARE(hovered.pixelColor(2, 2).rgba(), QColor(0, 0, 0).rgba());
    QVERIFY(namedChild<QAction>(window, "miAlphaBlend100")->isChecked());
}

int main(int argc, char** argv)
{
    const PrivateXServer xvfb;
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication application(argc, argv);
        TestRunnerX11 test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_runnerx11.moc"
