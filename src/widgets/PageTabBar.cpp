/*
 * Draws and operates the tabs of a QTabWidget, which remains the owner of the titles and the
 * current index. Clicks, keys and mnemonics all end in setCurrentIndex(), which changes the tab
 * widget; its currentChanged signal then comes back to refresh() and is announced to screen
 * readers. refresh() and resizeEvent() store the result of layoutFor() in m_rects, and painting,
 * hit testing and tabRect() read it from there.
 */
#include "widgets/PageTabBar.h"

#include "widgets/AccessibleFactory.h"
#include "widgets/PageTabListAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcutEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>

PageTabBar::PageTabBar(QTabWidget* pages, QWidget* parent) : QWidget(parent), m_pages(pages)
{
    AccessibleFactory::install<PageTabBar, PageTabListAccessible>();

    setFocusPolicy(Qt::TabFocus);
    // Qt then repaints the bar when the mouse enters or leaves it, which the highlight in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Layouts consult heightForWidth() only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_pages->tabBar()->hide();
    // The hidden bar is the tab widget's focus proxy; the keyboard reaches the tabs here instead.
    m_pages->setFocusPolicy(Qt::NoFocus);
    refresh();
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        refresh();
        // The index is -1 when no page is left, and then there is no tab to announce.
        if (QAccessible::isActive() && index >= 0) {
            QAccessibleEvent focus(this, QAccessible::Selection);
            focus.setChild(index);
            QAccessible::updateAccessibility(&focus);
        }
    });
}

int PageTabBar::count() const
{
    return m_pages ? m_pages->count() : 0;
}

int PageTabBar::currentIndex() const
{
    return m_pages ? m_pages->currentIndex() : -1;
}

void PageTabBar::setCurrentIndex(int index)
{
    if (m_pages && index >= 0 && index < count())
        m_pages->setCurrentIndex(index);
}

QString PageTabBar::tabText(int index) const
{
    return m_pages ? m_pages->tabText(index) : QString();
}

QString PageTabBar::accessibleTabText(int index) const
{
    QString text = tabText(index);
    // Removes each ampersand not followed by another: "&Pages" becomes "Pages", and "R&&D" loses
    // only its second one and becomes "R&D".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

QRect PageTabBar::tabRect(int index) const
{
    // An index without a rectangle gives an empty QRect.
    return m_rects.value(index);
}

QSize PageTabBar::tabSizeHint(int index) const
{
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.text = tabText(index);
    const QFontMetrics metrics(font());
    const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    // TextShowMnemonic keeps the ampersand that marks a letter out of the measured width.
    const QSize content(metrics.size(Qt::TextShowMnemonic, option.text).width() + hframe,
                        qMax(metrics.height(), metrics.lineSpacing()) + vframe);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, content, this);
}

// Call this after adding pages or changing titles while the current page stays the same, since
// currentChanged is not emitted then and the rectangles and shortcuts would be out of date.
void PageTabBar::refresh()
{
    // Alt and the underlined letter of a title bring its page forward.
    for (const int id : std::as_const(m_shortcuts))
        releaseShortcut(id);
    m_shortcuts.clear();
    // Each tab adds one entry, even if its title has no mnemonic, so that a position in
    // m_shortcuts is also the tab's index; event() relies on this.
    for (int i = 0; i < count(); ++i)
        m_shortcuts.append(grabShortcut(QKeySequence::mnemonic(tabText(i))));
    m_rects = layoutFor(width());
    updateGeometry();
    update();
}

// Works in two passes: the first breaks the tabs into rows and finds the tallest tab, the second
// sets the final positions, as every row gets that common height. It leaves m_rects alone, so that
// other widths can be tried.
QList<QRect> PageTabBar::layoutFor(int width) const
{
    QList<QRect> rects;
    QList<int> rowStarts{0};
    int x = 0;
    int rowHeight = 0;
    for (int i = 0; i < count(); ++i) {
        const QSize size = tabSizeHint(i);
        rowHeight = qMax(rowHeight, size.height());
        // With width 100 and tabs of 40, 40 and 50, the third would end at 130 and starts a new
        // row. The test x > 0 gives a tab wider than the bar a row to itself without leaving an
        // empty row before it.
        if (x > 0 && x + size.width() > width) {
            rowStarts.append(i);
            x = 0;
        }
        rects.append(QRect(x, 0, size.width(), size.height()));
        x += size.width();
    }
    // The closing entry gives the last row its end: {0, 2} becomes {0, 2, 3} for three tabs, which
    // makes two rows.
    rowStarts.append(count());
    const int rowCount = int(rowStarts.size()) - 1;
    const bool severalRows = rowCount > 1;
    // Rows stay where they are when a tab is chosen: a row that jumped next to the page would
    // take the tab away from under the mouse.
    for (int row = 0; row < rowCount; ++row) {
        const int first = rowStarts[row];
        const int last = rowStarts[row + 1];
        const int place = row;
        // Several rows fill the width, as multi-row page tabs do; a single row keeps its sizes.
        const int spare = severalRows ? qMax(0, width - rects[last - 1].right() - 1) : 0;
        int left = 0;
        for (int i = first; i < last; ++i) {
            // The difference of running totals shares out the rounding: 20 spare pixels over three
            // tabs give 6, 7 and 7, so the row ends exactly at the edge.
            const int extra = spare * (i - first + 1) / (last - first) - spare * (i - first) / (last - first);
            rects[i] = QRect(left, place * rowHeight, rects[i].width() + extra, rowHeight);
            left = rects[i].right() + 1;
        }
    }
    return rects;
}

