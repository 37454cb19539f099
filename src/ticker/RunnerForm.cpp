#include "ticker/RunnerForm.h"

#include "system/compositing/Compositing.h"
#include "system/session/DisplayPlatform.h"
#include "ticker/RunnerFontDialog.h"
#include "ticker/RunnerGeometry.h"
#include "ticker/RunnerLine.h"
#include "ticker/RunnerSettings.h"
#include "widgets/AccessibleFactory.h"
#include "widgets/ContextMenuAccessible.h"
#include "widgets/MenuItemAccessible.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int EdgeStripWidth = 4;
const QString NoPlacementHint =
    QStringLiteral("Wayland не позволяет программам держать окно поверх других и ставить его на место, "
                   "поэтому бегущая строка не остаётся поверх всех окон и не прилипает к краям экрана.");
// Constant alpha of the levels 0..4 out of 255.
constexpr int LevelAlpha[] = {255, 204, 153, 102, 51};

QAction* menuItem(QMenu* menu, const QString& text, const char* name)
{
    QAction* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QAction* radioItem(QMenu* menu, QActionGroup* group, const QString& text, const char* name, int tag)
{
    QAction* item = menuItem(menu, text, name);
    item->setCheckable(true);
    item->setData(tag);
    group->addAction(item);
    return item;
}

QWidget* edgeStrip(const char* name, QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setCursor(Qt::SizeHorCursor);
    strip->setFixedWidth(EdgeStripWidth);
    return strip;
}

} // namespace

