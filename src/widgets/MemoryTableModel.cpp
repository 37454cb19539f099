/*
 * Keeps a table as a list of rows, each holding one value per field, and reports its changes to
 * views through Qt's model signals. A load is one long model reset, from beginLoad() to endLoad(),
 * during which appending and sorting stay silent. Edits and deletions go through optional handlers
 * that can refuse them by returning a message: an edit is stored first and undone on refusal,
 * while a row is removed only after its handler agreed. Sorting and finding share one comparison
 * of values.
 */
#include "widgets/MemoryTableModel.h"

#include "widgets/ErrorBox.h"

#include <QDate>
#include <algorithm>
#include <numeric>

namespace {

// Orders two values of one field: nulls first, then dates, numbers or text (case-insensitive).
int compareValues(const QVariant& left, const QVariant& right)
{
    // Null against a value gives 0 − 1 = −1, the reverse gives 1, and two nulls are equal with 0.
    if (left.isNull() || right.isNull())
        return int(right.isNull()) - int(left.isNull());
    // One text operand is enough for both to be compared as text.
    if (left.typeId() == QMetaType::QString || right.typeId() == QMetaType::QString)
        return left.toString().compare(right.toString(), Qt::CaseInsensitive);
    const QPartialOrdering order = QVariant::compare(left, right);
    if (order == QPartialOrdering::Less)
        return -1;
    // Values that cannot be ordered against each other count as equal.
    return order == QPartialOrdering::Greater ? 1 : 0;
}

} // namespace

MemoryTableModel::MemoryTableModel(QList<MemoryField> fields, QObject* parent)
    : QAbstractTableModel(parent), m_fields(std::move(fields))
{
}

int MemoryTableModel::fieldIndex(const QString& name) const
{
    for (int field = 0; field < m_fields.size(); ++field) {
        if (m_fields[field].name.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return -1;
}

// Only the flag changes and no row appears, so views need no signal.
void MemoryTableModel::open()
{
    m_active = true;
}

void MemoryTableModel::close()
{
    beginResetModel();
    m_rows.clear();
    m_active = false;
    endResetModel();
}

// The reset begun here is finished by endLoad(), so each call needs its partner.
void MemoryTableModel::beginLoad()
{
    beginResetModel();
    m_active = true;
    m_loading = true;
    m_rows.clear();
}

void MemoryTableModel::appendRow(const QVariantList& values)
{
    if (!m_loading)
        return;
    // A short row is filled up with null values and a long one is cut, so each row can be indexed
    // by any valid field number.
    QVariantList row = values;
    row.resize(m_fields.size());
    m_rows.append(std::move(row));
}

void MemoryTableModel::endLoad()
{
    if (!m_loading)
        return;
    // The flag is cleared first, so code that reacts to the end of the reset already finds the
    // load over.
    m_loading = false;
    endResetModel();
}

QVariant MemoryTableModel::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows[row][field];
}

// Equality is that of compareValues(), so text matches whatever its case. Null cells are skipped
// and a null `value` matches nothing.
int MemoryTableModel::findRow(int field, const QVariant& value) const
{
    if (field < 0 || field >= m_fields.size())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!m_rows[row][field].isNull() && compareValues(m_rows[row][field], value) == 0)
            return row;
    }
    return -1;
}

void MemoryTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_fields.size())
        return;
    // During a load the views are already waiting for the reset to end, so the rows are reordered
    // without layout signals.
    if (!m_loading)
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row numbers are sorted instead of the rows, which gives the old row for each new one. Values
    // 3, 1, 2 give byNewRow = {1, 2, 0} and the inverse newRowOf = {2, 0, 1}: old row 0 moves to
    // row 2.
    QList<int> byNewRow(m_rows.size());
    std::iota(byNewRow.begin(), byNewRow.end(), 0);
    std::stable_sort(byNewRow.begin(), byNewRow.end(), [&](int left, int right) {
        const int result = compareValues(m_rows[left][column], m_rows[right][column]);
        // Descending order turns the comparison round instead of reversing the result, so equal
        // values keep their order both ways. Nulls then come last.
        return order == Qt::AscendingOrder ? result < 0 : result > 0;
    });
    QList<QVariantList> sorted;
    sorted.reserve(m_rows.size());
    QList<int> newRowOf(m_rows.size());
    for (int newRow = 0; newRow < byNewRow.size(); ++newRow) {
        sorted.append(std::move(m_rows[byNewRow[newRow]]));
        newRowOf[byNewRow[newRow]] = newRow;
    }
    m_rows = std::move(sorted);
    if (m_loading)
        return;
    // Views hold their current row and selection as persistent indexes; each is pointed at its
    // record's new row before layoutChanged goes out.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.isValid() ? this->index(newRowOf[index.row()], index.column()) : index);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The numbers are sorted and stripped of duplicates and of rows that do not exist, then taken from
