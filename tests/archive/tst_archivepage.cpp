/*
 * Drives the archive page as a user would, by keys, mouse, actions and accessibility calls, and
 * compares the grid with the archive's records, the panels and the clipboard. A test gets a new
 * fixture from init(), picks a currency to load its list and then works on that list. Commands
 * that ask a question at once need their answer prepared beforehand, while errors from a cell edit
 * appear later, when the event loop runs. Widgets and actions are looked up by object name, so a
 * renamed one breaks the tests.
 */
#include "ArchivePageFixture.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "widgets/DataGridDelegate.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace ModalAnswers;

namespace {

// Builds one expected grid row, the date and the rate as displayed. The text is decoded as UTF-8
// because the rates carry the Cyrillic currency sign.
QStringList row(const char* date, const char* curs)
{
    return {QString::fromUtf8(date), QString::fromUtf8(curs)};
}

} // namespace

class TestArchivePage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsOneCurrencyRounded();
    void loadPlacesCursor_data();
    void loadPlacesCursor();
    void emptyCurrency();
    void sortByTitleSurvivesReloads();
    void titlesPressedWithoutMouse_data();
    void titlesPressedWithoutMouse();
    void search_data();
    void search();
    void searchEndsAfterTwoSeconds();
    void keysWithoutTextAreNotSearched();
    void editWritesThrough();
    void failedEditShownAndEditingGoesOn();
    void editModeFollowsTheButton_data();
    void editModeFollowsTheButton();
    void pendingEditPostedBeforeReload();
    void deleteCurrentRow();
    void deleteSeveralAndRefuse();
    void copySelectedRows();
    void commandsTakeTheCurrentRowNotAnOldOne_data();
    void commandsTakeTheCurrentRowNotAnOldOne();
    void storedRateClosesList();
    void archiveCutUnderThePage();

private:
    // Made anew for each test function and data row, so edits and deletions in one do not reach
    // the next.
    std::unique_ptr<ArchivePageFixture> f;
};

void TestArchivePage::init()
{
    f = std::make_unique<ArchivePageFixture>();
    // A check that fails in init() makes Qt Test skip the test function itself.
    QVERIFY(f->archive.isOpen());
    QVERIFY(f->active);
}

void TestArchivePage::cleanup()
{
    f.reset();
    // The default locale belongs to the whole process and search() changes it, so it is put back
    // here for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestArchivePage::loadsOneCurrencyRounded()
{
    ArchivePage& page = *f->page;
    QVERIFY(!page.isListOpen());
    QCOMPARE(namedChild<QComboBox>(page, "cbValuta")->count(), 135);
    QCOMPARE(namedChild<QComboBox>(page, "cbValuta")->currentText(), QStringLiteral("Австралийский доллар"));
    f->pick(f->usd);
    QVERIFY(page.isListOpen());
    // The order is by date and not by the displayed text: as text, 13.12.2026 would come before
    // 15.02.2026.
    QCOMPARE(f->shown(),
             (QList<QStringList>{row("10.01.2026", "30 р."), row("15.02.2026", "31,5 р."),
                                 row("13.12.2026", "29,75 р."), row("14.12.2026", "28,12345679 р.")}));
    // The list itself holds the rate rounded to eight places, not just its display. The archive
    // keeps 28.123456789, as the test of the failed edit shows.
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->value(3, 1), QVariant(28.12345679));
    QCOMPARE(page.panelText(1), QStringLiteral("Записей: 4"));
    QVERIFY(namedChild<QAction>(page, "acCopy")->isEnabled() &&
            namedChild<QAction>(page, "acEdit")->isEnabled() &&
            namedChild<QAction>(page, "acDel")->isEnabled());
    // A load without an earlier choice sorts by date, upwards.
    QCOMPARE(namedChild<DataGrid>(page, "dbArchive")->horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(namedChild<DataGrid>(page, "dbArchive")->horizontalHeader()->sortIndicatorOrder(),
             Qt::AscendingOrder);
    // Nothing is selected after a load, only the cursor placed.
    QVERIFY(namedChild<DataGrid>(page, "dbArchive")->selectedRows().isEmpty());
}

void TestArchivePage::loadPlacesCursor_data()
{
    QTest::addColumn<QDate>("shownDate");
    QTest::addColumn<QDate>("cursor");
    QTest::newRow("on the row of the shown date") << QDate(2026, 2, 15) << QDate(2026, 2, 15);
    // The last record read is 13.12.2026, although 14.12.2026 stands last in the sorted list. The
    // expected date therefore tells the reading order from the display order.
    QTest::newRow("no row of that date: the last record read") << QDate(2026, 3, 1) << QDate(2026, 12, 13);
    QTest::newRow("no date: the last record read") << QDate() << QDate(2026, 12, 13);
}

void TestArchivePage::loadPlacesCursor()
{
    QFETCH(QDate, shownDate);
    QFETCH(QDate, cursor);
    // Must be set before the pick, since the load is what places the cursor by this date.
    f->shownDate = shownDate;
    f->pick(f->usd);
    QCOMPARE(f->currentDate(), cursor);
    // A date typed into the grid without a row leaves the cursor, one with a row moves it.
    f->typeDate(QDate(2020, 1, 1));
    QCOMPARE(f->currentDate(), cursor);
    // Rubbed out key by key, the search finds no row on the way and starts afresh.
    for (int key = 0; key < 10; ++key)
        QTest::keyClick(namedChild<DataGrid>(*f->page, "dbArchive"), Qt::Key_Backspace);
    // Ten Backspaces are enough for a date written like 01.01.2020, so the next date is typed into
    // an empty search.
    QCOMPARE(f->currentDate(), cursor);
    f->typeDate(QDate(2026, 1, 10));
    QCOMPARE(f->currentDate(), QDate(2026, 1, 10));
}

void TestArchivePage::emptyCurrency()
{
    ArchivePage& page = *f->page;
    f->pick(f->aud);
    // A currency without records still opens its list. An open list with no rows is a different
    // state from a closed one.
    QVERIFY(page.isListOpen());
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->rowCount(), 0);
    QCOMPARE(page.panelText(1), QStringLiteral("Записей: 0"));
    QVERIFY(!namedChild<QAction>(page, "acCopy")->isEnabled());
    QVERIFY(!namedChild<QAction>(page, "acEdit")->isEnabled());
    QVERIFY(!namedChild<QAction>(page, "acDel")->isEnabled());
    // Selecting all needs no row, so it stays enabled while the three commands that work on a row
    // are disabled.
    QVERIFY(namedChild<QAction>(page, "acSelectAll")->isEnabled());
}

