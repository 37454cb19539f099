#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPair>

class DataGrid;

// A DataGrid for screen readers: a table whose column titles are pressable, as a click on them
// is (it sorts), besides its cells.
//
// Children are numbered as Qt's item views number them in their focus and selection events: a
// title row above the rows and a (hidden) row-title column before the columns, the corner first.
class DataGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit DataGridAccessible(DataGrid* grid);
    ~DataGridAccessible() override;

    // The child number of a cell; row -1 is the title row, column -1 the row-title column.
    static int childIndex(int row, int column, int columnCount);

    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    DataGrid* grid() const;
    // The interface of a cell, made once and kept until the model changes.
    QAccessibleInterface* cell(int row, int column) const;
    void forgetCells();

    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};
