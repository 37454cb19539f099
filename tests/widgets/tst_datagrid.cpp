/*
 * Exercises a DataGrid over a MemoryTableModel in an active window, by keys, clicks and direct
 * calls, and checks cursor, selection, colours, sorting, editing, deleting and tab order. Before
 * each test or data row init() builds the window, attaches a model tester and loads the same four
 * rows, whose row numbers the tests rely on. Edits travel from a cell editor through the model's
 * setData() to a post handler, and deletions through a delete handler; both handlers return an
 * empty string for success or the error text. Posting from an editor may finish after the key
 * event, so those results are waited for.
 */
#include "ModalAnswers.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridDelegate.h"
#include "widgets/MemoryTableModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// A window around the grid that counts the keys reaching it, as a dialog's default button would.
class KeyCountingWindow : public QWidget
{
public:
    // Qt hands a key press on to the parent only when the child leaves it unaccepted, so keys the
    // grid or its editor uses up are not counted.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        QWidget::keyPressEvent(event);
    }
};

// Describes the two columns of the test table: a date formatted by its own function, then a number
// shown with a unit.
QList<MemoryField> fields()
{
    // The closing true makes the field read-only, so its cells lack the editable flag and
    // setData() refuses them.
    MemoryField date{
        QStringLiteral("Day"), QStringLiteral("День"),
        [](const QVariant& value) { return value.toDate().toString(QStringLiteral("dd.MM.yyyy")); },
        QString(), true};
    // The text function asks for the default locale at each call, so it follows a test that
    // changes it. The unit belongs to the displayed text only: an editor on 30.5 shows "30,5".
    MemoryField value{
        QStringLiteral("Value"), QStringLiteral("Значение"),
        [](const QVariant& value) { return QLocale().toString(value.toDouble()) + QStringLiteral(" ед."); },
        QStringLiteral("0.00"), false};
    return {date, value};
}

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void insertsOnlyWhileLoading();
    void sortKeepsCursorAndSelectionOnTheirRecords();
    void failedPostRestoresValue();
    void failedEditShownAndEditingGoesOn();
    void plainClickOrMoveSelectsNothing_data();
    void plainClickOrMoveSelectsNothing();
    void explicitSelection();
    void deleteRunsHandlerLastFirstAndStopsAtFailure();
    void cellColours_data();
    void cellColours();
    void colourIsPainted();
    void editNumberWithEitherSeparator_data();
    void editNumberWithEitherSeparator();
    void notANumberIsNotPosted();
    void keyHandlerAndTitleClicks();
    void tabLeavesPastTheLastCell();

private:
    void load(const QList<QVariantList>& rows);
    QVariantList column(int field) const;

    // Owns the model, the grid and the button as their parent, so those raw pointers must not be
    // used once cleanup() has reset it.
    std::unique_ptr<KeyCountingWindow> m_window;
    MemoryTableModel* m_model = nullptr;
    // Has no parent and is held apart from the window, so cleanup() decides when it goes.
    std::unique_ptr<QAbstractItemModelTester> m_modelTester;
    DataGrid* m_grid = nullptr;
    QPushButton* m_other = nullptr;
};