void TestArchivePage::sortByTitleSurvivesReloads()
{
    ArchivePage& page = *f->page;
    QHeaderView* header = namedChild<DataGrid>(page, "dbArchive")->horizontalHeader();
    f->pick(f->usd);
    // The first click on a title that is not the sort column sorts upwards, and the second click
    // on the same title turns the order round.
    f->clickTitle(1);
    QCOMPARE(page.sortField(), QStringLiteral("Curs"));
    QVERIFY(!page.isSortDescending());
    QCOMPARE(f->shown().at(0), row("14.12.2026", "28,12345679 р."));
    QCOMPARE(f->shown().at(3), row("15.02.2026", "31,5 р."));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    f->clickTitle(1);
    QVERIFY(page.isSortDescending());
    QCOMPARE(f->shown().at(0), row("15.02.2026", "31,5 р."));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another currency and back: still by rate, downwards.
    f->pick(f->manat);
    // Both field and direction are kept across the load: 20,75 stands above 20,5, although
    // 30.11.2026 is the later date.
    QCOMPARE(f->shown(), (QList<QStringList>{row("30.11.2026", "20,75 р."), row("29.11.2026", "20,5 р.")}));
    f->pick(f->usd);
    QCOMPARE(f->shown().at(0), row("15.02.2026", "31,5 р."));
    QCOMPARE(header->sortIndicatorSection(), 1);

    // A click on the other title sorts it upwards and takes the only marker.
    f->clickTitle(0);
    QCOMPARE(f->shown().at(0), row("10.01.2026", "30 р."));
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void TestArchivePage::titlesPressedWithoutMouse_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::newRow("keyboard") << false;
    QTest::newRow("screen reader") << true;
}

// The column titles sort from the keyboard (Tab reaches them, arrows move, Space presses) and
// through the accessible table's column headers, as a click does.
void TestArchivePage::titlesPressedWithoutMouse()
{
    QFETCH(bool, screenReader);
    auto* grid = namedChild<DataGrid>(*f->page, "dbArchive");
    QHeaderView* titles = grid->horizontalHeader();
    f->pick(f->usd);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table && table->tableInterface());
    // Finds a title by role and column, because the headers are children of the table along with
    // other elements. The lookup is repeated on each call, so the texts compared below are those
    // of the moment.
    const auto title = [&](int column) {
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* cell = table->child(i);
            if (cell->role() == QAccessible::ColumnHeader &&
                cell->tableCellInterface()->columnIndex() == column)
                return cell;
        }
        // The cast gives both returns the same type. A bare nullptr would keep the compiler from
        // deducing one return type for the lambda.
        return static_cast<QAccessibleInterface*>(nullptr);
    };
    QCOMPARE(title(1)->text(QAccessible::Name), QStringLiteral("Курс"));
    // The sort direction is told to a screen reader through the description, and a title that does
    // not sort has an empty one.
    QCOMPARE(title(0)->text(QAccessible::Description), QStringLiteral("По возрастанию"));
    QVERIFY(title(1)->text(QAccessible::Description).isEmpty());

    // From the currency list Tab passes the tool buttons and reaches the titles before the rows.
    namedChild<QComboBox>(*f->page, "cbValuta")->setFocus();
    // Each Tab goes to the widget that has the focus at that moment. The limit of ten ends the
    // loop when the titles are never reached, and the comparison after it then fails.
    for (int presses = 0; presses < 10 && QApplication::focusWidget() != titles; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), titles);
    QCOMPARE(table->focusChild(), title(0));
    // Presses one title in the way under test. The screen reader calls the action on the header
    // directly, without moving the focus there.
    const auto press = [&](int column) {
        if (screenReader) {
            title(column)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            return;
        }
        // Home makes the start independent of the last press, so the column number equals the
        // count of Right keys: column 1 takes one, column 0 none.
        QTest::keyClick(titles, Qt::Key_Home);
        for (int i = 0; i < column; ++i)
            QTest::keyClick(titles, Qt::Key_Right);
        QCOMPARE(table->focusChild(), title(column));
        QTest::keyClick(titles, Qt::Key_Space);
    };

    // The three presses repeat the rule for clicks: the rate upwards, the rate downwards, then the
    // date upwards again although the order before it was downwards.
    press(1);
    QCOMPARE(f->page->sortField(), QStringLiteral("Curs"));
    QCOMPARE(f->shown().at(0), row("14.12.2026", "28,12345679 р."));
    QCOMPARE(titles->sortIndicatorSection(), 1);
    QCOMPARE(title(1)->text(QAccessible::Description), QStringLiteral("По возрастанию"));
    QVERIFY(title(0)->text(QAccessible::Description).isEmpty());
    press(1);
    QCOMPARE(f->shown().at(0), row("15.02.2026", "31,5 р."));
    QCOMPARE(title(1)->text(QAccessible::Description), QStringLiteral("По убыванию"));
    press(0);
    QCOMPARE(f->page->sortField(), QStringLiteral("CursDate"));
    QCOMPARE(f->shown().at(0), row("10.01.2026", "30 р."));

    // Tab goes on to the rows, and back.
    QTest::keyClick(titles, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), grid);
    // Shift+Tab walks back through the cells of the first row, then leaves the grid for the titles.
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    // A row has two cells, so three presses cover both of them and the step out of the grid. The
    // limit also ends the loop if the focus never leaves.
    for (int presses = 0; presses < 3 && QApplication::focusWidget() == grid; ++presses)
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), titles);
}

