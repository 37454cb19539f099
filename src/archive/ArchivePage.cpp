/*
 * Shows the archive's rates of one currency in a sortable grid with search by typing, and lets the
 * user edit, delete, copy, export and import them. Picking a currency copies its records into an
 * in-memory list. The grid works on that list, and two handlers carry edited and deleted rows back
 * to the archive and keep the shared currency slots in step. An import goes the other way: it
 * writes to the archive first and then reloads the list. m_valutaIndex names the currency of the
 * rows loaded, so it has to change together with them.
 */
#include "archive/ArchivePage.h"

#include "archive/ArchiveIcons.h"
#include "archive/ArchiveImport.h"
#include "archive/ArchiveTable.h"
#include "archive/GridExport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "formats/export/ExportFormats.h"
#include "formats/export/TableFile.h"
#include "formats/format/FormatFloat.h"
#include "system/clock/Clock.h"
#include "widgets/AccessiblePick.h"
#include "widgets/BusyCursor.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/MemoryTableModel.h"
#include "widgets/SaveDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Positions of the fields in the list archiveFields() returns; they serve both as the model's
// field numbers and as the grid's columns, so a change of that order has to be made here too.
constexpr int DateField = 0;
constexpr int CursField = 1;
// The pause after the last key typed, in milliseconds, before the search text is forgotten.
constexpr int SearchMs = 2000;

// The rate as the archive page keeps it: to eight places, halves to even.
double roundedCurs(double curs)
{
    // 73.123456789 becomes 7312345678.9, is rounded to 7312345679 and comes back as 73.12345679.
    // nearbyint follows the current rounding mode, which is halves to even unless the program
    // changes it.
    return std::nearbyint(curs * 100000000.0) / 100000000.0;
}

// The rows keep a real date and a real number, and text is made from them for display, so sorting
// and searching work on values. The field names are also what m_sortField holds; renaming one
// means changing the constructor's starting sort field.
QList<MemoryField> archiveFields()
{
    MemoryField date{
        QStringLiteral("CursDate"), QStringLiteral("Дата"),
        [](const QVariant& value) { return value.toDate().toString(QStringLiteral("dd.MM.yyyy")); },
        QString(), true};
    MemoryField curs{QStringLiteral("Curs"), QStringLiteral("Курс"), &ArchivePage::taArchiveCursGetText,
                     QStringLiteral("General\" р.\""), false};
    return {date, curs};
}

// Makes an action owned by `parent`. The caption goes through UTF-8 because it is Russian, while
// the object name is plain Latin.
QAction* action(const char* name, const char* caption, const QIcon& icon, const QKeySequence& shortcut,
                QObject* parent)
{
    auto* result = new QAction(icon, QString::fromUtf8(caption), parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setToolTip(result->text());
    result->setShortcut(shortcut);
    // The popup menu shows captions only; the tool bar shows the pictures.
    result->setIconVisibleInMenu(false);
    return result;
}

} // namespace

// The order of the steps matters: buildLayout() hands the model to the grid and the actions to the
// tool bar, so both must exist before it, and the currency list can be filled only after it.
ArchivePage::ArchivePage(ArchiveTable& archive, ValutaSlots& valuta, SaveDialog& saveDialog,
                         std::function<QDate()> shownDate, QWidget* parent)
    : QWidget(parent), m_sortField(QStringLiteral("CursDate")), m_archive(archive), m_slots(valuta),
      m_saveDialog(saveDialog), m_shownDate(std::move(shownDate))
{
    setObjectName(QStringLiteral("tsArchive"));
    m_list = new MemoryTableModel(archiveFields(), this);
    m_list->setObjectName(QStringLiteral("taArchive"));
    // Both handlers return an empty text when the archive took the change and the message of the
    // failure otherwise.
    m_list->setPostHandler([this](int row) { return taArchiveAfterPost(row); });
    m_list->setDeleteHandler([this](int row) { return taArchiveBeforeDelete(row); });
    m_searchTimer = new QTimer(this);
    m_searchTimer->setObjectName(QStringLiteral("tmSearch"));
    m_searchTimer->setInterval(SearchMs);
    connect(m_searchTimer, &QTimer::timeout, this, &ArchivePage::tmSearchTimer);
    buildActions();
    buildLayout();
    // Each entry carries its catalogue row as data, since its place in the list is not its
    // catalogue index; cbValutaClick and importFromFile read it back from there.
    for (const CatalogueIndex index : foreignValutaIndices())
        m_valutaList->addItem(valutaName(index), index.row());
    // A choice made by code does not emit activated(), so this loads nothing; the list stays
    // unloaded until cbValutaClick runs.
    m_valutaList->setCurrentIndex(0);
}

