#include "widgets/DataGrid.h"

#include "widgets/AccessibleFactory.h"
#include "widgets/DataGridAccessible.h"
#include "widgets/DataGridDelegate.h"
#include "widgets/DataGridHeader.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_delegate(new DataGridDelegate(this))
{
    AccessibleFactory::install<DataGrid, DataGridAccessible>();
    auto* titles = new DataGridHeader(this);
    setHorizontalHeader(titles);
    connect(titles, &DataGridHeader::focusColumnChanged, this, &DataGrid::announceTitle);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    // The colours of marked rows follow the focus, which may sit in an open cell editor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if ((old && (old == this || isAncestorOf(old))) || (now && (now == this || isAncestorOf(now))))
            viewport()->update();
    });
}

void DataGrid::setEditing(bool editing)
{
    m_editing = editing;
    setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
}

void DataGrid::submitEdit()
{
    QWidget* editor = m_delegate->openEditor();
    if (!editor || state() != QAbstractItemView::EditingState)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

int DataGrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex target = model()->index(row, std::min(m_column, model()->columnCount() - 1));
    // Through the view, so that a selection made next with Shift starts from this row.
    m_movingCursorOnly = true;
    setCurrentIndex(target);
    m_movingCursorOnly = false;
    scrollTo(target);
}

void DataGrid::addRowToSelection(int row)
{
    if (model() && row >= 0 && row < model()->rowCount())
        selectionModel()->select(model()->index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<int> DataGrid::allRows() const
{
    QList<int> rows;
    for (int row = 0, count = model() ? model()->rowCount() : 0; row < count; ++row)
        rows.append(row);
    return rows;
}

void DataGrid::removeRowFromSelection(int row)
{
    if (model() && row >= 0 && row < model()->rowCount())
        selectionModel()->select(model()->index(row, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void DataGrid::setSortMarker(int column, Qt::SortOrder order)
{
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    horizontalHeader()->setSortIndicator(column, order);
}

void DataGrid::pressTitle(int column)
{
    if (model() && column >= 0 && column < model()->columnCount())
        emit titleClicked(column);
}

bool DataGrid::tabLeavesCells(bool next) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return true;
    const QHeaderView* titles = horizontalHeader();
    int first = -1;
    int last = -1;
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int column = titles->logicalIndex(visual);
        if (titles->isSectionHidden(column))
            continue;
        if (first < 0)
            first = column;
        last = column;
    }
    if (next)
        return current.row() == model()->rowCount() - 1 && current.column() == last;
    return current.row() == 0 && current.column() == first;
}

bool DataGrid::event(QEvent* event)
{
    // The titles stand above the rows and come before them in Tab order; Qt keeps a child after
    // its parent, and the order can be changed only once the grid has its place in the window.
    if (event->type() == QEvent::Polish)
        QWidget::setTabOrder(horizontalHeader(), this);
    return QTableView::event(event);
}

bool DataGrid::focusNextPrevChild(bool next)
{
    // Qt's view goes round its cells for ever; the titles (a child of the grid) pass Tab on too.
    if (state() != QAbstractItemView::EditingState &&
        (horizontalHeader()->hasFocus() || tabLeavesCells(next)))
        return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

void DataGrid::announceTitle(int column)
{
    if (!QAccessible::isActive() || !model() || column < 0 || !horizontalHeader()->hasFocus())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(DataGridAccessible::childIndex(-1, column, model()->columnCount()));
    QAccessible::updateAccessibility(&event);
}

QChar DataGrid::typedCharacter(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
        return u'\b';
    case Qt::Key_Tab:
        return u'\t';
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return u'\r';
    case Qt::Key_Escape:
        return QChar(27);
    default:
        break;
    }
    // Delete gives the text "\x7f" and other keys other control characters: they are no text.
    const QString text = event.text();
    return text.size() == 1 && text.at(0).isPrint() ? text.at(0) : QChar();
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    if (m_keyPressHandler &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QChar key = typedCharacter(*event);
        if (!key.isNull() && m_keyPressHandler(key)) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::keyboardSearch(const QString&)
{
}

QItemSelectionModel::SelectionFlags DataGrid::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const
{
    if (m_movingCursorOnly)
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    // Where the view would replace the selection by the row under the cursor (a plain click, a
    // cursor key, a drag), the cursor only moves: the selection is cleared and nothing selected.
    if (command.testFlag(QItemSelectionModel::Clear) &&
        (command & (QItemSelectionModel::Select | QItemSelectionModel::Current)))
        return QItemSelectionModel::Clear;
    return command;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    // A marked row is coloured across, so both rows are drawn again whole.
    viewport()->update();
}