void TestArchivePage::search_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("found");

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate start(2026, 12, 13); // the cursor after the load
    // The typed text replaces the beginning of today's date, which is 14.12.2026 in these rows.
    // "1" keeps the rest and gives 14.12.2026, "15.0" gives 15.02.2026, "2" gives 24.12.2026,
    // which has no row, and "32" gives no date at all.
    QTest::newRow("date 1 completed by today") << russian << 0 << "1" << QDate(2026, 12, 14);
    QTest::newRow("date 15.0 completed by today") << russian << 0 << "15.0" << QDate(2026, 2, 15);
    QTest::newRow("date without a row") << russian << 0 << "2" << start;
    QTest::newRow("impossible date") << russian << 0 << "32" << start;
    // The next four rows show that comma and full stop both work as the decimal sign, whichever
    // locale is the default.
    QTest::newRow("rate with a comma, russian") << russian << 1 << "31,5" << QDate(2026, 2, 15);
    QTest::newRow("rate with a full stop, russian") << russian << 1 << "31.5" << QDate(2026, 2, 15);
    QTest::newRow("rate with a comma, english") << english << 1 << "31,5" << QDate(2026, 2, 15);
    QTest::newRow("rate with a full stop, english") << english << 1 << "31.5" << QDate(2026, 2, 15);
    // The search compares with the rounded rate in the list, so the eight places a user sees are
    // enough to find 28.123456789.
    QTest::newRow("rate rounded to eight places") << russian << 1 << "28,12345679" << QDate(2026, 12, 14);
    // A rate has to match as a whole number. "31" is not taken as the beginning of 31,5, so the
    // cursor stays.
    QTest::newRow("rate without a row") << russian << 1 << "31" << start;
    QTest::newRow("not a number") << russian << 1 << "3x" << start;
}

void TestArchivePage::search()
{
    QFETCH(QLocale, locale);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QDate, found);
    // The default locale is changed before the currency is loaded and the keys are typed, and
    // cleanup() puts it back.
    QLocale::setDefault(locale);

    ArchivePage& page = *f->page;
    f->pick(f->usd);
    // The column of the current cell decides whether the keys are matched as a date or as a rate.
    // NoUpdate moves the current cell without selecting it, which the check for an empty selection
    // at the end relies on.
    namedChild<DataGrid>(page, "dbArchive")
        ->selectionModel()
        ->setCurrentIndex(namedChild<MemoryTableModel>(page, "taArchive")
                              ->index(namedChild<DataGrid>(page, "dbArchive")->currentRow(), column),
                          QItemSelectionModel::NoUpdate);
    QTest::keyClicks(namedChild<DataGrid>(page, "dbArchive"), typed);
    QCOMPARE(f->currentDate(), found);
    // The panel shows the text as typed, whether or not a row was found for it.
    QCOMPARE(page.panelText(0), QStringLiteral("Поиск: ") + typed);
    QVERIFY(namedChild<QTimer>(page, "tmSearch")->isActive());
    // The keys were the search's: nothing else moved or opened.
    QCOMPARE(namedChild<DataGrid>(page, "dbArchive")->currentIndex().column(), column);
    QVERIFY(namedChild<DataGrid>(page, "dbArchive")->selectedRows().isEmpty());
}