void ArchivePage::buildActions()
{
    m_copyAction =
        action("acCopy", "Копировать", ArchiveIcons::copy(), QKeySequence(Qt::CTRL | Qt::Key_C), this);
    m_selectAllAction = action("acSelectAll", "Выделить все", ArchiveIcons::selectAll(),
                               QKeySequence(Qt::CTRL | Qt::Key_A), this);
    m_editAction =
        action("acEdit", "Изменить", ArchiveIcons::edit(), QKeySequence(Qt::CTRL | Qt::Key_E), this);
    // The check mark is the page's record of edit mode: cbValutaClick and dbArchiveKeyPress ask
    // it, and setEditMode brings the grid into line with it.
    m_editAction->setCheckable(true);
    m_deleteAction =
        action("acDel", "Удалить", ArchiveIcons::remove(), QKeySequence(Qt::CTRL | Qt::Key_Delete), this);
    connect(m_copyAction, &QAction::triggered, this, &ArchivePage::acCopyExecute);
    connect(m_selectAllAction, &QAction::triggered, this, &ArchivePage::acSelectAllExecute);
    // Edit mode follows the check mark however it changed: a click, the shortcut, a screen
    // reader's toggle of the tool button.
    connect(m_editAction, &QAction::toggled, this, &ArchivePage::setEditMode);
    connect(m_deleteAction, &QAction::triggered, this, &ArchivePage::acDelExecute);
    // Stands in the popup menu alone, without picture or shortcut. UpdateArchiveStatus never
    // disables it, so a currency without records can still be filled from a file.
    m_importAction = new QAction(QStringLiteral("Импорт…"), this);
    m_importAction->setObjectName(QStringLiteral("acImport"));
    connect(m_importAction, &QAction::triggered, this, &ArchivePage::acImportExecute);

    // The menu holds the same action objects as the tool bar, so their enabled and checked states
    // agree without further work.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmArchive"));
    m_menu->addAction(m_copyAction);
    m_menu->addAction(m_selectAllAction);
    m_menu->addSeparator();
    m_menu->addAction(m_editAction);
    m_menu->addSeparator();
    m_menu->addAction(m_deleteAction);
    m_menu->addSeparator();
    m_menu->addAction(m_importAction);
}