void TestDataGrid::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestDataGrid::init()
{
    // Repeated for each test because editNumberWithEitherSeparator() changes the default locale
    // and does not put it back.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_window = std::make_unique<KeyCountingWindow>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_model = new MemoryTableModel(fields(), m_window.get());
    m_grid = new DataGrid(m_window.get());
    m_grid->setModel(m_model);
    // Every change the grid makes to the model, loads and sorts and edits, keeps the model's
    // contract with its views.
    m_modelTester = std::make_unique<QAbstractItemModelTester>(
        m_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Created after the grid, so it follows the grid in the tab order; tabLeavesPastTheLastCell()
    // needs that. It also serves as the place to move the focus to.
    m_other = new QPushButton(QStringLiteral("Другое"), m_window.get());
    layout->addWidget(m_grid);
    layout->addWidget(m_other);
    m_window->resize(400, 300);
    m_window->show();
    m_window->activateWindow();
    // Without an active window the grid would not get the focus, and the key, colour and tab tests
    // depend on it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_grid->setFocus();
    // The dates are out of order so that sorting has work to do, and 30.5 occurs twice to show how
    // equal values are treated. The tester is attached by now, so this load is checked too.
    load({{QDate(2024, 1, 3), 30.5},
          {QDate(2024, 1, 1), 10.0},
          {QDate(2024, 1, 4), 30.5},
          {QDate(2024, 1, 2), 20.0}});
}

void TestDataGrid::cleanup()
{
    // The tester watches the model, so it goes before the window that destroys the model.
    m_modelTester.reset();
    m_window.reset();
}

// Replaces the whole contents of the model; an empty list leaves no rows. The rows must be
// appended between beginLoad() and endLoad(), as appendRow() adds nothing outside them.
void TestDataGrid::load(const QList<QVariantList>& rows)
{
    m_model->beginLoad();
    for (const QVariantList& row : rows)
        m_model->appendRow(row);
    m_model->endLoad();
}

// Collects one field's stored values, not their display texts, in the present row order, so one
// comparison shows both order and contents.
QVariantList TestDataGrid::column(int field) const
{
    QVariantList values;
    for (int row = 0; row < m_model->rowCount(); ++row)
        values.append(m_model->value(row, field));
    return values;
}

void TestDataGrid::insertsOnlyWhileLoading()
{
    // Outside a load, insertRows() reports failure, while appendRow() just leaves the four rows as
    // they were.
    QVERIFY(!m_model->insertRows(0, 1));
    m_model->appendRow({QDate(2024, 2, 1), 1.0});
    QCOMPARE(m_model->rowCount(), 4);

    // Neither the Insert key nor moving down from the last row adds a row while editing.
    m_grid->setEditing(true);
    // The last of the four rows, from which Down has nowhere to go.
    m_grid->setCurrentRow(3);
    QTest::keyClick(m_grid, Qt::Key_Insert);
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_model->rowCount(), 4);
}

void TestDataGrid::sortKeepsCursorAndSelectionOnTheirRecords()
{
    m_grid->setCurrentRow(1);     // 01.01.2024
    m_grid->addRowToSelection(3); // 02.01.2024
    m_model->sort(1, Qt::DescendingOrder);
    // Equal values keep their order: 03.01 before 04.01.
    QCOMPARE(column(0),
             (QVariantList{QDate(2024, 1, 3), QDate(2024, 1, 4), QDate(2024, 1, 2), QDate(2024, 1, 1)}));
    // 01.01 has the smallest value, 10, so it sinks from row 1 to row 3 and takes the cursor
    // along; 02.01 with 20 moves from row 3 to row 2, still selected.
    QCOMPARE(m_grid->currentRow(), 3);
    QCOMPARE(m_grid->selectedRows(), QList<int>{2});

    m_model->sort(0, Qt::AscendingOrder);
    QCOMPARE(column(1), (QVariantList{10.0, 20.0, 30.5, 30.5}));
    // By date, 01.01 comes first and 02.01 second, so the cursor lands on row 0 and the selection
    // on row 1.
    QCOMPARE(m_grid->currentRow(), 0);
    QCOMPARE(m_grid->selectedRows(), QList<int>{1});
    QCOMPARE(m_model->findRow(0, QDate(2024, 1, 4)), 3);
    // Rows 2 and 3 both hold 30.5 now; the first match is returned. A value that is not there
    // gives -1.
    QCOMPARE(m_model->findRow(1, 30.5), 2);
    QCOMPARE(m_model->findRow(1, 30.25), -1);
}