void TestArchivePage::searchEndsAfterTwoSeconds()
{
    ArchivePage& page = *f->page;
    f->pick(f->usd);
    QCOMPARE(namedChild<QTimer>(page, "tmSearch")->interval(), 2000);
    QVERIFY(!namedChild<QTimer>(page, "tmSearch")->isActive());
    QTest::keyClicks(namedChild<DataGrid>(page, "dbArchive"), QStringLiteral("1"));
    QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_Backspace);
    // Emptied by Backspace: the panel is cleared, the timer runs on.
    QCOMPARE(page.panelText(0), QString());
    QVERIFY(namedChild<QTimer>(page, "tmSearch")->isActive());
    QTest::keyClicks(namedChild<DataGrid>(page, "dbArchive"), QStringLiteral("15"));
    QCOMPARE(page.searchText(), QStringLiteral("15"));
    // Waits for the real timer with twice its interval as the limit, so a slow machine does not
    // fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(!namedChild<QTimer>(page, "tmSearch")->isActive(), 4000);
    QCOMPARE(page.panelText(0), QString());
    QVERIFY(page.searchText().isEmpty());
    // After the pause a key starts afresh: "1" is 14.12.2026, not "151".
    QTest::keyClicks(namedChild<DataGrid>(page, "dbArchive"), QStringLiteral("1"));
    QCOMPARE(page.searchText(), QStringLiteral("1"));
    QCOMPARE(f->currentDate(), QDate(2026, 12, 14));
}

void TestArchivePage::keysWithoutTextAreNotSearched()
{
    ArchivePage& page = *f->page;
    f->pick(f->usd);
    QTest::keyClicks(namedChild<DataGrid>(page, "dbArchive"), QStringLiteral("1"));
    // Delete comes with the text "\x7f", as the keyboard gives it.
    QTest::sendKeyEvent(QTest::Click, namedChild<DataGrid>(page, "dbArchive"), Qt::Key_Delete,
                        QString(QChar(0x7f)), Qt::NoModifier);
    // None of these keys brings a printable character. Had one been added to the search, the text
    // would no longer be "1" and the next key could not complete "14".
    for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_F5, Qt::Key_Pause})
        QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), key);
    QCOMPARE(page.searchText(), QStringLiteral("1"));
    QCOMPARE(page.panelText(0), QStringLiteral("Поиск: 1"));
    // The search goes on matching: "14" is 14.12.2026.
    QTest::keyClicks(namedChild<DataGrid>(page, "dbArchive"), QStringLiteral("4"));
    QCOMPARE(f->currentDate(), QDate(2026, 12, 14));
}

