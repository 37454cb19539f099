#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>
#include <functional>

// One field of a memory table, shown as one column of a grid.
struct MemoryField
{
    QString name;  // "CursDate"
    QString title; // the column title
    // How a value is shown; an empty function gives QVariant::toString(). Null values show empty.
    std::function<QString(const QVariant&)> displayText;
    // Excel number format code of the column when the grid is saved as a spreadsheet.
    QString spreadsheetFormat;
    bool readOnly = false;
};

// A table of rows held in memory, one column per field. It is closed (no rows) until opened.
//
// Rows come in only while a load runs (beginLoad() ... endLoad()); any other insertion is refused
// without a message, so a grid can never add a row. A value changed through setData() is posted
// at once: the post handler runs after the value is stored and may write it elsewhere; when it
// fails (it returns why), the old value comes back, the error is shown in the error box and
// setData() answers false. Rows leave through deleteRows(), which runs the delete handler before
// each row goes; when it fails, that row and the rows before it stay and deleteRows() returns why
// (removeRows() shows it instead). Emptying the table at a load runs no delete handler.
class MemoryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit MemoryTableModel(QList<MemoryField> fields, QObject* parent = nullptr);

    const QList<MemoryField>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;

    bool isActive() const { return m_active; }
    void open();
    // Drops every row; the table stays empty until the next load.
    void close();

    // Opens the table if needed and empties it; the views see nothing until endLoad().
    void beginLoad();
    void appendRow(const QVariantList& values);
    void endLoad();
    // True between beginLoad() and endLoad(): the views are not told of single rows.
    bool isLoading() const { return m_loading; }

    QVariant value(int row, int field) const;
    // The first row whose field equals `value` exactly, or -1.
    int findRow(int field, const QVariant& value) const;

    // Sorts by one column, keeping equal values in their order; views keep their current row and
    // selection on the same records.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Deletes these rows, from the last to the first. Returns why the delete handler stopped it;
    // empty when every row went.
    QString deleteRows(QList<int> rows);

    // A handler returns why the row could not be posted or deleted; empty when it could.
    using RowHandler = std::function<QString(int row)>;
    void setPostHandler(RowHandler handler) { m_afterPost = std::move(handler); }
    void setDeleteHandler(RowHandler handler) { m_beforeDelete = std::move(handler); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Header role giving a column's spreadsheet number format.
    static constexpr int SpreadsheetFormatRole = Qt::UserRole + 1;

private:
    QString displayText(int row, int field) const;
    void removeRange(int first, int last);

    QList<MemoryField> m_fields;
    QList<QVariantList> m_rows;
    bool m_active = false;
    bool m_loading = false;
    RowHandler m_afterPost;
    RowHandler m_beforeDelete;
};
