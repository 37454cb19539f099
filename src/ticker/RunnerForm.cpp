#include "ticker/RunnerForm.h"

#include "system/compositing/Compositing.h"
#include "system/session/DisplayPlatform.h"
#include "widgets/AccessibleFactory.h"
#include "widgets/ContextMenuAccessible.h"
#include "widgets/MenuItemAccessible.h"
#include "ticker/RunnerFontDialog.h"
#include "ticker/RunnerGeometry.h"
#include "ticker/RunnerLine.h"
#include "ticker/RunnerSettings.h"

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

    laLeft = edgeStrip("laLeft", this);
    laRight = edgeStrip("laRight", this);
    laLeft->installEventFilter(this);
    laRight->installEventFilter(this);

    tmRunner = new QTimer(this);
    tmRunner->setObjectName(QStringLiteral("tmRunner"));
    tmRunner->setInterval(RunnerSettings::interval(m_speed));
    connect(tmRunner, &QTimer::timeout, this, &TfmRunner::tmRunnerTimer);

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
    pmRunner = new QMenu(this);
    pmRunner->setObjectName(QStringLiteral("pmRunner"));
    // Its name where another menu offers it and for screen readers.
    pmRunner->setTitle(QStringLiteral("Настройка бегущей строки"));
    miOnTop = menuItem(pmRunner, QStringLiteral("Поверх всех окон"), "miOnTop");
    miOnTop->setCheckable(true);
    miOnTop->setChecked(true);
    if (!m_placesItself) {
        // The stored choice stays as it is, for a session that can keep the window on top.
        miOnTop->setEnabled(false);
        MenuItemAccessible::describe(miOnTop, NoPlacementHint);
        pmRunner->setToolTipsVisible(true);
    }

    miAlphaBlend = pmRunner->addMenu(QStringLiteral("Прозрачность"));
    miAlphaBlend->setObjectName(QStringLiteral("miAlphaBlend"));
    m_alphaGroup = new QActionGroup(this);
    miAlphaBlend0 = radioItem(miAlphaBlend, m_alphaGroup, QStringLiteral("(нет)"), "miAlphaBlend0", 0);
    miAlphaBlend20 = radioItem(miAlphaBlend, m_alphaGroup, QStringLiteral("20%"), "miAlphaBlend20", 1);
    miAlphaBlend40 = radioItem(miAlphaBlend, m_alphaGroup, QStringLiteral("40%"), "miAlphaBlend40", 2);
    miAlphaBlend60 = radioItem(miAlphaBlend, m_alphaGroup, QStringLiteral("60%"), "miAlphaBlend60", 3);
    miAlphaBlend80 = radioItem(miAlphaBlend, m_alphaGroup, QStringLiteral("80%"), "miAlphaBlend80", 4);
    miAlphaBlend100 =
        radioItem(miAlphaBlend, m_alphaGroup, QStringLiteral("Убрать фон"), "miAlphaBlend100", 5);
    miAlphaBlend0->setChecked(true);
    pmRunner->addSeparator()->setObjectName(QStringLiteral("N3"));

    auto* speedGroup = new QActionGroup(this);
    using Speed = RunnerSettings::Speed;
    miFast = radioItem(pmRunner, speedGroup, QStringLiteral("Быстро"), "miFast", int(Speed::Fast));
    miNormal = radioItem(pmRunner, speedGroup, QStringLiteral("Нормально"), "miNormal", int(Speed::Normal));
    miSlow = radioItem(pmRunner, speedGroup, QStringLiteral("Медленно"), "miSlow", int(Speed::Slow));
    miNormal->setChecked(true);
    pmRunner->addSeparator()->setObjectName(QStringLiteral("N2"));
    N4 = menuItem(pmRunner, QStringLiteral("Шрифт ..."), "N4");
    pmRunner->addSeparator()->setObjectName(QStringLiteral("N5"));
    N1 = menuItem(pmRunner, QStringLiteral("Закрыть"), "N1");
    N1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    addAction(N1); // Alt+F4 works on the window itself, not only in the open menu

    // A compositing manager may have started or stopped since the window was made; the main
    // window's menu opens this menu too, so it is checked whenever it opens.
    connect(pmRunner, &QMenu::aboutToShow, this,
            [this] { miAlphaBlend->menuAction()->setVisible(transparencyAvailable()); });
    connect(miOnTop, &QAction::triggered, this, &TfmRunner::miOnTopClick);
    connect(m_alphaGroup, &QActionGroup::triggered, this, &TfmRunner::miAlphaBlend0Click);
    connect(speedGroup, &QActionGroup::triggered, this, &TfmRunner::miSlowClick);
    connect(N4, &QAction::triggered, this, &TfmRunner::N4Click);
    connect(N1, &QAction::triggered, this, &TfmRunner::N1Click);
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
    ScrollStarted = false;
    AlphaLevel = AlphaNone;
    if (!transparencyAvailable())
        miAlphaBlend->menuAction()->setVisible(false);

    RunnerSettings settings;
    settings.load(m_registry, m_settingsKey);
    m_readPosition = QPoint(settings.left, settings.top);
    move(m_readPosition);
    resize(qMax(settings.width, RunnerGeometry::MinimumWidth), height());
    miOnTop->setChecked(settings.onTop);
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
    tmRunner->start();
}