void TestArchivePage::editWritesThrough()
{
    ArchivePage& page = *f->page;
    // Counts the signals over the whole test, so the edit of the unwatched currency further down
    // must leave the count at 1.
    QSignalSpy changed(&page, &ArchivePage::watchedRatesChanged);
    const QDate day(2026, 12, 14);
    // The watched currency shows the rate of the very day that is edited below, with 28.1 as a
    // value that differs from the archive. The edit must therefore replace TodayCurs as well as
    // the record.
    f->valuta[CatalogueIndex(f->usd.row())].TodayCursDate = day;
    f->valuta[CatalogueIndex(f->usd.row())].TodayCurs = 28.1;
    QVERIFY(f->valuta[CatalogueIndex(f->usd.row())].Visible);
    f->pick(f->usd);

    QTest::keyClick(f->window.get(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(namedChild<QAction>(page, "acEdit")->isChecked());
    QVERIFY(namedChild<DataGrid>(page, "dbArchive")->isEditing());
    // The date cannot be changed; typing in the date column still searches.
    namedChild<DataGrid>(page, "dbArchive")
        ->setCurrentIndex(namedChild<MemoryTableModel>(page, "taArchive")->index(f->rowOf(day), 0));
    QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_F2);
    // F2 opens no editor in column 0, even in edit mode.
    QVERIFY(!namedChild<DataGrid>(page, "dbArchive")->isCellEditorOpen());

    // No row can be added: not at the end, not with Insert.
    namedChild<DataGrid>(page, "dbArchive")
        ->setCurrentIndex(namedChild<MemoryTableModel>(page, "taArchive")->index(3, 1));
    QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_Down);
    QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_Insert);
    // Down on the last row and Insert would be the ways to append a record, so the count must
    // still be four.
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->rowCount(), 4);

    namedChild<DataGrid>(page, "dbArchive")
        ->setCurrentIndex(namedChild<MemoryTableModel>(page, "taArchive")->index(f->rowOf(day), 1));
    // The first key opens the cell editor, which takes the rest.
    QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_3);
    // The key "3" has already gone into the editor. The keys "0,25" follow it and make 30,25.
    auto* editor =
        qobject_cast<QLineEdit*>(namedChild<DataGrid>(page, "dbArchive")->gridDelegate()->openEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("0,25"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return may hand over the value only after the key event is done, so the archive is polled
    // while the event loop runs.
    QTRY_COMPARE(f->archived(f->usd, day), 30.25);
    QCOMPARE(f->shown().at(f->rowOf(day)), row("14.12.2026", "30,25 р."));
    QCOMPARE(f->valuta[CatalogueIndex(f->usd.row())].TodayCurs, 30.25);
    QCOMPARE(changed.count(), 1);
    // The other records are untouched.
    QCOMPARE(f->archived(f->usd, QDate(2026, 12, 13)), 29.75);
    // The euro has a record of the same day. It stays at 35, which shows that the write goes by
    // currency and date together.
    QCOMPARE(f->archived(f->eur, day), 35.0);

    QTest::keyClick(f->window.get(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!namedChild<QAction>(page, "acEdit")->isChecked());
    QVERIFY(!namedChild<DataGrid>(page, "dbArchive")->isEditing());

    // A currency not watched changes no ticker; a date other than TodayCursDate no TodayCurs.
    f->valuta[CatalogueIndex(f->manat.row())].Visible = false;
    f->pick(f->manat);
    namedChild<QAction>(page, "acEdit")->trigger();
    // Sets the value in the model without any editor. The archive must still follow, so saving
    // hangs on the change in the list and not on the keys.
    namedChild<MemoryTableModel>(page, "taArchive")
        ->setData(namedChild<MemoryTableModel>(page, "taArchive")->index(f->rowOf(QDate(2026, 11, 29)), 1),
                  21.0);
    QCOMPARE(f->archived(f->manat, QDate(2026, 11, 29)), 21.0);
    QCOMPARE(f->archived(f->manat, QDate(2026, 11, 30)), 20.75);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f->valuta[CatalogueIndex(f->usd.row())].TodayCurs, 30.25);
}

void TestArchivePage::failedEditShownAndEditingGoesOn()
{
    ArchivePage& page = *f->page;
    const QDate day(2026, 12, 14);
    f->pick(f->usd);
    QTest::keyClick(f->window.get(), Qt::Key_E, Qt::ControlModifier);
    namedChild<DataGrid>(page, "dbArchive")
        ->setCurrentIndex(namedChild<MemoryTableModel>(page, "taArchive")->index(f->rowOf(day), 1));
    // Types a rate over the old one and ends with `key`.
    const auto type = [&page](const QString& text, Qt::Key key) {
        // The old text is selected before typing so that the new rate replaces it instead of being
        // added to it.
        QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_F2);
        auto* editor =
            qobject_cast<QLineEdit*>(namedChild<DataGrid>(page, "dbArchive")->gridDelegate()->openEditor());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key);
    };

    // Too wide for the archive's N 18.9 field: the error is shown, the old rate stays.
    QString shown;
    // With nine decimals 123456789 needs 9 + 1 + 9 = 19 characters, one more than the field is
    // wide.
    type(QStringLiteral("123456789"), Qt::Key_Return);
    // The answer can be prepared after Return because the error box opens only when the event loop
    // runs, which happens in the wait on the next line.
    answerMessageBox(QMessageBox::Ok, &shown);
    QTRY_VERIFY(!shown.isEmpty());
    QVERIFY2(shown.contains(QStringLiteral("не помещается")), qPrintable(shown));
    // The archive still has all nine decimals. A refused edit must not write back the rounded rate
    // of the list either.
    QCOMPARE(f->archived(f->usd, day), 28.123456789);
    QCOMPARE(f->shown().at(f->rowOf(day)), row("14.12.2026", "28,12345679 р."));
    QTRY_VERIFY(!namedChild<DataGrid>(page, "dbArchive")->isCellEditorOpen());

    // The next edit is saved, and Enter and Escape close the editor.
    type(QStringLiteral("31"), Qt::Key_Return);
    QTRY_COMPARE(f->archived(f->usd, day), 31.0);
    QTRY_VERIFY(!namedChild<DataGrid>(page, "dbArchive")->isCellEditorOpen());
    // Escape drops the typed 32, so the archive and the list both stay at 31.
    type(QStringLiteral("32"), Qt::Key_Escape);
    QTRY_VERIFY(!namedChild<DataGrid>(page, "dbArchive")->isCellEditorOpen());
    QCOMPARE(f->archived(f->usd, day), 31.0);
    QCOMPARE(f->shown().at(f->rowOf(day)), row("14.12.2026", "31 р."));
}

void TestArchivePage::editModeFollowsTheButton_data()
{
    QTest::addColumn<bool>("throughAccessibility");
    QTest::newRow("a screen reader toggles the tool button") << true;
    QTest::newRow("the action is checked from code") << false;
}

