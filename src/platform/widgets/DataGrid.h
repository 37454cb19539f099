#pragma once

#include "ExportTable.h"

#include <QTableView>
#include <functional>

class DataGridDelegate;

// A grid over a table model, drawn and worked like a database grid: titles that are buttons
// with one sort marker, no row headers and no lines, whole rows selected (Ctrl and Shift extend
// the selection), the current row kept apart from the selection, read-only until editing is
// switched on, and the colours of DataGridDelegate.
//
// Typed characters go first to a key press handler, which may take them; the grid's own
// search by first letters is off.
class DataGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);

    DataGridDelegate* gridDelegate() const { return m_delegate; }

    // Editable cells can be changed by typing, F2 or a double click while editing is on.
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    bool isCellEditorOpen() const { return state() == QAbstractItemView::EditingState; }
    // Posts the value of an open cell editor and closes it.
    void submitEdit();

    // The column of the current cell, or the last one that was current; 0 at first.
    int currentColumn() const { return m_column; }
    // -1 when there is no current row.
    int currentRow() const;
    // Moves the cursor to a row, in the column last current, leaving the selection as it is.
    void setCurrentRow(int row);
    // Adds a row to the selection.
    void addRowToSelection(int row);
    // Selected rows in grid order.
    QList<int> selectedRows() const;
    // Every row in grid order.
    QList<int> allRows() const;

    // Shows the marker on `column` and removes it from the others; a negative column shows none.
    void setSortMarker(int column, Qt::SortOrder order);

    // The titles and the cells of these rows as the grid shows them, with the dates and numbers
    // behind them.
    ExportTable exportTable(const QList<int>& rows, const QString& caption = {}) const;
    // Puts these rows on the clipboard with the title line: plain text with a tab between cells
    // and CR LF between lines, and an HTML table for programs that paste tables.
    void copyRowsToClipboard(const QList<int>& rows) const;

    // Called with each typed character (Backspace, Tab, Enter and Escape included) before the
    // grid acts on it; returns true when it took the key.
    void setKeyPressHandler(std::function<bool(QChar key)> handler)
    {
        m_keyPressHandler = std::move(handler);
    }

signals:
    // A click on a column title.
    void titleClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    DataGridDelegate* m_delegate;
    bool m_editing = false;
    int m_column = 0; // kept while the model is reset
    std::function<bool(QChar)> m_keyPressHandler;
};
