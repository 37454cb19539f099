#pragma once

#include "widgets/AccessibleLeaf.h"

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class DataGrid;

// One cell of a DataGrid for screen readers. A cell of the title row (row -1) is a column header
// whose press action sorts as a click on the title does, and which tells how the grid is sorted
// by it; a cell of the rows shows its text, and its toggle action marks or unmarks its row. The
// corner and the row titles (column -1) are never shown.
class DataGridCellAccessible : public AccessibleLeaf,
                               public QAccessibleTableCellInterface,
                               public QAccessibleActionInterface
{
public:
    DataGridCellAccessible(DataGrid* grid, int row, int column);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text type) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface* table() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    bool isTitle() const { return m_row < 0 && m_column >= 0; }
    bool isShownCell() const { return m_row >= 0 && m_column >= 0; }

    QPointer<DataGrid> m_grid;
    int m_row;
    int m_column;
};