void TfmRunner::FormDestroy()
{
    RunnerSettings settings;
    // Where the compositor places the window, its position is not known: the stored one stays.
    const QPoint position = m_placesItself ? pos() : m_readPosition;
    settings.left = position.x();
    settings.top = position.y();
    settings.width = width();
    settings.onTop = miOnTop->isChecked();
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
    laLeft->setGeometry(0, 0, EdgeStripWidth, height());
    laRight->setGeometry(width() - EdgeStripWidth, 0, EdgeStripWidth, height());
    update();
}

void TfmRunner::SetSpeed(RunnerSettings::Speed speed)
{
    m_speed = speed;
    (speed == RunnerSettings::Speed::Fast   ? miFast
     : speed == RunnerSettings::Speed::Slow ? miSlow
                                            : miNormal)
        ->setChecked(true);
    // An unchanged interval leaves the timer's current step alone.
    const int interval = RunnerSettings::interval(speed);
    if (tmRunner->interval() != interval)
        tmRunner->setInterval(interval);
}

void TfmRunner::miSlowClick(QAction* item)
{
    SetSpeed(RunnerSettings::speedOf(item->data().toUInt()));
}

int TfmRunner::GetAlphaLevel() const
{
    return HoverOpaque ? SeeThrough : AlphaLevel;
}

void TfmRunner::SetAlphaLevel(int level)
{
    if (level < 0 || level > SeeThrough)
        level = 0;
    if (level > 0)
        m_alphaGroup->actions().at(level)->setChecked(true);
    else if (!HoverOpaque)
        miAlphaBlend0->setChecked(true);
    if (level == AlphaLevel)
        return;
    AlphaLevel = level;
    if (!transparencyAvailable())
        return;
    m_seeThrough = level == SeeThrough;
    m_painter.setSeeThrough(m_seeThrough);
    // A paint covers every pixel it is given, unless the background is left out.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_seeThrough);
    setWindowOpacity(m_seeThrough ? 1.0 : levelOpacity(level));
    update();
}

void TfmRunner::miAlphaBlend0Click(QAction* item)
{
    const int level = item->data().toInt();
    if (level == GetAlphaLevel()) {
        item->setChecked(true);
        return;
    }
    HoverOpaque = false;
    SetAlphaLevel(level);
}

void TfmRunner::miOnTopClick()
{
    // The check mark has changed; the next tick applies it.
}

void TfmRunner::tmRunnerTimer()
{
    --ScrollPos;
    // The same line one pixel on: the window's contents move and only the column coming into
    // view is drawn. Anything else, and a background left out, draws the whole window.
    if (ScrollStarted && !m_seeThrough && m_painter.isCurrent())
        scroll(-1, 0, RunnerPainter::textArea(size()));
    else
        update();
    applyTopMost();
}

void TfmRunner::applyTopMost()
{
    const bool wanted = m_placesItself && !FontDialogOpen && miOnTop->isChecked();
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
    if (!ScrollStarted) {
        ScrollPos = width();
        ScrollStarted = true;
    }
    ScrollPos = m_painter.paint(painter, size(), ScrollPos);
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
        Dragging = true;
        PressX = qRound(event->position().x());
        PressY = qRound(event->position().y());
    }
    QWidget::mousePressEvent(event);
}

