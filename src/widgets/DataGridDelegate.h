#pragma once

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws the cells of a DataGrid and edits its numbers.
//
// Colours: a row is marked when it is the current row or a selected one. Rows not marked
// alternate: the 1st, 3rd, ... on a light grey (239, 239, 239), the others on the grid's
// default. While the grid has the focus a marked row is navy, with lime text in the current cell
// and white text elsewhere. Without the focus the current cell is on the button shadow colour
// with white text and the other cells of marked rows on the button face with window text.
//
// A number is edited as its plain shortest text with the locale's decimal separator; a full
// stop or a comma typed becomes the separator. Text that is not a number is not posted.
class DataGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    struct CellColours
    {
        QColor background; // invalid: the grid's default
        QColor text;       // invalid: the grid's default
    };

    explicit DataGridDelegate(QObject* parent = nullptr);

    static CellColours colours(const QAbstractItemView& view, const QModelIndex& index);
    // Whether the view or one of its children (an open cell editor) has the keyboard focus.
    static bool viewHasFocus(const QAbstractItemView& view);

    // Decimal places a number may be given with (8 by default).
    void setDecimals(int decimals) { m_decimals = decimals; }
    // The editor that is open now, if any.
    QWidget* openEditor() const { return m_editor; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The text a number is edited as.
    static QString editText(double value);

private:
    int m_decimals = 8;
    mutable QPointer<QWidget> m_editor;
};
