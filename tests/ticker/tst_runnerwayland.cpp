// The ticker on Wayland itself: the test process is a client of a headless weston of its own.
#include "HeadlessWeston.h"
#include "NamedChild.h"
#include "RunnerWindowFixture.h"
#include "ticker/RunnerForm.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QWindow>

// Where the window system lets no window place itself or stay on top, the ticker greys its
// on-top item with a hint, leaves moving and resizing to the compositor, and keeps the stored
// position and on-top choice for a session that can use them.
class TestRunnerWayland : public QObject, private RunnerWindowFixture
{
    Q_OBJECT

public:
    explicit TestRunnerWayland(const HeadlessWeston& weston) : m_weston(weston) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void onTopGreyedAndKept_data();
    void onTopGreyedAndKept();
    void edgeStripLeavesResizingToCompositor();

private:
    const HeadlessWeston& m_weston;
};

void TestRunnerWayland::initTestCase()
{
    if (!m_weston.isRunning())
        QSKIP(qPrintable(m_weston.errorString()));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void TestRunnerWayland::init()
{
    setUp();
}

void TestRunnerWayland::cleanup()
{
    tearDown();
}

void TestRunnerWayland::onTopGreyedAndKept_data()
{
    QTest::addColumn<QByteArray>("onTop");
    QTest::newRow("on top") << QByteArray("00000001");
    QTest::newRow("not on top") << QByteArray("00000000");
}

void TestRunnerWayland::onTopGreyedAndKept()
{
    QFETCH(QByteArray, onTop);
    writeSettings("\"RunnerLeft\"=dword:00000014\r\n\"RunnerTop\"=dword:0000001e\r\n"
                  "\"RunnerWidth\"=dword:00000190\r\n\"RunnerOnTop\"=dword:" +
                  onTop + "\r\n");
    {
        auto window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* miOnTop = namedChild<QAction>(*window, "miOnTop");
        QVERIFY(!miOnTop->isEnabled());
        QCOMPARE(miOnTop->isChecked(), onTop == "00000001");
        QVERIFY(miOnTop->toolTip().contains(QStringLiteral("Wayland не позволяет")));
        QVERIFY(namedChild<QMenu>(*window, "pmRunner")->toolTipsVisible());
        // A screen reader walking the menu reads the hint with the greyed item.
        QAccessibleInterface* menu =
            QAccessible::queryAccessibleInterface(namedChild<QMenu>(*window, "pmRunner"));
        QAccessibleInterface* item = menu->child(0);
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Поверх всех окон"));
        QCOMPARE(item->text(QAccessible::Description), miOnTop->toolTip());
        QVERIFY(item->state().disabled);

        // The timer's ticks ask the window system for nothing it cannot do.
        QTest::qWait(200);
        QVERIFY(!window->isTopMost());
        QVERIFY(!window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->isVisible());
    }
    const QByteArray stored = storedSettings();
    QVERIFY(stored.contains("\"RunnerLeft\"=dword:00000014"));
    QVERIFY(stored.contains("\"RunnerTop\"=dword:0000001e"));
    QVERIFY(stored.contains("\"RunnerWidth\"=dword:00000190"));
    QVERIFY(stored.contains("\"RunnerOnTop\"=dword:" + onTop));
}

void TestRunnerWayland::edgeStripLeavesResizingToCompositor()
{
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const int width = window->width();
    // Pulled outwards, the left strip stays where it is on the screen while the pointer moves
    // on: the window must not grow by itself with every move.
    auto* laLeft = namedChild<QWidget>(*window, "laLeft");
    QTest::mousePress(laLeft, Qt::LeftButton, Qt::NoModifier, QPoint(1, 5));
    for (int x = -5; x >= -30; x -= 5)
        QTest::mouseMove(laLeft, QPoint(x, 5));
    QTest::mouseRelease(laLeft, Qt::LeftButton, Qt::NoModifier, QPoint(-30, 5));
    QCOMPARE(window->width(), width);
    QVERIFY(window->isVisible());
}

int main(int argc, char** argv)
{
    // The compositor is up before the application object connects to it.
    const HeadlessWeston weston;
    if (weston.isRunning()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(weston.runtimeDir()));
        qputenv("WAYLAND_DISPLAY", weston.socketName().toLatin1());
        qputenv("QT_QPA_PLATFORM", "wayland");
        qunsetenv("DISPLAY");
    }
    QApplication application(argc, argv);
    TestRunnerWayland test(weston);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runnerwayland.moc"