bool PageTabBar::hasHeightForWidth() const
{
    return true;
}

int PageTabBar::heightForWidth(int width) const
{
    int height = 0;
    for (const QRect& rect : layoutFor(width))
        height = qMax(height, rect.bottom() + 1);
    return height;
}

QSize PageTabBar::sizeHint() const
{
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width += tabSizeHint(i).width();
    // The width is the sum of all tabs, so the preferred size has a single row.
    return QSize(width, heightForWidth(width));
}

QSize PageTabBar::minimumSizeHint() const
{
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width = qMax(width, tabSizeHint(i).width());
    // The widest tab sets the minimum width, and the height is that of the rows needed at this
    // width.
    return QSize(width, heightForWidth(width));
}

bool PageTabBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutRequest:
        refresh();
        break;
    case QEvent::Shortcut: {
        const qsizetype index = m_shortcuts.indexOf(static_cast<QShortcutEvent*>(event)->shortcutId());
        // An id that is not in the list goes on to QWidget::event().
        if (index < 0)
            break;
        setCurrentIndex(int(index));
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void PageTabBar::resizeEvent(QResizeEvent* event)
{
    m_rects = layoutFor(width());
    QWidget::resizeEvent(event);
}

void PageTabBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const int current = currentIndex();
    // The current tab last, so that it overlaps its neighbours as a raised tab does.
    QList<int> order;
    for (int i = 0; i < m_rects.size(); ++i) {
        if (i != current)
            order.append(i);
    }
    // The current index may have no rectangle if pages were added since the last refresh().
    if (current >= 0 && current < m_rects.size())
        order.append(current);
    for (int i : order) {
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.rect = m_rects[i];
        option.text = tabText(i);
        // All rectangles share one height, so the division gives the row: top 60 with height 30 is
        // row 2. qMax() prevents a division by zero.
        option.row = m_rects[i].top() / qMax(1, m_rects[i].height());
        const bool first = i == 0 || m_rects[i - 1].top() != m_rects[i].top();
        const bool last = i + 1 == m_rects.size() || m_rects[i + 1].top() != m_rects[i].top();
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        // initFrom() copies the state of the whole bar; focus and hover are cleared here and set
        // again below only for the tab concerned.
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (i == current) {
            option.state |= QStyle::State_Selected;
            if (hasFocus())
                option.state |= QStyle::State_HasFocus;
        }
        if (underMouse() && m_rects[i].contains(mapFromGlobal(QCursor::pos())))
            option.state |= QStyle::State_MouseOver;
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
}

int PageTabBar::tabAt(const QPoint& position) const
{
    for (int i = 0; i < m_rects.size(); ++i) {
        if (m_rects[i].contains(position))
            return i;
    }
    return -1;
}

void PageTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index >= 0)
        setCurrentIndex(index);
}

void PageTabBar::moveBy(int step)
{
    // Adding count() keeps the left side of % from going negative and wraps around: from tab 0 of
    // 4, a step of -1 gives 3 % 4 = 3.
    if (count() > 0)
        setCurrentIndex((currentIndex() + step + count()) % count());
}

void PageTabBar::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveBy(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveBy(1);
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        // With no tabs this passes -1, which setCurrentIndex() ignores.
        setCurrentIndex(count() - 1);
        break;
    case Qt::Key_Tab:
        if (!control) {
            QWidget::keyPressEvent(event);
            return;
        }
        moveBy(1);
        break;
    // Qt reports Shift+Tab as Key_Backtab, so Ctrl+Shift+Tab steps back; without Ctrl the key is
    // left to QWidget.
    case Qt::Key_Backtab:
        if (!control) {
            QWidget::keyPressEvent(event);
            return;
        }
        moveBy(-1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
