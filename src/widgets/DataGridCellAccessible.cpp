/*
 * Describes one position of the grid to assistive tools and lets them act on it. The object stores
 * just a guarded grid pointer, a row and a column; texts, rectangles and states are read from the
 * live grid, its model and its title row when asked for. The signs of the row and column sort a
 * position into title, shown cell or hidden one, and the replies branch on that. text(), rect(),
 * state() and doAction() begin with isValid(), because the object can outlive its row, its column
 * or the grid itself. Actions are passed back to the grid.
 */
#include "widgets/DataGridCellAccessible.h"

#include "widgets/DataGrid.h"
#include "widgets/DataGridAccessible.h"
#include "widgets/DataGridHeader.h"

#include <QKeySequence>

DataGridCellAccessible::DataGridCellAccessible(DataGrid* grid, int row, int column)
    : m_grid(grid), m_row(row), m_column(column)
{
}

bool DataGridCellAccessible::isValid() const
{
    if (!m_grid || !m_grid->model())
        return false;
    // Only the upper bounds are compared, so row -1 and column -1 pass. A grid without rows
    // therefore keeps its titles valid: -1 < 0.
    return m_row < m_grid->model()->rowCount() && m_column < m_grid->model()->columnCount();
}

QObject* DataGridCellAccessible::object() const
{
    return nullptr;
}

QWindow* DataGridCellAccessible::window() const
{
    return m_grid ? m_grid->window()->windowHandle() : nullptr;
}

QAccessibleInterface* DataGridCellAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(m_grid.data());
}

QString DataGridCellAccessible::text(QAccessible::Text type) const
{
    if (!isValid())
        return {};
    if (isTitle()) {
        if (type == QAccessible::Name)
            return m_grid->model()->headerData(m_column, Qt::Horizontal).toString();
        const QHeaderView* titles = m_grid->horizontalHeader();
        // The sort direction is told as the description of the one title that carries the sort
        // indicator; other titles have an empty description.
        if (type == QAccessible::Description && titles->isSortIndicatorShown() &&
            titles->sortIndicatorSection() == m_column)
            return titles->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral("По возрастанию")
                                                                      : QStringLiteral("По убыванию");
        return {};
    }
    if (isShownCell() && type == QAccessible::Name)
        return m_grid->model()->index(m_row, m_column).data(Qt::DisplayRole).toString();
    return {};
}

QRect DataGridCellAccessible::rect() const
{
    if (!isValid())
        return {};
    if (isTitle()) {
        const QHeaderView* titles = m_grid->horizontalHeader();
        const QRect local(titles->sectionViewportPosition(m_column), 0, titles->sectionSize(m_column),
                          titles->height());
        // The section position is relative to the header's viewport and follows horizontal
        // scrolling. Mapping the corner is enough, since the size is the same in screen
        // coordinates.
        return QRect(titles->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    if (!isShownCell())
        return {};
    const QRect local = m_grid->visualRect(m_grid->model()->index(m_row, m_column));
    return QRect(m_grid->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role DataGridCellAccessible::role() const
{
    if (isTitle())
        return QAccessible::ColumnHeader;
    if (isShownCell())
        return QAccessible::Cell;
    // What is left has column -1: the corner (-1, -1) is a pane, and (3, -1) is the title of row
    // 3.
    return m_row < 0 ? QAccessible::Pane : QAccessible::RowHeader;
}

QAccessible::State DataGridCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (isTitle()) {
        // The cast relies on the grid having a DataGridHeader as its horizontal header; a plain
        // QHeaderView has no focusColumn().
        const auto* titles = static_cast<const DataGridHeader*>(m_grid->horizontalHeader());
        state.invisible = !titles->isVisible() || titles->isSectionHidden(m_column);
        state.focusable = true;
        // Both tests are needed, because the header remembers its marked column while the focus is
        // elsewhere.
        state.focused = titles->hasFocus() && titles->focusColumn() == m_column;
        return state;
    }
    if (!isShownCell()) {
        state.invisible = true;
        return state;
    }
    state.invisible = !m_grid->isVisible();
    state.focusable = true;
    state.selectable = true;
    state.multiSelectable = true;
    state.selected = isSelected();
    const QModelIndex current = m_grid->currentIndex();
    // The current index also outlives the loss of focus, so it alone does not make the cell
    // focused.
    state.focused = m_grid->hasFocus() && current.row() == m_row && current.column() == m_column;
    return state;
}

void* DataGridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The result is a void pointer, so the caller cannot adjust it between base classes. Each cast
    // must produce the exact base that was asked for.
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

bool DataGridCellAccessible::isSelected() const
{
    // Selection goes by whole rows: with row 2 selected, each shown cell of row 2 reports itself
    // selected.
    return isShownCell() && m_grid && m_grid->selectedRows().contains(m_row);
}

QList<QAccessibleInterface*> DataGridCellAccessible::columnHeaderCells() const
{
    QAccessibleInterface* grid = parent();
    if (!isShownCell() || !grid)
        return {};
    // Row -1 is the title row in the grid's child numbering, so the title comes from the grid's
    // own children instead of being made here.
    return {grid->child(DataGridAccessible::childIndex(-1, m_column, grid->tableInterface()->columnCount()))};
}

QList<QAccessibleInterface*> DataGridCellAccessible::rowHeaderCells() const
{
    return {};
}

int DataGridCellAccessible::columnIndex() const
{
    return m_column;
}

int DataGridCellAccessible::rowIndex() const
{
    return m_row;
}

int DataGridCellAccessible::columnExtent() const
{
    return 1;
}

int DataGridCellAccessible::rowExtent() const
{
    return 1;
}

QAccessibleInterface* DataGridCellAccessible::table() const
{
    return parent();
}

QStringList DataGridCellAccessible::actionNames() const
{
    if (isTitle())
        return {pressAction()};
    if (isShownCell())
        return {toggleAction()};
    return {};
}

void DataGridCellAccessible::doAction(const QString& actionName)
{
    // The row or the grid may have gone since the action names were read, so validity is tested
    // again before acting.
    if (!isValid())
        return;
    if (isTitle() && actionName == pressAction()) {
        m_grid->pressTitle(m_column);
    } else if (isShownCell() && actionName == toggleAction()) {
        // The selection is read at this moment, so the same action name marks an unmarked row and
        // unmarks a marked one.
        if (isSelected())
            m_grid->removeRowFromSelection(m_row);
        else
            m_grid->addRowToSelection(m_row);
    }
}

QStringList DataGridCellAccessible::keyBindingsForAction(const QString& actionName) const
{
    // Space is a key that DataGridHeader turns into a press of the marked title. The toggle action
    // of a cell reports no key.
    if (isTitle() && actionName == pressAction())
        return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
    return {};
}