// the end, so a removal never shifts a row still to be deleted. In a table of 8 rows, {5, 2, 4, 4,
// 9} becomes {2, 4, 5}: rows 4 to 5 go together, then row 2.
QString MemoryTableModel::deleteRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [this](int row) { return row < 0 || row >= m_rows.size(); }),
        rows.end());
    // Contiguous rows leave together; the handler still sees each one, last first.
    while (!rows.isEmpty()) {
        const int last = rows.takeLast();
        int first = last;
        while (!rows.isEmpty() && rows.last() == first - 1)
            first = rows.takeLast();
        // The handler is asked about the whole run before any of it is removed, so the row it is
        // given can still be read.
        for (int row = last; row >= first; --row) {
            if (!m_beforeDelete)
                continue;
            const QString failure = m_beforeDelete(row);
            if (!failure.isEmpty()) {
                // Rows of this run that the handler has already accepted must still go. If it
                // refuses row 5 of the run 4 to 6, row 6 is removed while 4 and 5 stay.
                if (row < last)
                    removeRange(row + 1, last);
                return failure;
            }
        }
        removeRange(first, last);
    }
    return {};
}

// Both ends are included. Views must hear of the removal before and after the rows change, so the
// change stays between the two calls.
void MemoryTableModel::removeRange(int first, int last)
{
    beginRemoveRows({}, first, last);
    m_rows.remove(first, last - first + 1);
    endRemoveRows();
}

int MemoryTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a cell has no child rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MemoryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

// Does not check its arguments; callers pass a row and field that exist.
QString MemoryTableModel::displayText(int row, int field) const
{
    const QVariant& value = m_rows[row][field];
    if (value.isNull())
        return {};
    const MemoryField& definition = m_fields[field];
    return definition.displayText ? definition.displayText(value) : value.toString();
}

QVariant MemoryTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return m_rows[index.row()][index.column()];
    default:
        return {};
    }
}

QVariant MemoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range get the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_fields[section].title;
    case SpreadsheetFormatRole:
        return m_fields[section].spreadsheetFormat;
    default:
        return {};
    }
}

Qt::ItemFlags MemoryTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_fields[index.column()].readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool MemoryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        m_fields[index.column()].readOnly)
        return false;
    QVariant& cell = m_rows[index.row()][index.column()];
    const QVariant old = cell;
    cell = value;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    // Without a handler, or during a load, the stored value stands as it is.
    if (!m_afterPost || m_loading)
        return true;
    // After a failed post the old value comes back, and only then is the error shown (the box
    // runs events, which may change the table).
    const QString failure = m_afterPost(index.row());
    if (failure.isEmpty())
        return true;
    // The cell is looked up again because `cell` would dangle if the handler had changed the row
    // list.
    m_rows[index.row()][index.column()] = old;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    ErrorBox::show(failure);
    return false;
}

bool MemoryTableModel::insertRows(int, int, const QModelIndex&)
{
    return false;
}

bool MemoryTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // An empty or partly missing range is refused whole, unlike in deleteRows(), which skips
    // missing rows.
    if (parent.isValid() || count <= 0 || row < 0 || row + count > m_rows.size())
        return false;
    QList<int> rows(count);
    std::iota(rows.begin(), rows.end(), row);
    const QString failure = deleteRows(rows);
    if (failure.isEmpty())
        return true;
    // False does not mean that nothing changed: with rows 2 to 4 and a refusal at 3, row 4 is
    // already gone.
    ErrorBox::show(failure);
    return false;
}