void TestDataGrid::failedPostRestoresValue()
{
    QList<int> posted;
    // Only row 2 is made to fail. The list records each call, so it also shows when the model
    // calls the handler.
    m_model->setPostHandler([&posted](int row) {
        posted.append(row);
        return row == 2 ? QStringLiteral("disk full") : QString();
    });
    QVERIFY(m_model->setData(m_model->index(1, 1), 11.0));
    QCOMPARE(m_model->value(1, 1), QVariant(11.0));
    // The failure does not leave the model: it is shown, and the old value comes back.
    QString shown;
    // The answer is arranged beforehand because setData() shows the box itself and returns only
    // after it is closed.
    ModalAnswers::answerMessageBox(QMessageBox::Ok, &shown);
    QVERIFY(!m_model->setData(m_model->index(2, 1), 99.0));
    QCOMPARE(shown, QStringLiteral("disk full"));
    QCOMPARE(m_model->value(2, 1), QVariant(30.5));
    // One call for each attempt: putting the old value back in row 2 does not post again.
    QCOMPARE(posted, (QList<int>{1, 2}));
    // The read-only field is never set.
    QVERIFY(!m_model->setData(m_model->index(0, 0), QDate(2030, 1, 1)));
    QVERIFY(!(m_model->flags(m_model->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m_model->flags(m_model->index(0, 1)) & Qt::ItemIsEditable);
}

void TestDataGrid::failedEditShownAndEditingGoesOn()
{
    // The handler reads the value from the model, so the new one is already stored when it runs.
    // That is why a failure has to bring the old one back.
    m_model->setPostHandler([this](int row) {
        return m_model->value(row, 1).toDouble() > 1000 ? QStringLiteral("Значение не помещается в поле.")
                                                        : QString();
    });
    m_grid->setEditing(true);
    // Types into a new editor of the row's number and ends with `key`. Enter posts after the
    // key has been handled, so an answer to the error box is given after it.
    const auto edit = [this](int row, const QString& typed, Qt::Key key) {
        m_grid->setCurrentIndex(m_model->index(row, 1));
        QTest::keyClick(m_grid, Qt::Key_F2);
        // The cast gives null when no editor is open. The check below then leaves this lambda
        // only, and the test goes on after it, marked as failed.
        auto* editor = qobject_cast<QLineEdit*>(m_grid->gridDelegate()->openEditor());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, key);
    };
    QString shown;
    // 123456789 is over the limit of 1000, so the handler returns its error text.
    edit(0, QStringLiteral("123456789"), Qt::Key_Return);
    ModalAnswers::answerMessageBox(QMessageBox::Ok, &shown);
    // Waiting keeps the event loop running, which lets the delayed post happen and the box be
    // answered.
    QTRY_COMPARE(shown, QStringLiteral("Значение не помещается в поле."));
    QCOMPARE(m_model->value(0, 1), QVariant(30.5));
    // The editor closes after a failed post too; otherwise the next edit would start with the old
    // one still open.
    QTRY_VERIFY(!m_grid->isCellEditorOpen());

    // The grid edits on: Enter posts and closes the next editor, Escape closes one unposted.
    edit(1, QStringLiteral("12,5"), Qt::Key_Return);
    QTRY_VERIFY(!m_grid->isCellEditorOpen());
    // 12.5 is below the limit, so it is stored without a box.
    QCOMPARE(m_model->value(1, 1), QVariant(12.5));
    edit(2, QStringLiteral("7"), Qt::Key_Escape);
    QTRY_VERIFY(!m_grid->isCellEditorOpen());
    // Escape drops the typed 7, and the loaded value stays.
    QCOMPARE(m_model->value(2, 1), QVariant(30.5));
}

// Both ways of moving the cursor must have the same effect, so the test body runs once with each.
void TestDataGrid::plainClickOrMoveSelectsNothing_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("click") << true;
    QTest::newRow("cursor key") << false;
}

void TestDataGrid::plainClickOrMoveSelectsNothing()
{
    QFETCH(bool, byMouse);
    const auto click = [this](int row, Qt::KeyboardModifiers modifiers = {}) {
        // Item views handle the mouse in their viewport, and visualRect() gives viewport
        // coordinates, so the click has to be sent there and not to the grid.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, modifiers,
                          m_grid->visualRect(m_model->index(row, 0)).center());
    };
    m_grid->setCurrentRow(0);
    if (byMouse) {
        click(1);
    } else {
        QTest::keyClick(m_grid, Qt::Key_Down);
    }
    // From row 0, a click on row 1 and one press of Down end in the same place.
    QCOMPARE(m_grid->currentRow(), 1);
    QVERIFY(m_grid->selectedRows().isEmpty());

    // The cursor jumps away (a search): the row left is neither selected nor painted so.
    m_grid->setCurrentRow(3);
    QVERIFY(m_grid->selectedRows().isEmpty());
    // An invalid colour means the default background. Row 1 suits this check, as rows 0 and 2 are
    // grey even when unmarked.
    QCOMPARE(DataGridDelegate::colours(*m_grid, m_model->index(1, 0)).background, QColor());
    QCOMPARE(DataGridDelegate::colours(*m_grid, m_model->index(3, 0)).background, QColor(Qt::darkBlue));

    // A plain click or move also clears a selection made before.
    m_grid->addRowToSelection(0);
    if (byMouse)
        click(2);
    else
        QTest::keyClick(m_grid, Qt::Key_Up);
    // The cursor stood on row 3, so one press of Up reaches the row that the other branch clicks.
    QCOMPARE(m_grid->currentRow(), 2);
    QVERIFY(m_grid->selectedRows().isEmpty());
}