void TestArchivePage::editModeFollowsTheButton()
{
    QFETCH(bool, throughAccessibility);
    ArchivePage& page = *f->page;
    f->pick(f->usd);
    // The button is reached through its action, as the tool bar creates the widget for it.
    auto* button = qobject_cast<QToolButton*>(
        namedChild<QToolBar>(page, "ToolBar1")->widgetForAction(namedChild<QAction>(page, "acEdit")));
    QVERIFY(button);
    // Brings edit mode to the wanted state. setChecked() sets that state outright, but the
    // accessible action only flips it, so callers on that path must ask for the opposite of the
    // present state.
    const auto toggle = [&](bool on) {
        if (!throughAccessibility) {
            namedChild<QAction>(page, "acEdit")->setChecked(on);
            return;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    // Starts from edit mode off and alternates, as the flipping action needs. The last value is
    // true, so the mouse click after the loop has a pressed button to release. Button, action and
    // grid must agree after each step.
    for (const bool on : {true, false, true}) {
        toggle(on);
        QCOMPARE(button->isChecked(), on);
        QCOMPARE(namedChild<QAction>(page, "acEdit")->isChecked(), on);
        QCOMPARE(namedChild<DataGrid>(page, "dbArchive")->isEditing(), on);
    }
    // A click on the pressed button leaves edit mode as well.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!namedChild<QAction>(page, "acEdit")->isChecked());
    QVERIFY(!namedChild<DataGrid>(page, "dbArchive")->isEditing());
}

void TestArchivePage::pendingEditPostedBeforeReload()
{
    ArchivePage& page = *f->page;
    f->pick(f->usd);
    namedChild<QAction>(page, "acEdit")->trigger();
    namedChild<DataGrid>(page, "dbArchive")
        ->setCurrentIndex(
            namedChild<MemoryTableModel>(page, "taArchive")->index(f->rowOf(QDate(2026, 1, 10)), 1));
    // The first digit opens the editor and the second is typed into it, which makes 27. No Return
    // follows, so the value exists only in the open editor until the currency is picked again.
    QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_2);
    auto* editor =
        qobject_cast<QLineEdit*>(namedChild<DataGrid>(page, "dbArchive")->gridDelegate()->openEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("7"));
    // The list is reloaded with the editor still open: the rate is posted first.
    f->pick(f->usd);
    // A load also ends edit mode.
    QVERIFY(!namedChild<QAction>(page, "acEdit")->isChecked());
    // The old rate was 30. Had the list been reloaded before the editor was posted, the typed
    // value would have been lost.
    QCOMPARE(f->archived(f->usd, QDate(2026, 1, 10)), 27.0);
    QCOMPARE(f->shown().at(0), row("10.01.2026", "27 р."));
}

void TestArchivePage::deleteCurrentRow()
{
    ArchivePage& page = *f->page;
    QSignalSpy changed(&page, &ArchivePage::watchedRatesChanged);
    const QDate day(2026, 11, 30);
    f->valuta[CatalogueIndex(f->manat.row())].Visible = true;
    // The deleted record is the one whose date the currency shows, so the deletion must also clear
    // TodayCursDate.
    f->valuta[CatalogueIndex(f->manat.row())].TodayCursDate = day;
    f->shownDate = day;
    f->pick(f->manat);
    QCOMPARE(f->currentDate(), day);
    QVERIFY(namedChild<DataGrid>(page, "dbArchive")->selectedRows().isEmpty());

    QString question;
    // Prepared before the key press, because the question is modal and the key press returns only
    // after it has been answered.
    answerMessageBox(QMessageBox::Yes, &question);
    QTest::keyClick(f->window.get(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(question, QStringLiteral("Удалить запись ?"));
    QCOMPARE(f->shown(), QList<QStringList>{row("29.11.2026", "20,5 р.")});
    // The fixture answers -1 when the archive has no record for the currency and day.
    QCOMPARE(f->archived(f->manat, day), -1.0);
    QCOMPARE(f->archived(f->manat, QDate(2026, 11, 29)), 20.5);
    QVERIFY(!f->valuta[CatalogueIndex(f->manat.row())].TodayCursDate.isValid());
    QCOMPARE(page.panelText(1), QStringLiteral("Записей: 1"));
    QCOMPARE(changed.count(), 1);

    // The last one: the commands that need a row are disabled.
    answerMessageBox(QMessageBox::Yes);
    namedChild<QAction>(page, "acDel")->trigger();
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->rowCount(), 0);
    // With the last row gone the list is in the same state as that of a currency without records.
    QVERIFY(!namedChild<QAction>(page, "acDel")->isEnabled());
    QCOMPARE(f->archived(f->manat, QDate(2026, 11, 29)), -1.0);
}

void TestArchivePage::deleteSeveralAndRefuse()
{
    ArchivePage& page = *f->page;
    QSignalSpy changed(&page, &ArchivePage::watchedRatesChanged);
    f->pick(f->usd);

    // Nothing selected and No: nothing goes, the current row stays selected.
    QString question;
    answerMessageBox(QMessageBox::No, &question);
    namedChild<QAction>(page, "acDel")->trigger();
    QCOMPARE(question, QStringLiteral("Удалить запись ?"));
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->rowCount(), 4);
    // With nothing selected the command selects the current row itself before asking. After No
    // that selection stays, here on 13.12.2026, where the load had put the cursor.
    QCOMPARE(namedChild<DataGrid>(page, "dbArchive")->selectedRows(),
             QList<int>{f->rowOf(QDate(2026, 12, 13))});

    // A plain click only moves the cursor; Ctrl+clicks select.
    f->clickRow(0);
    QVERIFY(namedChild<DataGrid>(page, "dbArchive")->selectedRows().isEmpty());
    // Rows 0 and 2 are 10.01.2026 and 13.12.2026 in date order. The gap between them shows that
    // the rows in between are spared.
    f->clickRow(0, Qt::ControlModifier);
    f->clickRow(2, Qt::ControlModifier);
    QCOMPARE(namedChild<DataGrid>(page, "dbArchive")->selectedRows(), (QList<int>{0, 2}));
    answerMessageBox(QMessageBox::No, &question);
    namedChild<QAction>(page, "acDel")->trigger();
    // More than one selected row changes the question to the plural.
    QCOMPARE(question, QStringLiteral("Удалить записи ?"));
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->rowCount(), 4);

    answerMessageBox(QMessageBox::Yes);
    namedChild<QAction>(page, "acDel")->trigger();
    QCOMPARE(f->shown(),
             (QList<QStringList>{row("15.02.2026", "31,5 р."), row("14.12.2026", "28,12345679 р.")}));
    QCOMPARE(f->archived(f->usd, QDate(2026, 1, 10)), -1.0);
    QCOMPARE(f->archived(f->usd, QDate(2026, 12, 13)), -1.0);
    QCOMPARE(f->archived(f->usd, QDate(2026, 2, 15)), 31.5);
    QCOMPARE(page.panelText(1), QStringLiteral("Записей: 2"));
    // Two records went, but the page signals once for the whole command.
    QCOMPARE(changed.count(), 1);

    // Select all takes every row.
    f->window->activateWindow();
    // The shortcut reaches the page only in an active window, and the message boxes before it may
    // have taken the activation.
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    QTest::keyClick(f->window.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(namedChild<DataGrid>(page, "dbArchive")->selectedRows(), (QList<int>{0, 1}));
}

void TestArchivePage::copySelectedRows()
{
    ArchivePage& page = *f->page;
    f->pick(f->usd);
    f->clickTitle(1);
    f->clickTitle(1); // by rate, downwards
    // Downwards by rate the rows are 31,5, 30, 29,75 and 28,12345679. Row 3 is therefore
    // 14.12.2026 and row 1 is 10.01.2026.
    f->clickRow(3, Qt::ControlModifier);
    f->clickRow(1, Qt::ControlModifier);
    QTest::keyClick(f->window.get(), Qt::Key_C, Qt::ControlModifier);
    // The rows are copied in the order of the list, not of the clicks: row 3 was selected first
    // but comes last. Tabs separate the columns, CR LF separates the lines, and none follows the
    // last one.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Дата\tКурс\r\n10.01.2026\t30 р.\r\n14.12.2026\t28,12345679 р."));

    // Nothing selected: the current row.
    namedChild<DataGrid>(page, "dbArchive")->clearSelection();
    // The search moves the cursor and selects nothing, so the copy has only the current row to go
    // by.
    f->typeDate(QDate(2026, 2, 15));
    namedChild<QAction>(page, "acCopy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Дата\tКурс\r\n15.02.2026\t31,5 р."));
}