TfmRunner::TfmRunner(const RunnerLine& line, Registry& registry, const QString& settingsKey,
                     QAction* miRunner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_line(line), m_registry(registry),
      m_settingsKey(settingsKey), m_miRunner(miRunner), m_painter(line),
      m_placesItself(DisplayPlatform::placesWindows(QGuiApplication::platformName()))
{
    // Screen readers learn that its menu opens from the keyboard too. Installed before anything
    // tells them of the window, which makes its interface.
    AccessibleFactory::install<TfmRunner, ContextMenuAccessible>();
    setObjectName(QStringLiteral("fmRunner"));
    setWindowTitle(QStringLiteral("Бегущая строка"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_ShowWithoutActivating);
    // It never takes the focus by appearing; a click on it gives it the keyboard, for its menu.
    setFocusPolicy(Qt::ClickFocus);
    // The see-through level needs a window whose pixels can be transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    // Its paint covers the window, so moving its contents needs no new background beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(RunnerGeometry::MinimumWidth);

    m_leftEdge = edgeStrip("laLeft", this);
    m_rightEdge = edgeStrip("laRight", this);
    m_leftEdge->installEventFilter(this);
    m_rightEdge->installEventFilter(this);

    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setObjectName(QStringLiteral("tmRunner"));
    m_scrollTimer->setInterval(RunnerSettings::interval(m_speed));
    connect(m_scrollTimer, &QTimer::timeout, this, &TfmRunner::scrollTick);

    buildMenu();
    FormCreate();
    show();
}

TfmRunner::~TfmRunner()
{
    FormDestroy();
}

void TfmRunner::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmRunner"));
    // Its name where another menu offers it and for screen readers.
    m_menu->setTitle(QStringLiteral("Настройка бегущей строки"));
    m_onTopItem = menuItem(m_menu, QStringLiteral("Поверх всех окон"), "miOnTop");
    m_onTopItem->setCheckable(true);
    m_onTopItem->setChecked(true);
    if (!m_placesItself) {
        // The stored choice stays as it is, for a session that can keep the window on top.
        m_onTopItem->setEnabled(false);
        MenuItemAccessible::describe(m_onTopItem, NoPlacementHint);
        m_menu->setToolTipsVisible(true);
    }

    m_transparencyMenu = m_menu->addMenu(QStringLiteral("Прозрачность"));
    m_transparencyMenu->setObjectName(QStringLiteral("miAlphaBlend"));
    m_alphaGroup = new QActionGroup(this);
    m_transparency0Item =
        radioItem(m_transparencyMenu, m_alphaGroup, QStringLiteral("(нет)"), "miAlphaBlend0", 0);
    m_transparency20Item =
        radioItem(m_transparencyMenu, m_alphaGroup, QStringLiteral("20%"), "miAlphaBlend20", 1);
    m_transparency40Item =
        radioItem(m_transparencyMenu, m_alphaGroup, QStringLiteral("40%"), "miAlphaBlend40", 2);
    m_transparency60Item =
        radioItem(m_transparencyMenu, m_alphaGroup, QStringLiteral("60%"), "miAlphaBlend60", 3);
    m_transparency80Item =
        radioItem(m_transparencyMenu, m_alphaGroup, QStringLiteral("80%"), "miAlphaBlend80", 4);
    m_transparency100Item =
        radioItem(m_transparencyMenu, m_alphaGroup, QStringLiteral("Убрать фон"), "miAlphaBlend100", 5);
    m_transparency0Item->setChecked(true);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N3"));

    auto* speedGroup = new QActionGroup(this);
    using Speed = RunnerSettings::Speed;
    m_fastItem = radioItem(m_menu, speedGroup, QStringLiteral("Быстро"), "miFast", int(Speed::Fast));
    m_normalItem = radioItem(m_menu, speedGroup, QStringLiteral("Нормально"), "miNormal", int(Speed::Normal));
    m_slowItem = radioItem(m_menu, speedGroup, QStringLiteral("Медленно"), "miSlow", int(Speed::Slow));
    m_normalItem->setChecked(true);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N2"));
    m_fontItem = menuItem(m_menu, QStringLiteral("Шрифт ..."), "N4");
    m_menu->addSeparator()->setObjectName(QStringLiteral("N5"));
    m_closeItem = menuItem(m_menu, QStringLiteral("Закрыть"), "N1");
    m_closeItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    addAction(m_closeItem); // Alt+F4 works on the window itself, not only in the open menu

    // A compositing manager may have started or stopped since the window was made; the main
    // window's menu opens this menu too, so it is checked whenever it opens.
    connect(m_menu, &QMenu::aboutToShow, this,
            [this] { m_transparencyMenu->menuAction()->setVisible(transparencyAvailable()); });
    connect(m_onTopItem, &QAction::triggered, this, &TfmRunner::onTopClicked);
    connect(m_alphaGroup, &QActionGroup::triggered, this, &TfmRunner::transparencyPicked);
    connect(speedGroup, &QActionGroup::triggered, this, &TfmRunner::speedPicked);
    connect(m_fontItem, &QAction::triggered, this, &TfmRunner::fontClicked);
    connect(m_closeItem, &QAction::triggered, this, &TfmRunner::closeClicked);
}

bool TfmRunner::transparencyAvailable()
{
    return translucentWindowsAvailable();
}

qreal TfmRunner::levelOpacity(int level)
{
    return level >= 0 && level <= 4 ? LevelAlpha[level] / 255.0 : 1.0;
}

void TfmRunner::FormCreate()
{
    m_scrollStarted = false;
    m_alphaLevel = AlphaNone;
    if (!transparencyAvailable())
        m_transparencyMenu->menuAction()->setVisible(false);

    RunnerSettings settings;
    settings.load(m_registry, m_settingsKey);
    m_readPosition = QPoint(settings.left, settings.top);
    move(m_readPosition);
    resize(qMax(settings.width, RunnerGeometry::MinimumWidth), height());
    m_onTopItem->setChecked(settings.onTop);
    SetSpeed(settings.speed);
    QFont font(settings.fontName);
    font.setPointSize(settings.fontSize);
    font.setItalic(settings.fontStyle & RunnerSettings::Italic);
    font.setUnderline(settings.fontStyle & RunnerSettings::Underline);
    font.setStrikeOut(settings.fontStyle & RunnerSettings::StrikeOut);
    setRunnerFont(font, settings.colour);
    SetAlphaLevel(settings.alphaLevel);

    // A window is shown only once a level was applied, so level 0 is applied here at the least.
    if (GetAlphaLevel() == AlphaNone)
        SetAlphaLevel(0);
    m_scrollTimer->start();
}

void TfmRunner::FormDestroy()
{
    RunnerSettings settings;
    // Where the compositor places the window, its position is not known: the stored one stays.
    const QPoint position = m_placesItself ? pos() : m_readPosition;
    settings.left = position.x();
    settings.top = position.y();
    settings.width = width();
    settings.onTop = m_onTopItem->isChecked();
    settings.speed = GetSpeed();
    settings.fontName = m_font.family();
    settings.fontSize = m_font.pointSize() > 0 ? m_font.pointSize() : qRound(m_font.pointSizeF());
    settings.fontStyle = (m_font.italic() ? quint32(RunnerSettings::Italic) : 0u) |
                         (m_font.underline() ? quint32(RunnerSettings::Underline) : 0u) |
                         (m_font.strikeOut() ? quint32(RunnerSettings::StrikeOut) : 0u);
    settings.colour = m_background;
    settings.alphaLevel = GetAlphaLevel();
    settings.save(m_registry, m_settingsKey);
}

void TfmRunner::setRunnerFont(const QFont& font, const QColor& background)
{
    m_font = font;
    m_background = background;
    m_painter.setFont(font);
    m_painter.setBackground(background);
    // Room for the text and five pixels above and below it.
    setFixedHeight(QFontMetrics(font, this).height() + 2 * RunnerPainter::Margin);
    m_leftEdge->setGeometry(0, 0, EdgeStripWidth, height());
    m_rightEdge->setGeometry(width() - EdgeStripWidth, 0, EdgeStripWidth, height());
    update();
}

void TfmRunner::SetSpeed(RunnerSettings::Speed speed)
{
    m_speed = speed;
    (speed == RunnerSettings::Speed::Fast   ? m_fastItem
     : speed == RunnerSettings::Speed::Slow ? m_slowItem
                                            : m_normalItem)
        ->setChecked(true);
    // An unchanged interval leaves the timer's current step alone.
    const int interval = RunnerSettings::interval(speed);
    if (m_scrollTimer->interval() != interval)
        m_scrollTimer->setInterval(interval);
}

void TfmRunner::speedPicked(QAction* item)
{
    SetSpeed(RunnerSettings::speedOf(item->data().toUInt()));
}

int TfmRunner::GetAlphaLevel() const
{
    return m_hoverOpaque ? SeeThrough : m_alphaLevel;
}

void TfmRunner::SetAlphaLevel(int level)
{
    if (level < 0 || level > SeeThrough)
        level = 0;
    if (level > 0)
        m_alphaGroup->actions().at(level)->setChecked(true);
    else if (!m_hoverOpaque)
        m_transparency0Item->setChecked(true);
    if (level == m_alphaLevel)
        return;
    m_alphaLevel = level;
    if (!transparencyAvailable())
        return;
    m_seeThrough = level == SeeThrough;
    m_painter.setSeeThrough(m_seeThrough);
    // A paint covers every pixel it is given, unless the background is left out.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_seeThrough);
    setWindowOpacity(m_seeThrough ? 1.0 : levelOpacity(level));
    update();
}

void TfmRunner::transparencyPicked(QAction* item)
{
    const int level = item->data().toInt();
    if (level == GetAlphaLevel()) {
        item->setChecked(true);
        return;
    }
    m_hoverOpaque = false;
    SetAlphaLevel(level);
}

void TfmRunner::onTopClicked()
{
    // The check mark has changed; the next tick applies it.
}

void TfmRunner::scrollTick()
{
    --m_scrollPos;
    // The same line one pixel on: the window's contents move and only the column coming into
    // view is drawn. Anything else, and a background left out, draws the whole window.
    if (m_scrollStarted && !m_seeThrough && m_painter.isCurrent())
        scroll(-1, 0, RunnerPainter::textArea(size()));
    else
        update();
    applyTopMost();
}

void TfmRunner::applyTopMost()
{
    const bool wanted = m_placesItself && !m_fontDialogOpen && m_onTopItem->isChecked();
    if (wanted == isTopMost())
        return;
    // Told to the window system directly, so the window is neither made anew nor moved.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, wanted);
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
    show();
}

void TfmRunner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_seeThrough)
        painter.fillRect(rect(), m_background);
    if (!m_scrollStarted) {
        m_scrollPos = width();
        m_scrollStarted = true;
    }
    m_scrollPos = m_painter.paint(painter, size(), m_scrollPos);
    // Screen readers read the line as text; it changes only when the rates or the watch list do.
    const QString line = m_painter.lineText();
    if (line != accessibleDescription())
        setAccessibleDescription(line);
}

