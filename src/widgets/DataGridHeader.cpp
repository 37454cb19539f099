/*
 * Adds a keyboard focus mark to the column titles and presses the marked title through the same
 * signal as a mouse click. Keys move the mark over shown columns in their visual order, while the
 * mark itself is stored as a logical column. Moves and focus changes repaint the viewport, because
 * the frame is drawn just while the header has the focus.
 */
#include "widgets/DataGridHeader.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

DataGridHeader::DataGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Reached by Tab; a click on a title sorts and leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // The mark stays on the title pressed last, however it was pressed.
    connect(this, &QHeaderView::sectionClicked, this, [this](int column) {
        // Set directly, not through markColumn(), so a press moves the mark without emitting
        // focusColumnChanged.
        m_focusColumn = column;
        viewport()->update();
    });
}

int DataGridHeader::focusColumn() const
{
    if (count() == 0)
        return -1;
    // The stored column may be past the end after columns were removed: 5 with three columns left
    // gives 2. The empty case is handled above because clamp needs its lower bound not to exceed
    // the upper one.
    return std::clamp(m_focusColumn, 0, count() - 1);
}

int DataGridHeader::shownColumnFrom(int visual, int steps) const
{
    // Hidden sections are passed over without using up a step: from place 1 with place 2 hidden,
    // one step right gives the column at place 3. If the row ends early, the last shown column met
    // is returned, or -1 if there was none.
    const int direction = steps < 0 ? -1 : 1;
    int found = -1;
    for (int position = visual + direction, left = std::abs(steps);
         position >= 0 && position < count() && left > 0; position += direction) {
        if (isSectionHidden(logicalIndex(position)))
            continue;
        found = logicalIndex(position);
        --left;
    }
    return found;
}

void DataGridHeader::markColumn(int column)
{
    // At either end of the row there is no further title; the mark stays and no signal is sent.
    if (column < 0)
        return;
    m_focusColumn = column;
    viewport()->update();
    emit focusColumnChanged(column);
}

void DataGridHeader::keyPressEvent(QKeyEvent* event)
{
    const int column = focusColumn();
    if (column < 0 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QHeaderView::keyPressEvent(event);
        return;
    }
    // Users may have moved sections, so arrows must work from the visual place, not the logical
    // number.
    const int visual = visualIndex(column);
    switch (event->key()) {
    case Qt::Key_Left:
        markColumn(shownColumnFrom(visual, -1));
        break;
    case Qt::Key_Right:
        markColumn(shownColumnFrom(visual, 1));
        break;
    case Qt::Key_Home:
        // The start lies one place outside the row, so the first place examined is 0; End does the
        // same from count().
        markColumn(shownColumnFrom(-1, 1));
        break;
    case Qt::Key_End:
        markColumn(shownColumnFrom(count(), -1));
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Emitting the header's own click signal runs the handlers of a mouse click, including the
        // one in the constructor.
        emit sectionClicked(column);
        break;
    default:
        QHeaderView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DataGridHeader::focusInEvent(QFocusEvent* event)
{
    QHeaderView::focusInEvent(event);
    viewport()->update();
    emit focusColumnChanged(focusColumn());
}

void DataGridHeader::focusOutEvent(QFocusEvent* event)
{
    QHeaderView::focusOutEvent(event);
    viewport()->update();
}

void DataGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The section is drawn clipped to itself, and the clip is left behind.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!hasFocus() || logicalIndex != focusColumn())
        return;
    // A dotted frame in the text colour, seen in any style and palette.
    painter->save();
    painter->setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width, hence -3 against 2. A
    // section 100 wide gets a frame over pixels 2 to 97, two pixels clear on each side.
    painter->drawRect(rect.adjusted(2, 2, -3, -3));
    painter->restore();
}
