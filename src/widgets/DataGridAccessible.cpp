/*
 * Presents a DataGrid to screen readers as a table whose children include the column titles.
 * Children are numbered row by row, with row -1 for the titles and column -1 for a row header
 * place, so the real cells start at row 0, column 0. Lookups by index, screen point or focus end
 * in cell(), which makes each cell object on first request and remembers its id. Those ids are
 * dropped together when the model changes or the table goes away. Selection is by whole rows and
 * is read from and written to the grid itself.
 */
#include "widgets/DataGridAccessible.h"

#include "widgets/DataGrid.h"
#include "widgets/DataGridCellAccessible.h"
#include "widgets/DataGridHeader.h"

#include <QItemSelectionModel>

DataGridAccessible::DataGridAccessible(DataGrid* grid) : QAccessibleWidget(grid, QAccessible::Table)
{
}

DataGridAccessible::~DataGridAccessible()
{
    // The cells are registered with Qt by id, so they are deleted explicitly here.
    forgetCells();
}

int DataGridAccessible::childIndex(int row, int column, int columnCount)
{
    // With 3 columns each row takes 4 places: title 0 is (-1 + 1) * 4 + 0 + 1 = 1, and row 0,
    // column 2 is 1 * 4 + 2 + 1 = 7. child() does the reverse, and DataGrid::announceTitle() sends
    // these numbers in its focus events, so all three must agree.
    return (row + 1) * (columnCount + 1) + column + 1;
}

DataGrid* DataGridAccessible::grid() const
{
    return static_cast<DataGrid*>(object());
}

void* DataGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the table interface must be made before the pointer becomes void*, since that
    // base may lie at another address within the object.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int DataGridAccessible::childCount() const
{
    // Counts the title row and the row header column too: 2 rows of 3 columns give 3 * 4 = 12.
    return (rowCount() + 1) * (columnCount() + 1);
}

QAccessibleInterface* DataGridAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const int columns = columnCount() + 1;
    // Index 7 with 3 columns gives row 7 / 4 - 1 = 0 and column 7 % 4 - 1 = 2.
    return cell(index / columns - 1, index % columns - 1);
}

int DataGridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || child->parent() != this)
        return -1;
    QAccessibleTableCellInterface* place = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    return place ? childIndex(place->rowIndex(), place->columnIndex(), columnCount()) : -1;
}

QAccessibleInterface* DataGridAccessible::childAt(int x, int y) const
{
    const QPoint global(x, y);
    QHeaderView* titles = grid()->horizontalHeader();
    if (titles->isVisible() && titles->rect().contains(titles->mapFromGlobal(global))) {
        const int column = titles->logicalIndexAt(titles->mapFromGlobal(global));
        return column >= 0 ? cell(-1, column) : nullptr;
    }
    // indexAt() expects viewport coordinates, not those of the grid.
    const QModelIndex index = grid()->indexAt(grid()->viewport()->mapFromGlobal(global));
    return index.isValid() ? cell(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* DataGridAccessible::focusChild() const
{
    // The cast relies on the DataGrid constructor having installed a DataGridHeader.
    auto* titles = static_cast<DataGridHeader*>(grid()->horizontalHeader());
    if (titles->hasFocus())
        return titles->focusColumn() >= 0 ? cell(-1, titles->focusColumn()) : nullptr;
    const QModelIndex current = grid()->currentIndex();
    // While a cell editor has the focus, the grid itself does not, and no cell is reported.
    if (grid()->hasFocus() && current.isValid())
        return cell(current.row(), current.column());
    return nullptr;
}

QAccessibleInterface* DataGridAccessible::caption() const
{
    return nullptr;
}

QAccessibleInterface* DataGridAccessible::summary() const
{
    return nullptr;
}

QAccessibleInterface* DataGridAccessible::cellAt(int row, int column) const
{
    // Titles and row headers are refused here; they are reached through child().
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cell(row, column);
}

QAccessibleInterface* DataGridAccessible::cell(int row, int column) const
{
    // Does not check the range, so callers must pass a place within the table, -1 included. Qt
    // owns the registered object; m_cells keeps only its id.
    const QPair<int, int> place(row, column);
    if (const auto found = m_cells.constFind(place); found != m_cells.cend())
        return QAccessible::accessibleInterface(*found);
    auto* made = new DataGridCellAccessible(grid(), row, column);
    m_cells.insert(place, QAccessible::registerAccessibleInterface(made));
    return made;
}

void DataGridAccessible::forgetCells()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

int DataGridAccessible::columnCount() const
{
    return grid()->model() ? grid()->model()->columnCount() : 0;
}

int DataGridAccessible::rowCount() const
{
    return grid()->model() ? grid()->model()->rowCount() : 0;
}

QString DataGridAccessible::columnDescription(int column) const
{
    return grid()->model() ? grid()->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString DataGridAccessible::rowDescription(int) const
{
    return {};
}

int DataGridAccessible::selectedCellCount() const
{
    // Rows are selected whole: 2 selected rows of 5 columns count as 10 cells, the same number
    // selectedCells() returns.
    return selectedRowCount() * columnCount();
}

int DataGridAccessible::selectedColumnCount() const
{
    return 0;
}

int DataGridAccessible::selectedRowCount() const
{
    return int(grid()->selectedRows().size());
}

QList<QAccessibleInterface*> DataGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (const int row : grid()->selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells.append(cell(row, column));
    }
    return cells;
}

QList<int> DataGridAccessible::selectedColumns() const
{
    return {};
}

QList<int> DataGridAccessible::selectedRows() const
{
    return grid()->selectedRows();
}

bool DataGridAccessible::isColumnSelected(int) const
{
    return false;
}

bool DataGridAccessible::isRowSelected(int row) const
{
    return grid()->selectedRows().contains(row);
}

bool DataGridAccessible::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // Adds to the selection without clearing the other rows or moving the current one; a row
    // already selected also gives true.
    grid()->addRowToSelection(row);
    return true;
}

bool DataGridAccessible::selectColumn(int)
{
    return false; // the grid marks whole rows only
}

bool DataGridAccessible::unselectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    grid()->removeRowFromSelection(row);
    return true;
}

bool DataGridAccessible::unselectColumn(int)
{
    return false;
}

void DataGridAccessible::modelChange(QAccessibleTableModelChangeEvent*)
{
    // A cell is made for a fixed row and column, which may mean something else after the change.
    // Cell pointers handed out earlier are invalid from here on.
    forgetCells();
}