void TestArchivePage::commandsTakeTheCurrentRowNotAnOldOne_data()
{
    QTest::addColumn<bool>("byClick");  // else by a cursor key
    QTest::addColumn<bool>("bySearch"); // else by cursor keys
    QTest::addColumn<bool>("deleting"); // else copying
    // The four rows cover a click and a cursor key as the first move, a search and cursor keys as
    // the second, and both commands, without running all eight combinations.
    QTest::newRow("click, search, delete") << true << true << true;
    QTest::newRow("cursor key, cursor keys, delete") << false << false << true;
    QTest::newRow("click, cursor keys, copy") << true << false << false;
    QTest::newRow("cursor key, search, copy") << false << true << false;
}

void TestArchivePage::commandsTakeTheCurrentRowNotAnOldOne()
{
    QFETCH(bool, byClick);
    QFETCH(bool, bySearch);
    QFETCH(bool, deleting);
    ArchivePage& page = *f->page;
    f->pick(f->usd); // by date: 10.01, 15.02, 13.12 (the cursor), 14.12
    const QDate old(2026, 2, 15);
    const QDate current(2026, 12, 14);
    // Either way the cursor goes to 15.02.2026. From 13.12.2026, where the load put it, that is a
    // single Up.
    if (byClick)
        f->clickRow(f->rowOf(old));
    else
        QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_Up);
    QCOMPARE(f->currentDate(), old);
    if (bySearch) {
        // The typed part is completed with the year of today's date and gives 14.12.2026.
        QTest::keyClicks(namedChild<DataGrid>(page, "dbArchive"), QStringLiteral("14.12"));
    } else {
        // The first Down leads to 13.12.2026 and the second to 14.12.2026.
        QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_Down);
        QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_Down);
    }
    QCOMPARE(f->currentDate(), current);
    // The row left behind is not painted as selected.
    QVERIFY(namedChild<DataGrid>(page, "dbArchive")->selectedRows().isEmpty());
    // An invalid colour means that the cell has no background of its own. This checks the painting
    // apart from the selection, which could be empty while the old row still looked selected.
    QCOMPARE(
        DataGridDelegate::colours(*namedChild<DataGrid>(page, "dbArchive"),
                                  namedChild<MemoryTableModel>(page, "taArchive")->index(f->rowOf(old), 0))
            .background,
        QColor());

    if (deleting) {
        answerMessageBox(QMessageBox::Yes);
        QTest::keyClick(f->window.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f->archived(f->usd, current), -1.0);
        QCOMPARE(f->archived(f->usd, old), 31.5);
        // rowOf() gives -1 for a date that is not in the list. The row the cursor had left must
        // still be there, with its record.
        QCOMPARE(f->rowOf(current), -1);
        QVERIFY(f->rowOf(old) >= 0);
    } else {
        QTest::keyClick(f->window.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Дата\tКурс\r\n14.12.2026\t28,12345679 р."));
    }
}