void TestDataGrid::explicitSelection()
{
    const auto click = [this](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, modifiers,
                          m_grid->visualRect(m_model->index(row, 0)).center());
    };
    // Ctrl with a click toggles a row: rows 0 and 2 are added one by one, and the second click on
    // row 0 takes it out again.
    click(0, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    QCOMPARE(m_grid->selectedRows(), (QList<int>{0, 2}));
    click(0, Qt::ControlModifier);
    QCOMPARE(m_grid->selectedRows(), QList<int>{2});

    // Shift with a cursor key selects from the row the cursor was moved to, jumps included.
    click(0);
    // Moves the cursor by code after a click on row 0. Were the range still counted from the
    // click, Shift+Down would select rows 0 to 3.
    m_grid->setCurrentRow(2);
    QTest::keyClick(m_grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(m_grid->selectedRows(), (QList<int>{2, 3}));
    // The range still starts at row 2, so it now runs from 1 to 2 and row 3 drops out.
    click(1, Qt::ShiftModifier);
    QCOMPARE(m_grid->selectedRows(), (QList<int>{1, 2}));
    m_grid->selectAll();
    QCOMPARE(m_grid->selectedRows(), (QList<int>{0, 1, 2, 3}));
}

void TestDataGrid::deleteRunsHandlerLastFirstAndStopsAtFailure()
{
    QList<QDate> seen;
    // Called while the row is still in the model, so its date can be read to record which record
    // is being deleted.
    m_model->setDeleteHandler([this, &seen](int row) {
        seen.append(m_model->value(row, 0).toDate());
        return m_model->value(row, 0).toDate() == QDate(2024, 1, 1) ? QStringLiteral("locked") : QString();
    });
    // Row 3 (02.01) goes first; row 1 (01.01) fails, so it and row 0 stay.
    QCOMPARE(m_model->deleteRows({0, 3, 1}), QStringLiteral("locked"));
    QCOMPARE(seen, (QList<QDate>{QDate(2024, 1, 2), QDate(2024, 1, 1)}));
    QCOMPARE(column(0), (QVariantList{QDate(2024, 1, 3), QDate(2024, 1, 1), QDate(2024, 1, 4)}));
    // Qt's removeRows() shows the failure instead of passing it on.
    QString shown;
    ModalAnswers::answerMessageBox(QMessageBox::Ok, &shown);
    // Row 1 is still 01.01, which the handler refuses: the call returns false and the three rows
    // stay.
    QVERIFY(!m_model->removeRows(1, 1));
    QCOMPARE(shown, QStringLiteral("locked"));
    QCOMPARE(m_model->rowCount(), 3);

    seen.clear();
    m_model->setDeleteHandler([&seen, this](int row) {
        seen.append(m_model->value(row, 0).toDate());
        return QString();
    });
    // With a handler that lets everything through, row 2 (04.01) goes before row 0 (03.01), and
    // the empty string reports success.
    QCOMPARE(m_model->deleteRows({0, 2}), QString());
    QCOMPARE(seen, (QList<QDate>{QDate(2024, 1, 4), QDate(2024, 1, 3)}));
    QCOMPARE(column(0), QVariantList{QDate(2024, 1, 1)});

    // Emptying at a load deletes nothing one by one.
    seen.clear();
    load({});
    QVERIFY(seen.isEmpty());
    QCOMPARE(m_model->rowCount(), 0);
}

// A row counts as marked when the cursor is in it or it is selected. The cases show that marked
// rows change colour with the focus, that the current cell stands out from the rest of its row,
// and that grey on the 1st and 3rd rows applies only while they are unmarked.
void TestDataGrid::cellColours_data()
{
    QTest::addColumn<bool>("focus");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("background"); // a colour name, "shadow", "face" or "" for the default
    QTest::addColumn<QString>("text");

    // The cursor stands on row 1, column 1; row 3 is selected besides.
    QTest::newRow("1st row, not marked: grey") << true << 0 << 0 << "#efefef"
                                               << "";
    QTest::newRow("3rd row, not marked, no focus: grey") << false << 2 << 1 << "#efefef"
                                                         << "";
    QTest::newRow("current cell with focus: navy, lime") << true << 1 << 1 << "#000080"
                                                         << "#00ff00";
    QTest::newRow("other cell of the current row with focus: navy, white") << true << 1 << 0 << "#000080"
                                                                           << "#ffffff";
    QTest::newRow("selected row with focus: navy, white") << true << 3 << 1 << "#000080"
                                                          << "#ffffff";
    QTest::newRow("current cell without focus: shadow, white") << false << 1 << 1 << "shadow"
                                                               << "#ffffff";
    QTest::newRow("other cell of the current row without focus: face") << false << 1 << 0 << "face"
                                                                       << "window text";
    QTest::newRow("selected row without focus: face") << false << 3 << 1 << "face"
                                                      << "window text";
}

// Puts the grid into the state the rows assume, then asks the delegate for the colours of one cell
// without painting it.
void TestDataGrid::cellColours()
{
    QFETCH(bool, focus);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, background);
    QFETCH(QString, text);

    m_grid->setCurrentIndex(m_model->index(1, 1));
    m_grid->addRowToSelection(3);
    (focus ? static_cast<QWidget*>(m_grid) : m_other)->setFocus();
    // The colours depend on the focus, so the change must have taken effect before they are read.
    QTRY_COMPARE(DataGridDelegate::viewHasFocus(*m_grid), focus);

    const QPalette& palette = m_grid->palette();
    // Turns a name from the table into a colour. The named shades come from the grid's own
    // palette, so the test does not rest on the colours of one desktop style.
    const auto expected = [&palette](const QString& name) {
        if (name == QLatin1String("shadow"))
            return palette.color(QPalette::Dark);
        if (name == QLatin1String("face"))
            return palette.color(QPalette::Button);
        if (name == QLatin1String("window text"))
            return palette.color(QPalette::WindowText);
        // An empty name stands for an invalid QColor, with which the delegate says that the
        // default applies.
        return name.isEmpty() ? QColor() : QColor(name);
    };
    const DataGridDelegate::CellColours colours =
        DataGridDelegate::colours(*m_grid, m_model->index(row, column));
    QCOMPARE(colours.background, expected(background));
    QCOMPARE(colours.text, expected(text));
}

