/*
 * Paints grid cells in colours worked out per row and focus state, and supplies the editor for
 * floating-point values. Painting lets the style draw a copy of the option after colours() has
 * replaced its background and text. Editing runs from createEditor() through setEditorData() to
 * setModelData(), and the latter two recognise the number editor by its class, leaving other
 * editors to the base delegate. The value's type under the edit role decides which path a cell
 * takes.
 */
#include "widgets/DataGridDelegate.h"

#include "widgets/NumberValidator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

// A cell editor that keeps Enter and Return to itself, so that posting a cell never presses the
// window's default button as well.
class CellLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The base class handles the key first, so the accept below has the last word. A key event
        // left ignored would travel on to the parent widgets, where a dialog presses its default
        // button.
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

bool isNumber(const QVariant& value)
{
    // The stored type decides, not the content: a null value typed as double still gets the number
    // editor, while an integer gets the standard one.
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace

DataGridDelegate::DataGridDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

bool DataGridDelegate::viewHasFocus(const QAbstractItemView& view)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == &view || view.isAncestorOf(focus));
}

DataGridDelegate::CellColours DataGridDelegate::colours(const QAbstractItemView& view,
                                                        const QModelIndex& index)
{
    const QModelIndex current = view.currentIndex();
    const bool currentRow = current.isValid() && current.row() == index.row();
    // isRowSelected() asks for the whole row, so a few selected cells do not mark it. The
    // selection model is tested first because a view without a model has none.
    const bool selected =
        view.selectionModel() && view.selectionModel()->isRowSelected(index.row(), QModelIndex());
    // Rows count from 0 here: 0 and 2 are grey, while 1 gets an invalid colour, which paint()
    // takes as "leave the default".
    if (!currentRow && !selected)
        return {index.row() % 2 == 0 ? QColor(239, 239, 239) : QColor(), QColor()};
    const QPalette& palette = view.palette();
    if (viewHasFocus(view)) {
        // With the focus in the grid, current cell (4, 2) and row 6 selected, (4, 2) is green on
        // dark blue, while (4, 0) and (6, 2) are white on dark blue.
        const bool focusedCell = currentRow && index.column() == current.column();
        return {QColor(Qt::darkBlue), focusedCell ? QColor(Qt::green) : QColor(Qt::white)};
    }
    if (currentRow && index.column() == current.column())
        return {palette.color(QPalette::Dark), QColor(Qt::white)};
    return {palette.color(QPalette::Button), palette.color(QPalette::WindowText)};
}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    // This fills the copy from the model, the background brush included, so it has to run before
    // the colours are set.
    initStyleOption(&cell, index);
    // The colours below replace the style's selection and focus marks.
    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The stripes come from colours(); the style's own alternate background would compete with
    // them.
    cell.features &= ~QStyleOptionViewItem::Alternate;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        const CellColours colours = DataGridDelegate::colours(*view, index);
        if (colours.background.isValid())
            cell.backgroundBrush = colours.background;
        if (colours.text.isValid())
            cell.palette.setColor(QPalette::Text, colours.text);
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    if (isNumber(index.data(Qt::EditRole))) {
        auto* line = new CellLineEdit(parent);
        // The line edit is the validator's parent, so the two are destroyed together.
        auto* validator = new NumberValidator(line);
        validator->setDecimals(m_decimals);
        validator->setRange(0, 1e15);
        line->setValidator(validator);
        line->setFrame(false);
        editor = line;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    // Kept in a guarded pointer, which becomes null when the view destroys the editor, so
    // openEditor() does not return a dangling one.
    m_editor = editor;
    return editor;
}

QString DataGridDelegate::editText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fixed notation with the fewest digits that still give the same value: 1234.5 becomes
    // "1234.5" or "1234,5" by locale, without a group separator or an exponent.
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // CellLineEdit has no Q_OBJECT macro, so qobject_cast could not tell it from another
    // QLineEdit.
    auto* line = dynamic_cast<CellLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant value = index.data(Qt::EditRole);
    // A null value opens as an empty field, not as 0. setText() also clears the modified flag,
    // which setModelData() relies on.
    line->setText(value.isNull() ? QString() : editText(value.toDouble()));
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    auto* line = dynamic_cast<CellLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // An unchanged text is not written back, so opening and closing an editor leaves the model
    // alone. An unacceptable text is dropped and the old value stays.
    if (!line->hasAcceptableInput() || !line->isModified())
        return;
    model->setData(index, NumberValidator::valueOf(line->text()), Qt::EditRole);
}