void TestArchivePage::storedRateClosesList()
{
    ArchivePage& page = *f->page;
    f->pick(f->usd);
    // A rate the program stores from the service closes the list of its own currency only.
    QCOMPARE(f->lookup.StoreRate(f->eur, QDate(2026, 12, 15), 35.5), 35.5);
    // The list on the page is that of the dollar, so a euro rate does not touch it.
    QVERIFY(page.isListOpen());
    QCOMPARE(f->lookup.StoreRate(f->usd, QDate(2026, 12, 15), 28.5), 28.5);
    QVERIFY(!page.isListOpen());
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->rowCount(), 0);
    // Closing empties the list but leaves the last count in the panel, so this text does not tell
    // whether the list is open.
    QCOMPARE(page.panelText(1), QStringLiteral("Записей: 4"));
    // While closed the commands change nothing.
    namedChild<QAction>(page, "acDel")->trigger();
    namedChild<QAction>(page, "acCopy")->trigger();
    // No answer was prepared for a question, since the delete command has to return without asking
    // while the list is closed.
    QCOMPARE(f->archived(f->usd, QDate(2026, 12, 13)), 29.75);

    // Stored straight in the archive under the currency's number, so that the next load finds a
    // fifth record.
    storeRate(f->archive, 840, QDate(2026, 12, 15), 28.5);
    f->pick(f->usd);
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->rowCount(), 5);
    QCOMPARE(f->shown().at(4), row("15.12.2026", "28,5 р."));

    // Without an archive a load leaves the list as it was.
    f->archive.close();
    f->pick(f->eur);
    // The euro was picked, but the five dollar rows remain, because the load stops before it
    // clears anything.
    QCOMPARE(namedChild<MemoryTableModel>(page, "taArchive")->rowCount(), 5);
}

void TestArchivePage::archiveCutUnderThePage()
{
    // Another program cuts the table while the page shows it: a delete or an edit the archive
    // cannot read is shown with the reason, and the row stays as the archive had it.
    ArchivePage& page = *f->page;
    const QDate day(2026, 12, 14);
    f->shownDate = day;
    f->pick(f->usd);
    // Cut while the page has the archive open. The rows in the list are then all that is left of
    // the data, so they must survive the commands that fail below.
    QVERIFY(QFile::resize(f->dir.filePath(ArchiveTable::FileName), 0));
    const QString reason = QStringLiteral("Не удалось прочитать файл «Valuta.DBF»");

    QStringList shown;
    // Two boxes come one after the other: the question is answered with Yes, then the error with
    // Ok. The last text is therefore the one that must hold the reason.
    answerMessageBoxes({QMessageBox::Yes, QMessageBox::Ok}, &shown);
    QTest::keyClick(f->window.get(), Qt::Key_Delete, Qt::ControlModifier);
    QTRY_COMPARE(shown.size(), 2);
    QVERIFY2(shown.last().contains(reason), qPrintable(shown.last()));
    QCOMPARE(f->shown().at(f->rowOf(day)), row("14.12.2026", "28,12345679 р."));
    // Neither the row nor the count may change when the archive could not delete the record.
    QCOMPARE(page.panelText(1), QStringLiteral("Записей: 4"));

    QString refused;
    f->window->activateWindow();
    // Two message boxes have been open, so the window has to be active again before Ctrl+E can
    // work.
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    QTest::keyClick(f->window.get(), Qt::Key_E, Qt::ControlModifier);
    namedChild<DataGrid>(page, "dbArchive")
        ->setCurrentIndex(namedChild<MemoryTableModel>(page, "taArchive")->index(f->rowOf(day), 1));
    QTest::keyClick(namedChild<DataGrid>(page, "dbArchive"), Qt::Key_F2);
    auto* editor =
        qobject_cast<QLineEdit*>(namedChild<DataGrid>(page, "dbArchive")->gridDelegate()->openEditor());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("31"));
    QTest::keyClick(editor, Qt::Key_Return);
    // As with the rate that is too wide, the error comes only after Return has been handled, so
    // the answer is still in time here.
    answerMessageBox(QMessageBox::Ok, &refused);
    QTRY_VERIFY(!refused.isEmpty());
    QVERIFY2(refused.contains(reason), qPrintable(refused));
    // The typed 31 is taken back in the list, which again shows the rate from before the edit.
    QCOMPARE(f->shown().at(f->rowOf(day)), row("14.12.2026", "28,12345679 р."));
}

// The page is made of widgets and needs a QApplication, so the main function without a GUI would
// not do here.
QTEST_MAIN(TestArchivePage)
#include "tst_archivepage.moc"