// Checks the painted pixels, since cellColours() would pass even if the delegate never used the
// colours it returns.
void TestDataGrid::colourIsPainted()
{
    m_grid->setCurrentIndex(m_model->index(1, 1));
    m_grid->setFocus();
    QTRY_VERIFY(DataGridDelegate::viewHasFocus(*m_grid));
    // The viewport is grabbed, not the grid, so that positions from visualRect() match the image.
    // Pixels and positions agree one to one only at a device pixel ratio of 1.
    const QImage image = m_grid->viewport()->grab().toImage();
    const QRect grey = m_grid->visualRect(m_model->index(0, 1));
    const QRect navy = m_grid->visualRect(m_model->index(1, 0));
    // 239 is 0xef, the grey that cellColours_data() writes as #efefef. The sample lies just inside
    // the right edge of the cell.
    QCOMPARE(QColor(image.pixel(grey.right() - 2, grey.center().y())), QColor(239, 239, 239));
    QCOMPARE(QColor(image.pixel(navy.right() - 2, navy.center().y())), QColor(Qt::darkBlue));
}

// Each locale is tried with both separators: either one must be read as 31.25, while the editor
// opens with the locale's own.
void TestDataGrid::editNumberWithEitherSeparator_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownWhileEditing");

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("russian, comma") << russian << "31,25"
                                    << "30,5";
    QTest::newRow("russian, full stop") << russian << "31.25"
                                        << "30,5";
    QTest::newRow("english, comma") << english << "31,25"
                                    << "30.5";
    QTest::newRow("english, full stop") << english << "31.25"
                                        << "30.5";
}

void TestDataGrid::editNumberWithEitherSeparator()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shownWhileEditing);
    // Set before F2 opens the editor, so the editor starts out with the row's locale.
    QLocale::setDefault(locale);

    QList<int> posted;
    m_model->setPostHandler([&posted](int row) {
        posted.append(row);
        return QString();
    });
    m_grid->setEditing(true);
    m_grid->setCurrentIndex(m_model->index(0, 1));
    QTest::keyClick(m_grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(m_grid->gridDelegate()->openEditor());
    QVERIFY(editor);
    QCOMPARE(editor->text(), shownWhileEditing);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    // Taken after the typing, so that the comparison at the end concerns Return alone.
    const int keysBefore = m_window->keys;
    QTest::keyClick(editor, Qt::Key_Return);
    // Posting follows the handling of the key, so the list may still be empty right after the
    // click.
    QTRY_COMPARE(posted, QList<int>{0});
    QCOMPARE(m_model->value(0, 1), QVariant(31.25));
    // Enter posts the cell and goes no further (no default button pressed).
    QCOMPARE(m_window->keys, keysBefore);
}

