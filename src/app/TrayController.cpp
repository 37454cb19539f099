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
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("pmTray"));
    m_mainWindowItem = m_menu->addAction(QStringLiteral("Основное окно"));
    m_mainWindowItem->setObjectName(QStringLiteral("miMainWindow"));
    QFont bold = m_mainWindowItem->font();
    bold.setBold(true);
    m_mainWindowItem->setFont(bold);
    m_menu->setDefaultAction(m_mainWindowItem);
    m_refreshItem = m_menu->addAction(QStringLiteral("Получить курсы"));
    m_refreshItem->setObjectName(QStringLiteral("miTrayRefresh"));
    m_runnerItem = m_menu->addAction(QStringLiteral("Бегущая строка"));
    m_runnerItem->setObjectName(QStringLiteral("miTrayRunner"));
    m_runnerItem->setCheckable(true);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N12"));
    m_exitItem = m_menu->addAction(QStringLiteral("Выход"));
    m_exitItem->setObjectName(QStringLiteral("miExit"));

    // The program's icon that the desktop start has set already; a run without one (the silent
    // run) reads it only if the icon ever goes to the tray.
    m_icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_icon->setObjectName(QStringLiteral("TrayIcon"));
    m_icon->setContextMenu(m_menu);

    connect(m_menu, &QMenu::aboutToShow, this, &TrayController::menuAboutToShow);
    connect(m_mainWindowItem, &QAction::triggered, this, &TrayController::mainWindowClicked);
    // The ticker's own switch does the work, so both menus toggle the same ticker.
    connect(m_runnerItem, &QAction::triggered, m_miRunner, &QAction::trigger);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            iconClicked();
        else if (reason == QSystemTrayIcon::DoubleClick && m_menu->defaultAction()->isEnabled())
            m_menu->defaultAction()->trigger();
    });
}

void TrayController::setToolTip(const QString& tip)
{
    m_icon->setToolTip(tip);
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
    // Straight into the notification area, without asking the window manager to minimise first:
    // its answer could arrive after the window was brought back, and hide it again.
    if (areaAvailable())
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
    if (m_icon->icon().isNull())
        m_icon->setIcon(programIcon());
    m_icon->show();
}

void TrayController::AppRestore()
{
    m_icon->hide();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayController::iconClicked()
{
    AppRestore();
}

void TrayController::mainWindowClicked()
{
    AppRestore();
}

void TrayController::menuAboutToShow()
{
    m_runnerItem->setChecked(m_miRunner->isChecked());
}
