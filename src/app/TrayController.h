#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The notification-area icon of the main window and the way the window goes there and back.
// Minimising the window in any way hides it and shows the icon; a click on the icon, a double
// click or "Основное окно" in its menu brings the window back and removes the icon. Where the
// desktop has no notification area the window minimises to the taskbar instead, since a hidden
// window could never come back from there.
class TrayController : public QObject
{
    Q_OBJECT

public:
    // Whether the desktop shows notification-area icons now. Tests replace the check so that
    // both kinds of desktop run under the offscreen platform; an empty function restores the
    // real one.
    using AreaCheck = std::function<bool()>;
    static void setAreaCheck(AreaCheck check);
    static bool areaAvailable();

    // `window` is the main window; `miRunner` the ticker switch that `miTrayRunner` mirrors.
    TrayController(QWidget* window, QAction* miRunner);

    // The icon's menu, with "Выход" and "Получить курсы" for the main window to answer.
    QMenu* menu() const { return m_menu; }
    QAction* exitItem() const { return m_exitItem; }
    QAction* refreshItem() const { return m_refreshItem; }
    // What the icon's tooltip says.
    void setToolTip(const QString& tip);

    // Routes the window's minimising to AppMinimize from now on. The program no longer ends with
    // its last visible window: the main window ends it when it closes.
    void watchWindow();
    // Minimises the window: into the notification area when the desktop shows one (also a window
    // not shown yet, the start with "/m"), else as its title-bar button does.
    void minimize();

    void AppMinimize();
    void AppRestore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void iconClicked();
    void mainWindowClicked();
    void menuAboutToShow();

    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    QAction* m_mainWindowItem;
    QAction* m_refreshItem; // "Получить курсы": the board's rates of the date shown
    QAction* m_runnerItem;
    QAction* m_exitItem;
    QWidget* m_window;
    QAction* m_miRunner;
};
