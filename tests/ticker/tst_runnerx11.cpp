// The ticker on a real X server: a private Xvfb display started by the test itself.
#include "Registry.h"
#include "RunnerFixture.h"
#include "RunnerForm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Starts Xvfb on a free display; returns its process id and sets DISPLAY, or 0.
pid_t startXvfb()
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 0;
    const std::string fd = std::to_string(pipeEnds[1]);
    const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                          "1024x768x24", "-nolisten",  "tcp",      nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return 0;
    close(pipeEnds[1]);
    char buffer[16] = {};
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    if (got <= 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 0;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray(buffer).trimmed());
    return pid;
}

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

} // namespace

class TestRunnerX11 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showsTheLineOnTheScreen();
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
        m_fixture.set(index, valutaName(index) + QStringLiteral("  12,34"), QStringLiteral("  (+0,5)"),
                      index % 3);
}

void TestRunnerX11::showsTheLineOnTheScreen()
{
    TfmRunner window(m_fixture.line, *m_registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"),
                     &m_miRunner);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.miAlphaBlend->menuAction()->isVisible());
    // A tick makes it top-most without moving it; let the line scroll in for a while.
    const QPoint where = window.pos();
    QTest::qWait(1500);
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.pos(), where);
    QVERIFY(window.scrollPos() < window.width() - 20);

    // What the X server shows: black background, grey separators, coloured names.
    const QImage shot =
        window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height()).toImage();
    QCOMPARE(shot.pixelColor(2, 2).rgb(), QColor(0, 0, 0).rgb());
    QVERIFY(hasPixel(shot, QColor(128, 128, 128)) || hasPixel(shot, QColor(0, 255, 255)) ||
            hasPixel(shot, QColor(0, 255, 0)) || hasPixel(shot, QColor(255, 0, 0)));
}

void TestRunnerX11::transparencyLevels()
{
    TfmRunner window(m_fixture.line, *m_registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"),
                     &m_miRunner);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.miAlphaBlend40->trigger();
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
    window.miAlphaBlend100->trigger();
    QCOMPARE(window.windowHandle()->opacity(), 1.0);
    QVERIFY(window.isBackgroundSeeThrough());
    const QImage seeThrough = window.grab().toImage();
    QCOMPARE(seeThrough.pixelColor(2, 2).alpha(), 0);
    QEnterEvent enter(QPointF(10, 5), QPointF(10, 5), window.mapToGlobal(QPointF(10, 5)));
    QApplication::sendEvent(&window, &enter);
    QVERIFY(!window.isBackgroundSeeThrough());
    const QImage hovered = window.grab().toImage();
    QCOMPARE(hovered.pixelColor(2, 2).rgba(), QColor(0, 0, 0).rgba());
    QVERIFY(window.miAlphaBlend100->isChecked());
}

int main(int argc, char** argv)
{
    const pid_t xvfb = startXvfb();
    if (xvfb == 0) {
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
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return result;
}

#include "tst_runnerx11.moc"
