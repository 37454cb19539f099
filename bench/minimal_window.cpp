// The peer of the program's start in tools/bench.sh: a minimal Qt Widgets program that makes one
// window. With /h the window is made off screen and destroyed, as `kovrida /h` does with its
// main window; otherwise it is shown, and first_paint_probe tells when its first picture
// reaches the X server.
#include <QApplication>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    const bool silent = argc > 1 && std::strcmp(argv[1], "/h") == 0;
    if (silent)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Окно"));
    window.resize(400, 300);
    if (silent)
        return 0;
    window.show();
    return QApplication::exec();
}