void TfmRunner::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton) {
        // Where the program cannot place its windows, the compositor moves it (without snapping).
        if (!m_placesItself) {
            if (QWindow* window = windowHandle())
                window->startSystemMove();
            return;
        }
        m_dragging = true;
        m_pressX = qRound(event->position().x());
        m_pressY = qRound(event->position().y());
    }
    QWidget::mousePressEvent(event);
}

void TfmRunner::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        const QPoint target = pos() + QPoint(qRound(event->position().x()) - m_pressX,
                                             qRound(event->position().y()) - m_pressY);
        const QScreen* screen = QGuiApplication::primaryScreen();
        move(screen ? RunnerGeometry::snapToWorkArea(target, size(), screen->availableGeometry()) : target);
    }
    QWidget::mouseMoveEvent(event);
}

void TfmRunner::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

bool TfmRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_leftEdge && watched != m_rightEdge)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Where the program cannot place its windows, pulling the left edge would widen the
        // window to the right under the pointer again and again: the compositor resizes it.
        if (m_placesItself)
            edgePressed(qRound(static_cast<QMouseEvent*>(event)->position().x()));
        else if (QWindow* window = windowHandle())
            window->startSystemResize(watched == m_leftEdge ? Qt::LeftEdge : Qt::RightEdge);
        return true;
    case QEvent::MouseButtonRelease:
        edgeReleased();
        return true;
    case QEvent::MouseMove: {
        const int x = qRound(static_cast<QMouseEvent*>(event)->position().x());
        if (watched == m_leftEdge)
            leftEdgeMoved(x);
        else
            rightEdgeMoved(x);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TfmRunner::edgePressed(int x)
{
    m_resizing = true;
    m_pressX = x;
}

void TfmRunner::edgeReleased()
{
    m_resizing = false;
    endHoverOpaque();
}

// An edge follows the pointer by the distance it moved from where the strip was pressed, so
// the grip on the strip stays where it was taken.
void TfmRunner::leftEdgeMoved(int x)
{
    if (!m_resizing)
        return;
    const auto resized = RunnerGeometry::pullLeftEdge(this->x(), width(), m_scrollPos, x - m_pressX);
    if (!resized)
        return;
    m_scrollPos = resized->scrollPos;
    setGeometry(resized->left, y(), resized->width, height());
}

void TfmRunner::rightEdgeMoved(int x)
{
    if (!m_resizing)
        return;
    const auto resized = RunnerGeometry::pullRightEdge(this->x(), width(), m_scrollPos, x - m_pressX);
    if (!resized)
        return;
    m_scrollPos = resized->scrollPos;
    resize(resized->width, height());
}

void TfmRunner::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (!m_resizing && m_alphaLevel == SeeThrough) {
        m_hoverOpaque = true;
        SetAlphaLevel(0);
    }
}

