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
    int scrollPos() const { return ScrollPos; }
    bool isTopMost() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    bool isHoverOpaque() const { return HoverOpaque; }
    bool isBackgroundSeeThrough() const { return m_seeThrough; }
    QColor background() const { return m_background; }
    // Its popup menu, which the main window also offers, so that the keyboard reaches it.
    QMenu* menu() const { return pmRunner; }

public slots:
    void tmRunnerTimer();
    void miOnTopClick();
    void miAlphaBlend0Click(QAction* item);
    void miSlowClick(QAction* item);
    void N4Click();
    void FontDialogApply();
    void N1Click();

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
    QWidget* laLeft;
    QWidget* laRight;
    QTimer* tmRunner;
    QMenu* pmRunner;
    QAction* miOnTop;
    QMenu* miAlphaBlend;
    QAction* miAlphaBlend0;
    QAction* miAlphaBlend20;
    QAction* miAlphaBlend40;
    QAction* miAlphaBlend60;
    QAction* miAlphaBlend80;
    QAction* miAlphaBlend100;
    QAction* miFast;
    QAction* miNormal;
    QAction* miSlow;
    QAction* N4;
    QAction* N1;

    void buildMenu();
    void FormCreate();
    void FormDestroy();
    void FormClose();
    void FormDeactivate();
    void laLeftMouseDown(int x);
    void laLeftMouseUp();
    void laLeftMouseMove(int x);
    void laRightMouseMove(int x);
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
    QPointer<RunnerFontDialog> FontDialog;
    QFont m_font;
    QColor m_background;

    bool Dragging = false;
    bool Resizing = false;
    int PressX = 0;
    int PressY = 0;
    int ScrollPos = 0;
    bool ScrollStarted = false;
    bool FontDialogOpen = false;
    int AlphaLevel = AlphaNone;
    bool HoverOpaque = false;
    bool m_seeThrough = false;
    RunnerSettings::Speed m_speed = RunnerSettings::Speed::Normal;
};
