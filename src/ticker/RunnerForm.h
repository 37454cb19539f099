#pragma once

#include "ticker/RunnerPainter.h"
#include "ticker/RunnerSettings.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class Registry;
class RunnerFontDialog;
class RunnerLine;

// The ticker: a frameless strip without a taskbar button that scrolls the line of watched rates
// one pixel per tick. It is dragged by the left button (snapping to the work area's edges),
// widened or narrowed by its edge strips, and set up from its popup menu: on top, transparency,
// speed, font and background colour. Where the window system keeps windows from placing
// themselves or staying on top (Wayland), the compositor moves and resizes it, without snapping,
// and the on-top item is greyed with a hint that says why. Its settings are read when it is made
// and written when it is destroyed; the user closing it destroys it and switches the ticker off.
class TfmRunner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int AlphaNone = 255; // no transparency level applied yet
    static constexpr int SeeThrough = 5;  // the level whose background is see-through

    // `line` is read on every paint; the settings live under `settingsKey` of `registry`;
    // `miRunner` is the ticker switch, cleared when the user closes the window. The window
    // shows itself.
    TfmRunner(const RunnerLine& line, Registry& registry, const QString& settingsKey, QAction* miRunner);
    ~TfmRunner() override;

    // Whether the running session shows translucent windows (on X11: a compositing manager
    // runs); without it the transparency submenu is hidden and levels are only recorded.
    static bool transparencyAvailable();
    // Window opacity of a transparency level 0..4.
    static qreal levelOpacity(int level);

    RunnerSettings::Speed GetSpeed() const { return m_speed; }
    void SetSpeed(RunnerSettings::Speed speed);
    int GetAlphaLevel() const;
    void SetAlphaLevel(int level);

    // The line it scrolls, with the trend that colours each currency.
    const RunnerLine& line() const { return m_line; }
    int scrollPos() const { return m_scrollPos; }
    bool isTopMost() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    bool isHoverOpaque() const { return m_hoverOpaque; }
    bool isBackgroundSeeThrough() const { return m_seeThrough; }
    QColor background() const { return m_background; }
    // Its popup menu, which the main window also offers, so that the keyboard reaches it.
    QMenu* menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_leftEdge;
    QWidget* m_rightEdge;
    QTimer* m_scrollTimer;
    QMenu* m_menu;
    QAction* m_onTopItem;
    QMenu* m_transparencyMenu;
    QAction* m_transparency0Item;
    QAction* m_transparency20Item;
    QAction* m_transparency40Item;
    QAction* m_transparency60Item;
    QAction* m_transparency80Item;
    QAction* m_transparency100Item;
    QAction* m_fastItem;
    QAction* m_normalItem;
    QAction* m_slowItem;
    QAction* m_fontItem;
    QAction* m_closeItem;

    void scrollTick();
    void onTopClicked();
    void transparencyPicked(QAction* item);
    void speedPicked(QAction* item);
    void fontClicked();
    void fontApplied();
    void closeClicked();
    void buildMenu();
    void FormCreate();
    void FormDestroy();
    void FormClose();
    void FormDeactivate();
    void edgePressed(int x);
    void edgeReleased();
    void leftEdgeMoved(int x);
    void rightEdgeMoved(int x);
    void endHoverOpaque();
    void applyTopMost();
    void setRunnerFont(const QFont& font, const QColor& background);

    const RunnerLine& m_line;
    Registry& m_registry;
    QString m_settingsKey;
    QPointer<QAction> m_miRunner;
    RunnerPainter m_painter;
    // Whether the window system lets the window stay on top and place itself (not on Wayland).
    const bool m_placesItself;
    QPoint m_readPosition;
    QActionGroup* m_alphaGroup;
    QPointer<RunnerFontDialog> m_fontDialog;
    QFont m_font;
    QColor m_background;

    bool m_dragging = false;
    bool m_resizing = false;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_scrollPos = 0;
    bool m_scrollStarted = false;
    bool m_fontDialogOpen = false;
    int m_alphaLevel = AlphaNone;
    bool m_hoverOpaque = false;
    bool m_seeThrough = false;
    RunnerSettings::Speed m_speed = RunnerSettings::Speed::Normal;
};
