#include "app/CommandLineSwitch.h"
#include "app/KovridaApplication.h"
#include "app/MainForm.h"
#include "app/ProgramIcon.h"
#include "app/ScriptOptions.h"
#include "app/ScriptRun.h"
#include "app/SilentRun.h"
#include "app/SilentRunReport.h"
#include "archive/ArchiveLocation.h"
#include "system/instance/InstanceActivation.h"
#include "system/instance/InstanceGuard.h"
#include "system/session/DisplayPlatform.h"

#ifdef Q_OS_UNIX
#include "system/session/TerminationRequest.h"
#endif

#include <cstdio>
#include <memory>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

QStringList argumentsAfterProgram(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

QtMessageHandler qtHandler = nullptr;

// A silent run runs from cron, which mails whatever reaches standard error: Qt's notes about the
// session it runs in (no run-time folder, no window system) are not the program's errors and
// stay quiet there. Critical and fatal messages still go out.
void silentRunMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        qtHandler(type, context, message);
}

// Does the start-up and shut-down work without a window. Each failure is one line on standard
// error; the exit status says what failed.
int silentRun(int argc, char** argv, const QStringList& arguments)
{
    // The silent run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(silentRunMessages);
    KovridaApplication application(argc, argv);
    KovridaApplication::setSilent(true);
    const SilentRunReport report =
        SilentRun::run(arguments, ArchiveLocation::folder(QCoreApplication::applicationDirPath()));
    for (const QString& line : report.lines())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return report.exitCode();
}

// What a second start asks of the copy that runs: "/g" today's rates on its board, "/r" its
// ticker, anything else its window. Nothing for a start into the notification area ("/m", as
// the autostart entry's "/g /m" at logon): the running copy stays where it is.
std::optional<QString> requestOfSecondStart(const QStringList& arguments)
{
    if (FindCmdLineSwitch(arguments, QStringLiteral("m")))
        return std::nullopt;
    if (FindCmdLineSwitch(arguments, QStringLiteral("g")))
        return TfmMain::RefreshAction;
    if (FindCmdLineSwitch(arguments, QStringLiteral("r")))
        return TfmMain::RunnerAction;
    return QString();
}

// Another copy runs: it is asked to show its window or run the start's action, and this start
// ends with the status of a second copy either way.
int secondStart(int argc, char** argv, const QStringList& arguments, const QString& instanceName)
{
    // A silent run is a background job: it never disturbs the user's window.
    if (FindCmdLineSwitch(arguments, QStringLiteral("h")))
        return SilentRunReport::AnotherCopyRuns;
    const std::optional<QString> request = requestOfSecondStart(arguments);
    if (!request)
        return SilentRunReport::AnotherCopyRuns;
    const QCoreApplication application(argc, argv);
    InstanceActivation::askRunningCopy(instanceName, *request);
    return SilentRunReport::AnotherCopyRuns;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Buffers of a megabyte and more (an import's lines, an index being built) go back to the
    // system when freed. Left to itself, glibc raises that bound to each such buffer freed, and
    // the next ones then stay in a heap it cannot give back while anything lies above them.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    // A script's run ("--rate", "--history") only reads the archive while another copy writes it,
    // so the single-copy guard does not stop it; the archive's own lock keeps writers apart.
    const QStringList arguments = argumentsAfterProgram(argc, argv);
    if (ScriptOptions::isScriptRun(arguments))
        return ScriptRun::run(argc, argv, arguments);

    const QString programPath = InstanceGuard::programPath(argv[0]);
    const QString instanceName = InstanceGuard::instanceName(programPath);
    const InstanceGuard guard(instanceName);
    if (guard.anotherCopyRuns())
        return secondStart(argc, argv, arguments, instanceName);

    if (FindCmdLineSwitch(arguments, QStringLiteral("h")))
        return silentRun(argc, argv, arguments);

    DisplayPlatform::applyToProcess();
    KovridaApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovrida"));
    // The installed menu entry kovrida.desktop: desktops match the windows to it and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kovrida"));
    QApplication::setWindowIcon(programIcon());
    // Taken before the start-up work, which may wait for the network: a second start meanwhile
    // is answered at once and served when the window is there.
    InstanceActivation activation(instanceName);
    activation.listen();
    auto mainWindow =
        std::make_unique<TfmMain>(arguments, ArchiveLocation::folder(QCoreApplication::applicationDirPath()));
    mainWindow->showAsStarted();
    if (FindCmdLineSwitch(arguments, QStringLiteral("r")))
        mainWindow->runAction(TfmMain::RunnerAction);
    QObject::connect(&activation, &InstanceActivation::activated, mainWindow.get(),
                     [window = mainWindow.get()](const QString& token) { window->bringForward(token); });
    QObject::connect(&activation, &InstanceActivation::actionActivated, mainWindow.get(),
                     &TfmMain::runAction);
    activation.deliver();
#ifdef Q_OS_UNIX
    // The session ending, or `kill`, closes the window as the user does, so the settings are kept.
    const TerminationRequest termination;
    QObject::connect(&termination, &TerminationRequest::requested, mainWindow.get(), &QWidget::close);
#endif
    return QApplication::exec();
}
