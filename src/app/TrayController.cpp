#include "app/TrayController.h"

#include "app/ProgramIcon.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

TrayController::AreaCheck& areaCheck()
{
    static TrayController::AreaCheck check;
    return check;
}

} // namespace

void TrayController::setAreaCheck(AreaCheck check)
{
    areaCheck() = std::move(check);
}

bool TrayController::areaAvailable()
{
    return areaCheck() ? areaCheck()() : QSystemTrayIcon::isSystemTrayAvailable();
}

TrayController::TrayController(QWidget* window, QAction* miRunner)
    : QObject(window), m_window(window), m_miRunner(miRunner)
{
    setObjectName(QStringLiteral("tray"));
    pmTray = new QMenu(window);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    miMainWindow = pmTray->addAction(QStringLiteral("Основное окно"));
    miMainWindow->setObjectName(QStringLiteral("miMainWindow"));
    QFont bold = miMainWindow->font();
    bold.setBold(true);
    miMainWindow->setFont(bold);
    pmTray->setDefaultAction(miMainWindow);
    miTrayRefresh = pmTray->addAction(QStringLiteral("Получить курсы"));
    miTrayRefresh->setObjectName(QStringLiteral("miTrayRefresh"));
    miTrayRunner = pmTray->addAction(QStringLiteral("Бегущая строка"));
    miTrayRunner->setObjectName(QStringLiteral("miTrayRunner"));
    miTrayRunner->setCheckable(true);
    pmTray->addSeparator()->setObjectName(QStringLiteral("N12"));
    miExit = pmTray->addAction(QStringLiteral("Выход"));
    miExit->setObjectName(QStringLiteral("miExit"));

    // The program's icon that the desktop start has set already; a run without one (the silent
    // run) reads it only if the icon ever goes to the tray.
    TrayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setContextMenu(pmTray);

    connect(pmTray, &QMenu::aboutToShow, this, &TrayController::pmTrayPopup);
    connect(miMainWindow, &QAction::triggered, this, &TrayController::miMainWindowClick);
    // The ticker's own switch does the work, so both menus toggle the same ticker.
    connect(miTrayRunner, &QAction::triggered, m_miRunner, &QAction::trigger);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            TrayIconClick();
        else if (reason == QSystemTrayIcon::DoubleClick && pmTray->defaultAction()->isEnabled())
            pmTray->defaultAction()->trigger();
    });
}

void TrayController::watchWindow()
{
    m_window->installEventFilter(this);
    // A message box closed while the window is hidden here would otherwise end the program as
    // its last visible window; the main window ends it when it closes.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TrayController::minimize()
{
    if (!m_window->isVisible() && areaAvailable())
        AppMinimize();
    else
        m_window->showMinimized();
}

bool TrayController::eventFilter(QObject* watched, QEvent* event)
{
    // The window has been minimised, by its title-bar button or by the program. It is hidden
    // once the state change is complete: hiding it in the middle of it would be undone.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_window->isMinimized() &&
        areaAvailable()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_window->isMinimized() && m_window->isVisible())
                    AppMinimize();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TrayController::AppMinimize()
{
    m_window->hide();
    if (TrayIcon->icon().isNull())
        TrayIcon->setIcon(programIcon());
    TrayIcon->show();
}

void TrayController::AppRestore()
{
    TrayIcon->hide();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayController::TrayIconClick()
{
    AppRestore();
}

void TrayController::miMainWindowClick()
{
    AppRestore();
}

void TrayController::pmTrayPopup()
{
    miTrayRunner->setChecked(m_miRunner->isChecked());
}