void TestDataGrid::notANumberIsNotPosted()
{
    QList<int> posted;
    m_model->setPostHandler([&posted](int row) {
        posted.append(row);
        return QString();
    });
    m_grid->setEditing(true);
    m_grid->setCurrentIndex(m_model->index(0, 1));
    QTest::keyClick(m_grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(m_grid->gridDelegate()->openEditor());
    QVERIFY(editor);
    editor->selectAll();
    // Letters and a minus sign are refused; an emptied cell is not a number either.
    QTest::keyClicks(editor, QStringLiteral("abc-"));
    QCOMPARE(editor->text(), QStringLiteral("30,5"));
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(editor->text(), QString());
    // Submitting the empty editor is dropped without calling the handler, and the model keeps
    // 30.5.
    m_grid->submitEdit();
    QVERIFY(posted.isEmpty());
    QCOMPARE(m_model->value(0, 1), QVariant(30.5));

    // Leaving the grid posts what was typed.
    QTest::keyClick(m_grid, Qt::Key_F2);
    // Asked for again, as the pointer from the first edit need not be the editor open now.
    editor = qobject_cast<QLineEdit*>(m_grid->gridDelegate()->openEditor());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("7"));
    // Losing the focus submits the editor just as Enter does, here by way of the button.
    m_other->setFocus();
    QTRY_COMPARE(posted, QList<int>{0});
    QCOMPARE(m_model->value(0, 1), QVariant(7.0));
}

void TestDataGrid::keyHandlerAndTitleClicks()
{
    QString taken;
    // Returning true means the key is used up, false passes it on to the grid. Tab is let through
    // so that its usual effect can be checked.
    m_grid->setKeyPressHandler([&taken](QChar key) {
        if (key == u'\t')
            return false;
        taken.append(key);
        return true;
    });
    m_grid->setCurrentIndex(m_model->index(0, 0));
    QTest::keyClicks(m_grid, QStringLiteral("0x"));
    // Backspace does count as typed: it reaches the handler as the character "\b", the last one in
    // the expected string.
    QTest::keyClick(m_grid, Qt::Key_Backspace);
    // Keys without printable text are not typed characters; Delete comes with the text "\x7f".
    QTest::sendKeyEvent(QTest::Click, m_grid, Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);
    for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_F5, Qt::Key_Home})
        QTest::keyClick(m_grid, key);
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QCOMPARE(taken, QStringLiteral("0x\b"));
    // Tab went on to the grid, which moved to the next cell.
    QCOMPARE(m_grid->currentIndex(), m_model->index(0, 1));
    QCOMPARE(m_grid->currentColumn(), 1);

    QSignalSpy clicks(m_grid, &DataGrid::titleClicked);
    QHeaderView* header = m_grid->horizontalHeader();
    // The click goes to the header's viewport, five pixels inside the left edge of column 1 and
    // halfway down.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(clicks.count(), 1);
    // The signal carries the column number.
    QCOMPARE(clicks.at(0).at(0).toInt(), 1);
    m_grid->setSortMarker(1, Qt::DescendingOrder);
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// Tab walks the cells and then goes on to the next control, Shift+Tab back to the one before,
// instead of going round the grid for ever.
void TestDataGrid::tabLeavesPastTheLastCell()
{
    m_grid->setCurrentIndex(m_model->index(2, 1));
    QTest::keyClick(m_grid, Qt::Key_Tab);
    // Tab at the end of row 2 goes on to the first cell of row 3.
    QCOMPARE(m_grid->currentIndex(), m_model->index(3, 0));
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QCOMPARE(m_grid->currentIndex(), m_model->index(3, 1));
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_other);

    // Back: into the grid, through the cells of its first row, and on to the titles.
    QTest::keyClick(m_other, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), m_grid);
    // Placed in the first row so that a single step back reaches the first cell.
    m_grid->setCurrentIndex(m_model->index(0, 1));
    QTest::keyClick(m_grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(m_grid->currentIndex(), m_model->index(0, 0));
    QTest::keyClick(m_grid, Qt::Key_Backtab, Qt::ShiftModifier);
    // The titles can take the focus themselves and come before the cells, so Tab from there leads
    // back into the grid.
    QCOMPARE(QApplication::focusWidget(), m_grid->horizontalHeader());
    QTest::keyClick(m_grid->horizontalHeader(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_grid);
}

// Generates main() with an application object. The include below supplies the moc code, which a
// Q_OBJECT class declared in a .cpp file needs in that same file.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
