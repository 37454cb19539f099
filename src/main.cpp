#include "CommandLineSwitch.h"
#include "InstanceGuard.h"
#include "KovridaApplication.h"
#include "MainForm.h"
#include "ProgramIcon.h"

#include <memory>

namespace {

QStringList argumentsAfterProgram(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    const QString programPath = InstanceGuard::programPath(argv[0]);
    const InstanceGuard guard(InstanceGuard::instanceName(programPath));
    if (guard.anotherCopyRuns())
        return 1;

    const QStringList arguments = argumentsAfterProgram(argc, argv);
    if (FindCmdLineSwitch(arguments, QStringLiteral("h"))) {
        // The silent run needs no display: the window is made and destroyed off screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        KovridaApplication application(argc, argv);
        KovridaApplication::setSilent(true);
        fmMain = new TfmMain(arguments, QCoreApplication::applicationDirPath());
        delete fmMain;
        fmMain = nullptr;
        return 0;
    }

    KovridaApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovrida"));
    // The installed menu entry kovrida.desktop: desktops match the windows to it and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kovrida"));
    QApplication::setWindowIcon(programIcon());
    auto mainWindow = std::make_unique<TfmMain>(arguments, QCoreApplication::applicationDirPath());
    fmMain = mainWindow.get();
    mainWindow->showAsStarted();
    const int exitCode = QApplication::exec();
    fmMain = nullptr;
    return exitCode;
}