void TfmRunner::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!m_resizing && m_hoverOpaque) {
        SetAlphaLevel(SeeThrough);
        m_hoverOpaque = false;
    }
}

void TfmRunner::endHoverOpaque()
{
    if (!m_hoverOpaque)
        return;
    SetAlphaLevel(SeeThrough);
    m_hoverOpaque = false;
}

void TfmRunner::FormDeactivate()
{
    endHoverOpaque();
}

bool TfmRunner::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        FormDeactivate();
    if (event->type() == QEvent::Resize) {
        m_rightEdge->move(width() - EdgeStripWidth, 0);
        // Narrowed by the compositor as by an edge strip: a line that has not entered yet
        // starts at the new right edge.
        if (m_scrollStarted && m_scrollPos > width())
            m_scrollPos = width();
    }
    return QWidget::event(event);
}

void TfmRunner::keyPressEvent(QKeyEvent* event)
{
    // The desktop's keys for a context menu: the Menu key and Shift+F10.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(0, height()),
                                    mapToGlobal(QPoint(0, height())), event->modifiers());
        contextMenuEvent(&menuEvent);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfmRunner::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens under the strip, which it would otherwise cover.
    m_menu->popup(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                              : mapToGlobal(QPoint(0, height())));
}

void TfmRunner::fontClicked()
{
    const QPointer<TfmRunner> self(this);
    m_fontDialogOpen = true;
    const QFont fontBefore = m_font;
    const QColor colourBefore = m_background;
    m_fontDialog = new RunnerFontDialog(this);
    m_fontDialog->setCurrentFont(m_font);
    m_fontDialog->setColour(m_background);
    connect(m_fontDialog, &RunnerFontDialog::applied, this, &TfmRunner::fontApplied);
    const int result = m_fontDialog->exec();
    if (!self)
        return; // the ticker was switched off meanwhile, and took the dialog with it
    // Cancel also undoes what Apply showed.
    if (result == QDialog::Accepted && m_fontDialog)
        setRunnerFont(m_fontDialog->currentFont(), m_fontDialog->colour());
    else
        setRunnerFont(fontBefore, colourBefore);
    delete m_fontDialog;
    m_fontDialogOpen = false;
}

void TfmRunner::fontApplied()
{
    if (m_fontDialog)
        setRunnerFont(m_fontDialog->currentFont(), m_fontDialog->colour());
}

void TfmRunner::closeClicked()
{
    FormClose();
}

void TfmRunner::FormClose()
{
    if (m_miRunner)
        m_miRunner->setChecked(false);
    hide();
    deleteLater();
}

void TfmRunner::closeEvent(QCloseEvent* event)
{
    // A close from the window system is the user's: the ticker goes off. When the application
    // quits it closes every window itself; the ticker then only hides, keeps the switch as it
    // is and is destroyed with the main window, which saves both.
    if (event->spontaneous())
        FormClose();
    event->accept();
}