void TfmRunner::mouseMoveEvent(QMouseEvent* event)
{
    if (Dragging) {
        const QPoint target =
            pos() + QPoint(qRound(event->position().x()) - PressX, qRound(event->position().y()) - PressY);
        const QScreen* screen = QGuiApplication::primaryScreen();
        move(screen ? RunnerGeometry::snapToWorkArea(target, size(), screen->availableGeometry()) : target);
    }
    QWidget::mouseMoveEvent(event);
}

void TfmRunner::mouseReleaseEvent(QMouseEvent* event)
{
    Dragging = false;
    QWidget::mouseReleaseEvent(event);
}

bool TfmRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != laLeft && watched != laRight)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Where the program cannot place its windows, pulling the left edge would widen the
        // window to the right under the pointer again and again: the compositor resizes it.
        if (m_placesItself)
            laLeftMouseDown(qRound(static_cast<QMouseEvent*>(event)->position().x()));
        else if (QWindow* window = windowHandle())
            window->startSystemResize(watched == laLeft ? Qt::LeftEdge : Qt::RightEdge);
        return true;
    case QEvent::MouseButtonRelease:
        laLeftMouseUp();
        return true;
    case QEvent::MouseMove: {
        const int x = qRound(static_cast<QMouseEvent*>(event)->position().x());
        if (watched == laLeft)
            laLeftMouseMove(x);
        else
            laRightMouseMove(x);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TfmRunner::laLeftMouseDown(int x)
{
    Resizing = true;
    PressX = x;
}

void TfmRunner::laLeftMouseUp()
{
    Resizing = false;
    endHoverOpaque();
}

// An edge follows the pointer by the distance it moved from where the strip was pressed, so
// the grip on the strip stays where it was taken.
void TfmRunner::laLeftMouseMove(int x)
{
    if (!Resizing)
        return;
    const auto resized = RunnerGeometry::pullLeftEdge(this->x(), width(), ScrollPos, x - PressX);
    if (!resized)
        return;
    ScrollPos = resized->scrollPos;
    setGeometry(resized->left, y(), resized->width, height());
}

void TfmRunner::laRightMouseMove(int x)
{
    if (!Resizing)
        return;
    const auto resized = RunnerGeometry::pullRightEdge(this->x(), width(), ScrollPos, x - PressX);
    if (!resized)
        return;
    ScrollPos = resized->scrollPos;
    resize(resized->width, height());
}

void TfmRunner::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (!Resizing && AlphaLevel == SeeThrough) {
        HoverOpaque = true;
        SetAlphaLevel(0);
    }
}

void TfmRunner::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!Resizing && HoverOpaque) {
        SetAlphaLevel(SeeThrough);
        HoverOpaque = false;
    }
}

void TfmRunner::endHoverOpaque()
{
    if (!HoverOpaque)
        return;
    SetAlphaLevel(SeeThrough);
    HoverOpaque = false;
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
        laRight->move(width() - EdgeStripWidth, 0);
        // Narrowed by the compositor as by an edge strip: a line that has not entered yet
        // starts at the new right edge.
        if (ScrollStarted && ScrollPos > width())
            ScrollPos = width();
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
    pmRunner->popup(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                : mapToGlobal(QPoint(0, height())));
}

void TfmRunner::N4Click()
{
    const QPointer<TfmRunner> self(this);
    FontDialogOpen = true;
    const QFont fontBefore = m_font;
    const QColor colourBefore = m_background;
    FontDialog = new RunnerFontDialog(this);
    FontDialog->setCurrentFont(m_font);
    FontDialog->setColour(m_background);
    connect(FontDialog, &RunnerFontDialog::applied, this, &TfmRunner::FontDialogApply);
    const int result = FontDialog->exec();
    if (!self)
        return; // the ticker was switched off meanwhile, and took the dialog with it
    // Cancel also undoes what Apply showed.
    if (result == QDialog::Accepted && FontDialog)
        setRunnerFont(FontDialog->currentFont(), FontDialog->colour());
    else
        setRunnerFont(fontBefore, colourBefore);
    delete FontDialog;
    FontDialogOpen = false;
}

void TfmRunner::FontDialogApply()
{
    if (FontDialog)
        setRunnerFont(FontDialog->currentFont(), FontDialog->colour());
}

void TfmRunner::N1Click()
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