void ArchivePage::buildLayout()
{
    auto* gridFrame = new QFrame(this);
    gridFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_gridPanel = gridFrame;
    m_gridPanel->setObjectName(QStringLiteral("Panel3"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(m_gridPanel);

    m_currencyPanel = new QWidget(m_gridPanel);
    m_currencyPanel->setObjectName(QStringLiteral("Panel4"));
    // 25 pixels at the design's font, and as tall as the currency list needs in a larger one.
    m_currencyPanel->setMinimumHeight(25);
    m_currencyPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_currencyLabel = new QLabel(QStringLiteral("Валюта:"), m_currencyPanel);
    m_currencyLabel->setObjectName(QStringLiteral("Label11"));
    m_valutaList = new QComboBox(m_currencyPanel);
    m_valutaList->setObjectName(QStringLiteral("cbValuta"));
    m_valutaList->setEditable(false);
    m_valutaList->setMinimumWidth(150);
    acceptAccessiblePicks(*m_valutaList);
    m_currencyLabel->setBuddy(m_valutaList);
    auto* header = new QHBoxLayout(m_currencyPanel);
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(m_currencyLabel);
    header->addWidget(m_valutaList, 1);
    // activated() comes for a pick by the user, even of the entry already chosen, so picking the
    // same currency again reloads its list.
    connect(m_valutaList, &QComboBox::activated, this, &ArchivePage::cbValutaClick);

    m_toolBar = new QToolBar(m_gridPanel);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setFixedWidth(24);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 1px; }"));
    m_toolBar->addAction(m_copyAction);
    m_toolBar->addAction(m_selectAllAction);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_editAction);
    // A tool button toggled by itself (through the accessibility interface) does not pass the
    // change on to its action; here it does.
    if (auto* editButton = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(m_editAction)))
        connect(editButton, &QToolButton::toggled, m_editAction, &QAction::setChecked);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_deleteAction);
    m_toolBar->addSeparator();
    // A plain button rather than an action, which is why saving appears neither in the popup menu
    // nor among shortcutActions().
    m_saveButton = new QToolButton(m_toolBar);
    m_saveButton->setObjectName(QStringLiteral("ToolButton8"));
    m_saveButton->setIcon(ArchiveIcons::save());
    m_saveButton->setToolTip(QStringLiteral("Сохранить"));
    m_saveButton->setAccessibleName(QStringLiteral("Сохранить"));
    m_saveButton->setAutoRaise(true);
    m_toolBar->addWidget(m_saveButton);
    connect(m_saveButton, &QToolButton::clicked, this, &ArchivePage::ExportArchive);

    m_grid = new DataGrid(m_gridPanel);
    m_grid->setObjectName(QStringLiteral("dbArchive"));
    m_grid->setAccessibleName(QStringLiteral("Архив курсов"));
    m_grid->setModel(m_list);
    // The nominal widths, widened where the font needs more for a whole date or rate.
    const auto fitting = [this](int nominal, const QString& sample) {
        // The 12 pixels leave room around the text: a sample 80 pixels wide under a nominal 74
        // gives a column of 92, while one of 50 pixels leaves it at 74.
        return std::max(nominal, m_grid->fontMetrics().horizontalAdvance(sample) + 12);
    };
    m_grid->setColumnWidth(DateField, fitting(74, QStringLiteral("00.00.0000")));
    m_grid->setColumnWidth(CursField, fitting(113, QStringLiteral("000,00000000 р.")));
    // The marker is separate from the sort itself and has to be set by hand to match m_sortField;
    // dbArchiveTitleBtnClick does the same after each change.
    m_grid->setSortMarker(DateField, Qt::AscendingOrder);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The handler's true means that the search has taken the key, false that the grid is to treat
    // it as usual.
    m_grid->setKeyPressHandler([this](QChar key) { return dbArchiveKeyPress(key); });
    connect(m_grid, &DataGrid::titleClicked, this, &ArchivePage::dbArchiveTitleBtnClick);
    // A scroll area reports the position in its viewport's coordinates, so the viewport does the
    // mapping; the grid's own mapping would be off by its frame and header.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid->viewport()->mapToGlobal(pos)); });

    m_statusBar = new QStatusBar(m_gridPanel);
    m_statusBar->setObjectName(QStringLiteral("sbArchive"));
    m_statusBar->setSizeGripEnabled(false);
    // Panel 0 shows the text being searched for, panel 1 the number of records.
    for (int panel = 0; panel < 2; ++panel) {
        m_panels[panel] = new QLabel(m_statusBar);
        m_panels[panel]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    m_panels[0]->setFixedWidth(150);
    m_panels[1]->setMinimumWidth(50);
    m_statusBar->addWidget(m_panels[0]);
    m_statusBar->addWidget(m_panels[1], 1);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(m_toolBar);
    middle->addWidget(m_grid, 1);
    auto* panelLayout = new QVBoxLayout(m_gridPanel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(m_currencyPanel);
    panelLayout->addLayout(middle, 1);
    panelLayout->addWidget(m_statusBar);
    // The tool buttons are reached by Tab between the currency list and the grid, as they stand;
    // a click leaves the focus where it was.
    QWidget* previous = m_valutaList;
    for (QAction* toolAction : {m_copyAction, m_selectAllAction, m_editAction, m_deleteAction}) {
        QWidget* button = m_toolBar->widgetForAction(toolAction);
        button->setFocusPolicy(Qt::TabFocus);
        setTabOrder(previous, button);
        previous = button;
    }
    m_saveButton->setFocusPolicy(Qt::TabFocus);
    setTabOrder(previous, m_saveButton);
    setTabOrder(m_saveButton, m_grid);
}

// The actions that have a shortcut; the import action has none and is left out.
QList<QAction*> ArchivePage::shortcutActions() const
{
    return {m_copyAction, m_selectAllAction, m_editAction, m_deleteAction};
}

// `panel` is 0 or 1 and is not checked, here or in setPanelText.
QString ArchivePage::panelText(int panel) const
{
    return m_panels[panel]->text();
}

void ArchivePage::setPanelText(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

bool ArchivePage::isListOpen() const
{
    return m_list->isActive();
}

// An absent rate shows as nothing rather than as zero. The pattern has room for eight decimals,
// the precision roundedCurs keeps.
QString ArchivePage::taArchiveCursGetText(const QVariant& curs)
{
    if (curs.isNull())
        return {};
    return FormatFloat(QStringLiteral("0.######## 'р.'"), curs.toDouble());
}

// Loads the rates of the currency chosen in the list; importFromFile calls it too, to show the
// archive after a write. While the archive is closed, the old rows and m_valutaIndex stay as they
// are.
void ArchivePage::cbValutaClick()
{
    if (!m_archive.isOpen())
        return;
    // Edit mode must end before m_valutaIndex changes: leaving it posts the rate being typed, and
    // taArchiveAfterPost writes that under m_valutaIndex. Done later, the rate would go to the
    // newly chosen currency.
    if (m_editAction->isChecked())
        acEditExecute();
    const CatalogueIndex index(m_valutaList->currentData().toInt());
    // An archive that cannot be read ends the load with its message; the rows read so far show.
    ArchiveRead loaded = ArchiveRead::none();
    {
        const BusyCursor wait;
        m_valutaIndex = index;
        m_list->beginLoad();
        loaded = m_archive.forEachRecordOf(index, [this](QDate cursDate, double curs) {
            m_list->appendRow({cursDate, roundedCurs(curs)});
        });
        m_list->endLoad();
        if (loaded.isOk()) {
            // The cursor starts on the last record read and stays on it through the sort.
            m_grid->setCurrentRow(m_list->rowCount() - 1);
            // The order the user chose last is applied again, so it survives a change of currency.
            m_list->sort(m_list->fieldIndex(m_sortField),
                         m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
            // Without a date supplier the date passed is invalid, and locateDate then leaves the
            // cursor alone.
            locateDate(m_shownDate ? m_shownDate() : QDate());
        }
    }
    // Shown outside the block above, so that the busy cursor does not stay on while the message
    // waits for an answer.
    if (!loaded.isOk())
        ErrorBox::show(loaded.message());
    // Runs after a failed load as well, because the actions and the count must fit the rows that
    // did arrive.
    UpdateArchiveStatus();
}

// Has to follow a change in the number of rows. Actions that need a record are off for an empty
// list.
void ArchivePage::UpdateArchiveStatus()
{
    const int count = m_list->rowCount();
    m_deleteAction->setEnabled(count > 0);
    m_editAction->setEnabled(count > 0);
    m_copyAction->setEnabled(count > 0);
    setPanelText(1, QStringLiteral("Записей: %1").arg(count));
}

// Puts the cursor on the row of this date. With no list, no valid date or no record of that day
// the cursor stays where it is.
void ArchivePage::locateDate(QDate date)
{
    if (!m_list->isActive() || !date.isValid())
        return;
    const int row = m_list->findRow(DateField, date);
    if (row >= 0)
        m_grid->setCurrentRow(row);
}

void ArchivePage::dbArchiveTitleBtnClick(int column)
{
    if (column < 0 || column >= m_list->columnCount())
        return;
    const QString field = m_list->fields()[column].name;
    // A click on the column sorted upwards turns it round; any other click sorts upwards.
    const bool descending = field == m_sortField && !m_sortDescending;
    // Both are kept for the next load too, where cbValutaClick sorts by them.
    m_sortDescending = descending;
    m_sortField = field;
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_list->sort(column, order);
    m_grid->setSortMarker(column, order);
}

// Collects typed characters into a search text and moves the cursor to the matching row after each
// one.
bool ArchivePage::dbArchiveKeyPress(QChar key)
{
    const int column = m_grid->currentColumn();
    // In edit mode a key in the rate column belongs to the editor; the date column can still be
    // searched then.
    if (m_editAction->isChecked() && column == CursField)
        return false;
    // Tab, Enter and Escape keep their usual meaning in the grid and never become part of the
    // search text.
    if (key == u'\t' || key == u'\r' || key == u'\n' || key == QChar(27))
        return false;
    // Backspace shortens the search text; on an empty one chop() does nothing.
    if (key == u'\b')
        m_searchText.chop(1);
    else
        m_searchText.append(key);
    // Nothing is left to look for: the panel is cleared and the cursor stays on the row found
    // last.
    if (m_searchText.isEmpty()) {
        setPanelText(0, QString());
        return true;
    }
    setPanelText(0, QStringLiteral("Поиск: ") + m_searchText);
    // Stopped for the search and started afresh after it, so the pause is counted from the end of
    // this search and a slow one does not use it up.
    m_searchTimer->stop();
    searchFor(column);
    m_searchTimer->start();
    return true;
}

// Moves the cursor to the row that m_searchText describes in this column. Text that gives no value
// yet, or a value no row has, leaves the cursor in place.
void ArchivePage::searchFor(int column)
{
    QVariant sought;
    if (column == CursField) {
        const QLocale locale;
        const QString separator = locale.decimalPoint();
        QString text = m_searchText;
        // Either decimal sign may be typed: the one the locale does not use is turned into the one
        // it does, so "73.5" is read as "73,5" where the comma is the separator.
        text.replace(separator == QStringLiteral(".") ? u',' : u'.', separator);
        bool ok = false;
        const double value = locale.toDouble(text, &ok);
        if (!ok)
            return;
        sought = value;
    } else {
        // The typed beginning completed by today's date: on 14.12.2026 "1" means 14.12.2026 and
        // "15.0" means 15.02.2026.
        const QString today = Clock::today().toString(QStringLiteral("dd.MM.yyyy"));
        // The typed text takes the place of as many leading characters of today's date. mid() past
        // the end gives an empty text, so typing more than ten characters does no harm here.
        const QString text = m_searchText + today.mid(m_searchText.size());
        bool dayOk = false, monthOk = false, yearOk = false;
        const QDate date(text.mid(6, 4).toInt(&yearOk), text.mid(3, 2).toInt(&monthOk),
                         text.mid(0, 2).toInt(&dayOk));
        // A half-typed day may give no date at all: on 14.12.2026 "3" makes 34.12.2026 and the
        // cursor waits, then "31" makes 31.12.2026 and is searched for.
        if (!dayOk || !monthOk || !yearOk || !date.isValid())
            return;
        sought = date;
    }
    const int row = m_list->findRow(column, sought);
    if (row >= 0)
        m_grid->setCurrentRow(row);
}

void ArchivePage::tmSearchTimer()
{
    m_searchText.clear();
    // The timer repeats by itself, so it is stopped here to fire once per search.
    m_searchTimer->stop();
    setPanelText(0, QString());
}

// Only flips the check mark; the toggled() signal then runs setEditMode before this returns, which
// cbValutaClick relies on.
void ArchivePage::acEditExecute()
{
    m_editAction->toggle();
}

void ArchivePage::setEditMode(bool on)
{
    // Nothing to post or switch when the grid is already in the state asked for.
    if (on == m_grid->isEditing())
        return;
    // A rate being typed is posted, and so written through, before the grid turns read-only.
    if (!on && m_list->isActive())
        m_grid->submitEdit();
    m_grid->setEditing(on);
}

// Called when the row already holds the new rate; writes it to the archive and to the currency's
// slot. Returns an empty text, or the message when the archive cannot be read or refuses the rate,
// and then the slot is left untouched.
QString ArchivePage::taArchiveAfterPost(int row)
{
    const QDate cursDate = m_list->value(row, DateField).toDate();
    const double curs = m_list->value(row, CursField).toDouble();
    // The currency of the loaded rows, not the one chosen in the list box.
    const CatalogueIndex index = m_valutaIndex;
    // The rate of a record the archive holds changes; a row the archive has lost is not put back.
    const ArchiveRead archived = m_archive.LocateCurs(index, cursDate);
    if (!archived.isOk())
        return archived.message();
    if (archived.found()) {
        const ArchiveTable::StoreResult result =
            m_archive.store(index, cursDate, curs, ArchiveTable::Existing::Replace);
        if (result.outcome == ArchiveTable::StoreResult::Outcome::Failed)
            return result.error;
    }
    TValutaSlot& slot = m_slots[index];
    // The slot has its own copy of one day's rate, which must follow when that same day is edited.
    if (slot.TodayCursDate == cursDate)
        slot.TodayCurs = curs;
    // Sent for a visible currency whichever day was edited, not just for the day its slot holds.
    if (slot.Visible)
        emit watchedRatesChanged();
    return {};
}

// Removes the row's record from the archive; a returned message reports the failure, an empty text
// success.
QString ArchivePage::taArchiveBeforeDelete(int row)
{
    const QDate cursDate = m_list->value(row, DateField).toDate();
    TValutaSlot& slot = m_slots[m_valutaIndex];
    // The slot gives up a date whose record is going; its TodayCurs is not changed here.
    if (slot.TodayCursDate == cursDate)
        slot.TodayCursDate = QDate();
    const ArchiveTable::StoreResult result = m_archive.remove(m_valutaIndex, cursDate);
    return result.outcome == ArchiveTable::StoreResult::Outcome::Failed ? result.error : QString();
}

// Deletes the selected rows after a question; the model calls taArchiveBeforeDelete for them,
// which does the archive's part.
void ArchivePage::acDelExecute()
{
    if (!m_list->isActive())
        return;
    // With nothing selected, the row under the cursor is meant.
    if (m_grid->selectedRows().isEmpty())
        m_grid->addRowToSelection(m_grid->currentRow());
    const QList<int> rows = m_grid->selectedRows();
    if (rows.isEmpty())
        return;
    // The ending follows the number of rows: "запись" for one, "записи" for more.
    const QString question =
        QStringLiteral("Удалить запис%1 ?").arg(rows.size() == 1 ? QStringLiteral("ь") : QStringLiteral("и"));
    if (QMessageBox::question(this, QStringLiteral("Подтверждение"), question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    // What was deleted before a failure stays deleted and is shown so; the failure is reported.
    QString failure;
    {
        const BusyCursor wait;
        failure = m_list->deleteRows(rows);
    }
    if (!failure.isEmpty())
        ErrorBox::show(failure);
    UpdateArchiveStatus();
    // Sent once for the whole deletion, since the delete handler sends nothing itself, and also
    // after a failure, as some rows may be gone by then.
    if (m_slots[m_valutaIndex].Visible)
        emit watchedRatesChanged();
}

void ArchivePage::acSelectAllExecute()
{
    if (m_list->isActive())
        m_grid->selectAll();
}

void ArchivePage::acCopyExecute()
{
    if (!m_list->isActive())
        return;
    ErrorBox::guard([this] {
        const BusyCursor wait;
        if (m_grid->selectedRows().isEmpty())
            m_grid->addRowToSelection(m_grid->currentRow());
        // Copies the selected rows alone, while exportToFile takes all of them.
        GridExport::copyToClipboard(*m_list, m_grid->selectedRows());
    });
}

void ArchivePage::ExportArchive()
{
    const QString failure = exportToFile();
    if (!failure.isEmpty())
        ErrorBox::show(failure);
}

// Asks for a file and writes the whole list to it. An empty result means either success or that
// the user gave up, so ExportArchive stays silent for both.
QString ArchivePage::exportToFile()
{
    const QList<ExportFormat> formats = ExportFormats::all();
    m_saveDialog.setFilter(ExportFormats::dialogFilter());
    if (m_list->isActive())
        m_saveDialog.setFileName(proposedFileName());
    if (!m_saveDialog.execute())
        return {};
    // The dialog counts its filters from 1: filter 2 is formats[1]. This holds only while
    // dialogFilter() lists the formats in the order of all().
    const int position = m_saveDialog.filterIndex();
    if (position < 1 || position > formats.size())
        return {};
    const ExportFormat format = formats[position - 1];
    // An empty name ends the export without a message, like a cancelled dialog.
    const QString fileName = m_saveDialog.completedFileName(ExportFormats::extension(format), this);
    if (fileName.isEmpty())
        return {};
    // The dialog proposes the completed name next time.
    m_saveDialog.setFileName(fileName);
    if (!m_list->isActive())
        return QStringLiteral("Список курсов не загружен: выберите валюту.");
    const BusyCursor wait;
    return saveTableToFile(fileName, format,
                           GridExport::table(*m_list, m_grid->allRows(), valutaName(m_valutaIndex)));
}

// Gives a name such as "USD 2021-05-20–2021-06-01", without an extension, which exportToFile has
// added later according to the chosen format.
QString ArchivePage::proposedFileName() const
{
    // The currency and the period of its rates, in the folder of the last file saved.
    QDate first;
    QDate last;
    // An archive that cannot be read gives a name without the period; saving the list goes on.
    static_cast<void>(m_archive.forEachRecordOf(m_valutaIndex, [&](QDate date, double) {
        // First and last are found by comparison, so the order in which the records arrive does
        // not matter.
        if (!first.isValid() || date < first)
            first = date;
        if (!last.isValid() || date > last)
            last = date;
    }));
    QString name = QString::fromLatin1(valutaInfo(m_valutaIndex).CharCode);
    // A currency without dated records is named by its letter code alone.
    if (first.isValid())
        name += u' ' + first.toString(Qt::ISODate) + QChar(0x2013) + last.toString(Qt::ISODate);
    const QString previous = m_saveDialog.fileName();
    return previous.isEmpty() ? name : QFileInfo(previous).dir().filePath(name);
}

void ArchivePage::acImportExecute()
{
    const QString failure = importFromFile();
    if (!failure.isEmpty())
        ErrorBox::show(failure);
}

// Reads a file of rates, asks about conflicts and writes the result. An empty text means that it
// was done or that the user cancelled; importExecute shows any other.
QString ArchivePage::importFromFile()
{
    // Taken from the list box, because m_valutaIndex describes loaded rows and an import may come
    // before any load.
    const CatalogueIndex index(m_valutaList->currentData().toInt());
    if (!m_archive.isOpen() || index == RoubleIndex || !inCatalogue(index))
        return QStringLiteral("Архив курсов не открыт.");
    QFileDialog dialog(this, QStringLiteral("Импорт курсов: %1").arg(valutaName(index)));
    dialog.setObjectName(QStringLiteral("dlImport"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Файлы CSV (*.csv)"), QStringLiteral("Все файлы (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    ArchiveImport import;
    {
        const BusyCursor wait;
        // The order is needed: read() collects the rates and the currency code that the next two
        // steps work on. The first step to fail stops the rest and leaves its reason in
        // errorString(); nothing has been written so far.
        if (!import.read(dialog.selectedFiles().constFirst()) || !import.checkCurrency(index) ||
            !import.compare(m_archive, index))
            return import.errorString();
    }
    bool replace = false;
    // Rates the archive lacks are added without a question; only those that would change an
    // existing record need one.
    if (import.differingCount() > 0) {
        // Yes replaces the differing rates, No adds just the missing ones, Cancel writes nothing.
        // No is the default, so a hasty Enter keeps the archive's rates.
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Подтверждение"),
            QStringLiteral(
                "Курсов в архиве, которые отличаются от курсов файла: %1. Заменить их курсами из файла?")
                .arg(import.differingCount()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        if (answer == QMessageBox::Cancel)
            return {};
        replace = answer == QMessageBox::Yes;
    }
    bool applied = false;
    {
        const BusyCursor wait;
        applied = import.apply(m_archive, index, replace);
        // The list shows what the archive holds, whether or not it took the file's rates.
        cbValutaClick();
        if (m_slots[index].Visible)
            emit watchedRatesChanged();
    }
    // Checked after the reload, so the list behind the message is already up to date.
    if (!applied)
        return import.errorString();
    reportImport(import, replace);
    return {};
}

void ArchivePage::reportImport(const ArchiveImport& import, bool replace)
{
    // The counts are those compare() made before the write. With 3 missing and 2 differing rates,
    // an answer of No reports 3 added and 0 replaced.
    QString summary = QStringLiteral("Добавлено курсов: %1. Заменено: %2.")
                          .arg(import.missingCount())
                          .arg(replace ? import.differingCount() : 0);
    if (!import.badLines().isEmpty()) {
        QStringList numbers;
        for (const int line : import.badLines())
            numbers.append(QString::number(line));
        summary += QStringLiteral("\nНе прочитаны строки: %1.").arg(numbers.join(QLatin1String(", ")));
    }
    QMessageBox::information(this, QStringLiteral("Импорт"), summary);
}

// To be told of a rate written to the archive from outside this page. The rows of that currency
// would be out of date, so the list is closed rather than patched; a list of another currency
// stays open.
void ArchivePage::rateStored(CatalogueIndex index)
{
    if (m_list->isActive() && index == m_valutaIndex)
        m_list->close();
}
