#pragma once

#include <QTableView>
#include <functional>

class DataGridDelegate;

// A grid over a table model, drawn and worked like a database grid: titles that are buttons
// with one sort marker, no row headers and no lines, read-only until editing is switched on, and
// the colours of DataGridDelegate.
//
// The current row is kept apart from the selection: a plain click or cursor move only moves the
// cursor (and clears the selection), and only an explicit choice selects whole rows: Ctrl+click,
// Shift+click, Shift with a cursor key, select all. What is painted as selected is exactly what
// selectedRows() gives; a command with no row selected acts on the current row.
//
// Tab moves from cell to cell, and on past the last cell (Shift+Tab back before the first) to
// the next control rather than round the grid again.
//
// Typed characters go first to a key press handler, which may take them; the grid's own
// search by first letters is off.
//
// The titles work from the keyboard too (DataGridHeader: Tab, arrows, Space), and screen readers
// press them through the grid's accessible table (DataGridAccessible).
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
    // Adds a row to the selection, or takes it out.
    void addRowToSelection(int row);
    void removeRowFromSelection(int row);
    // Selected rows in grid order.
    QList<int> selectedRows() const;
    // Every row in grid order.
    QList<int> allRows() const;

    // Shows the marker on `column` and removes it from the others; a negative column shows none.
    void setSortMarker(int column, Qt::SortOrder order);
    // Presses a column title as a click on it does (titleClicked).
    void pressTitle(int column);

    // Called with each typed printable character, and with Backspace, Tab, Enter ('\r') and
    // Escape, before the grid acts on it; returns true when it took the key. Other keys without
    // printable text (Delete, the cursor keys) never reach it.
    void setKeyPressHandler(std::function<bool(QChar key)> handler)
    {
        m_keyPressHandler = std::move(handler);
    }

signals:
    // A column title pressed: clicked, or pressed from the keyboard or by a screen reader.
    void titleClicked(int column);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Whether Tab (Shift+Tab) from the current cell leaves the cells: past the last, before the first.
    bool tabLeavesCells(bool next) const;
    // Tells screen readers which title has the keyboard's mark.
    void announceTitle(int column);
    // The character a key press gives the key press handler, or a null one.
    static QChar typedCharacter(const QKeyEvent& event);

    DataGridDelegate* m_delegate;
    bool m_editing = false;
    bool m_movingCursorOnly = false; // setCurrentRow() leaves the selection alone
    int m_column = 0;                // kept while the model is reset
    std::function<bool(QChar)> m_keyPressHandler;
};
