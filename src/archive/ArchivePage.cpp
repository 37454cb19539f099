#include "archive/ArchivePage.h"

#include "archive/ArchiveIcons.h"
#include "archive/ArchiveImport.h"
#include "archive/ArchiveTable.h"
#include "archive/GridExport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "system/clock/Clock.h"
#include "formats/export/ExportFormats.h"
#include "formats/export/TableFile.h"
#include "formats/format/FormatFloat.h"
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
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int DateField = 0;
constexpr int CursField = 1;
constexpr int SearchMs = 2000;

// The rate as the archive page keeps it: to eight places, halves to even.
double roundedCurs(double curs)
{
    return std::nearbyint(curs * 100000000.0) / 100000000.0;
}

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

ArchivePage::ArchivePage(ArchiveTable& archive, ValutaSlots& valuta, SaveDialog& saveDialog,
                         std::function<QDate()> shownDate, QWidget* parent)
    : QWidget(parent), SortField(QStringLiteral("CursDate")), m_archive(archive), m_slots(valuta),
      m_saveDialog(saveDialog), m_shownDate(std::move(shownDate))
{
    setObjectName(QStringLiteral("tsArchive"));
    taArchive = new MemoryTableModel(archiveFields(), this);
    taArchive->setObjectName(QStringLiteral("taArchive"));
    taArchive->setPostHandler([this](int row) { taArchiveAfterPost(row); });
    taArchive->setDeleteHandler([this](int row) { taArchiveBeforeDelete(row); });
    tmSearch = new QTimer(this);
    tmSearch->setObjectName(QStringLiteral("tmSearch"));
    tmSearch->setInterval(SearchMs);
    connect(tmSearch, &QTimer::timeout, this, &ArchivePage::tmSearchTimer);
    buildActions();
    buildLayout();
    for (int index = 1; index < valutaCount(); ++index)
        cbValuta->addItem(valutaName(index), index);
    cbValuta->setCurrentIndex(0);
}

void ArchivePage::buildActions()
{
    acCopy = action("acCopy", "Копировать", ArchiveIcons::copy(), QKeySequence(Qt::CTRL | Qt::Key_C), this);
    acSelectAll = action("acSelectAll", "Выделить все", ArchiveIcons::selectAll(),
                         QKeySequence(Qt::CTRL | Qt::Key_A), this);
    acEdit = action("acEdit", "Изменить", ArchiveIcons::edit(), QKeySequence(Qt::CTRL | Qt::Key_E), this);
    acEdit->setCheckable(true);
    acDel = action("acDel", "Удалить", ArchiveIcons::remove(), QKeySequence(Qt::CTRL | Qt::Key_Delete), this);
    connect(acCopy, &QAction::triggered, this, &ArchivePage::acCopyExecute);
    connect(acSelectAll, &QAction::triggered, this, &ArchivePage::acSelectAllExecute);
    // Edit mode follows the check mark however it changed: a click, the shortcut, a screen
    // reader's toggle of the tool button.
    connect(acEdit, &QAction::toggled, this, &ArchivePage::setEditMode);
    connect(acDel, &QAction::triggered, this, &ArchivePage::acDelExecute);
    acImport = new QAction(QStringLiteral("Импорт…"), this);
    acImport->setObjectName(QStringLiteral("acImport"));
    connect(acImport, &QAction::triggered, this, &ArchivePage::acImportExecute);

    pmArchive = new QMenu(this);
    pmArchive->setObjectName(QStringLiteral("pmArchive"));
    pmArchive->addAction(acCopy);
    pmArchive->addAction(acSelectAll);
    pmArchive->addSeparator();
    pmArchive->addAction(acEdit);
    pmArchive->addSeparator();
    pmArchive->addAction(acDel);
    pmArchive->addSeparator();
    pmArchive->addAction(acImport);
}

void ArchivePage::buildLayout()
{
    auto* Panel3Frame = new QFrame(this);
    Panel3Frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Panel3 = Panel3Frame;
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(Panel3);

    Panel4 = new QWidget(Panel3);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // 25 pixels at the design's font, and as tall as the currency list needs in a larger one.
    Panel4->setMinimumHeight(25);
    Panel4->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Label11 = new QLabel(QStringLiteral("Валюта:"), Panel4);
    Label11->setObjectName(QStringLiteral("Label11"));
    cbValuta = new QComboBox(Panel4);
    cbValuta->setObjectName(QStringLiteral("cbValuta"));
    cbValuta->setEditable(false);
    cbValuta->setMinimumWidth(150);
    acceptAccessiblePicks(*cbValuta);
    Label11->setBuddy(cbValuta);
    auto* header = new QHBoxLayout(Panel4);
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(Label11);
    header->addWidget(cbValuta, 1);
    connect(cbValuta, &QComboBox::activated, this, &ArchivePage::cbValutaClick);

    ToolBar1 = new QToolBar(Panel3);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setOrientation(Qt::Vertical);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setFixedWidth(24);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 1px; }"));
    ToolBar1->addAction(acCopy);
    ToolBar1->addAction(acSelectAll);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acEdit);
    // A tool button toggled by itself (through the accessibility interface) does not pass the
    // change on to its action; here it does.
    if (auto* editButton = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(acEdit)))
        connect(editButton, &QToolButton::toggled, acEdit, &QAction::setChecked);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acDel);
    ToolBar1->addSeparator();
    ToolButton8 = new QToolButton(ToolBar1);
    ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
    ToolButton8->setIcon(ArchiveIcons::save());
    ToolButton8->setToolTip(QStringLiteral("Сохранить"));
    ToolButton8->setAccessibleName(QStringLiteral("Сохранить"));
    ToolButton8->setAutoRaise(true);
    ToolBar1->addWidget(ToolButton8);
    connect(ToolButton8, &QToolButton::clicked, this, &ArchivePage::ToolButton8Click);

    dbArchive = new DataGrid(Panel3);
    dbArchive->setObjectName(QStringLiteral("dbArchive"));
    dbArchive->setAccessibleName(QStringLiteral("Архив курсов"));
    dbArchive->setModel(taArchive);
    // The nominal widths, widened where the font needs more for a whole date or rate.
    const auto fitting = [this](int nominal, const QString& sample) {
        return std::max(nominal, dbArchive->fontMetrics().horizontalAdvance(sample) + 12);
    };
    dbArchive->setColumnWidth(DateField, fitting(74, QStringLiteral("00.00.0000")));
    dbArchive->setColumnWidth(CursField, fitting(113, QStringLiteral("000,00000000 р.")));
    dbArchive->setSortMarker(DateField, Qt::AscendingOrder);
    dbArchive->setContextMenuPolicy(Qt::CustomContextMenu);
    dbArchive->setKeyPressHandler([this](QChar key) { return dbArchiveKeyPress(key); });
    connect(dbArchive, &DataGrid::titleClicked, this, &ArchivePage::dbArchiveTitleBtnClick);
    connect(dbArchive, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmArchive->popup(dbArchive->viewport()->mapToGlobal(pos)); });

    sbArchive = new QStatusBar(Panel3);
    sbArchive->setObjectName(QStringLiteral("sbArchive"));
    sbArchive->setSizeGripEnabled(false);
    for (int panel = 0; panel < 2; ++panel) {
        m_panels[panel] = new QLabel(sbArchive);
        m_panels[panel]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    m_panels[0]->setFixedWidth(150);
    m_panels[1]->setMinimumWidth(50);
    sbArchive->addWidget(m_panels[0]);
    sbArchive->addWidget(m_panels[1], 1);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(ToolBar1);
    middle->addWidget(dbArchive, 1);
    auto* panelLayout = new QVBoxLayout(Panel3);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(Panel4);
    panelLayout->addLayout(middle, 1);
    panelLayout->addWidget(sbArchive);
    // The tool buttons are reached by Tab between the currency list and the grid, as they stand;
    // a click leaves the focus where it was.
    QWidget* previous = cbValuta;
    for (QAction* toolAction : {acCopy, acSelectAll, acEdit, acDel}) {
        QWidget* button = ToolBar1->widgetForAction(toolAction);
        button->setFocusPolicy(Qt::TabFocus);
        setTabOrder(previous, button);
        previous = button;
    }
    ToolButton8->setFocusPolicy(Qt::TabFocus);
    setTabOrder(previous, ToolButton8);
    setTabOrder(ToolButton8, dbArchive);
}

QList<QAction*> ArchivePage::shortcutActions() const
{
    return {acCopy, acSelectAll, acEdit, acDel};
}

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
    return taArchive->isActive();
}

QString ArchivePage::taArchiveCursGetText(const QVariant& curs)
{
    if (curs.isNull())
        return {};
    return FormatFloat(QStringLiteral("0.######## 'р.'"), curs.toDouble());
}

void ArchivePage::cbValutaClick()
{
    if (!m_archive.isOpen())
        return;
    if (acEdit->isChecked())
        acEditExecute();
    const int index = cbValuta->currentData().toInt();
    // An archive that cannot be read ends the load with its message; the rows read so far show.
    ErrorBox::guard([&] {
        const BusyCursor wait;
        m_valutaIndex = index;
        taArchive->beginLoad();
        try {
            m_archive.forEachRecordOf(index, [this](QDate cursDate, double curs) {
                taArchive->appendRow({cursDate, roundedCurs(curs)});
            });
        } catch (...) {
            taArchive->endLoad();
            throw;
        }
        taArchive->endLoad();
        // The cursor starts on the last record read and stays on it through the sort.
        dbArchive->setCurrentRow(taArchive->rowCount() - 1);
        taArchive->sort(taArchive->fieldIndex(SortField),
                        SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
        locateDate(m_shownDate ? m_shownDate() : QDate());
    });
    UpdateArchiveStatus();
}

void ArchivePage::UpdateArchiveStatus()
{
    const int count = taArchive->rowCount();
    acDel->setEnabled(count > 0);
    acEdit->setEnabled(count > 0);
    acCopy->setEnabled(count > 0);
    setPanelText(1, QStringLiteral("Записей: %1").arg(count));
}

void ArchivePage::locateDate(QDate date)
{
    if (!taArchive->isActive() || !date.isValid())
        return;
    const int row = taArchive->findRow(DateField, date);
    if (row >= 0)
        dbArchive->setCurrentRow(row);
}

void ArchivePage::dbArchiveTitleBtnClick(int column)
{
    if (column < 0 || column >= taArchive->columnCount())
        return;
    const QString field = taArchive->fields()[column].name;
    // A click on the column sorted upwards turns it round; any other click sorts upwards.
    const bool descending = field == SortField && !SortDescending;
    SortDescending = descending;
    SortField = field;
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    taArchive->sort(column, order);
    dbArchive->setSortMarker(column, order);
}

bool ArchivePage::dbArchiveKeyPress(QChar key)
{
    const int column = dbArchive->currentColumn();
    if (acEdit->isChecked() && column == CursField)
        return false;
    if (key == u'\t' || key == u'\r' || key == u'\n' || key == QChar(27))
        return false;
    if (key == u'\b')
        SearchText.chop(1);
    else
        SearchText.append(key);
    if (SearchText.isEmpty()) {
        setPanelText(0, QString());
        return true;
    }
    setPanelText(0, QStringLiteral("Поиск: ") + SearchText);
    tmSearch->stop();
    searchFor(column);
    tmSearch->start();
    return true;
}

void ArchivePage::searchFor(int column)
{
    QVariant sought;
    if (column == CursField) {
        const QLocale locale;
        const QString separator = locale.decimalPoint();
        QString text = SearchText;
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
        const QString text = SearchText + today.mid(SearchText.size());
        bool dayOk = false, monthOk = false, yearOk = false;
        const QDate date(text.mid(6, 4).toInt(&yearOk), text.mid(3, 2).toInt(&monthOk),
                         text.mid(0, 2).toInt(&dayOk));
        if (!dayOk || !monthOk || !yearOk || !date.isValid())
            return;
        sought = date;
    }
    const int row = taArchive->findRow(column, sought);
    if (row >= 0)
        dbArchive->setCurrentRow(row);
}

void ArchivePage::tmSearchTimer()
{
    SearchText.clear();
    tmSearch->stop();
    setPanelText(0, QString());
}

void ArchivePage::acEditExecute()
{
    acEdit->toggle();
}

void ArchivePage::setEditMode(bool on)
{
    if (on == dbArchive->isEditing())
        return;
    // A rate being typed is posted, and so written through, before the grid turns read-only.
    if (!on && taArchive->isActive())
        dbArchive->submitEdit();
    dbArchive->setEditing(on);
}

void ArchivePage::taArchiveAfterPost(int row)
{
    const QDate cursDate = taArchive->value(row, DateField).toDate();
    const double curs = taArchive->value(row, CursField).toDouble();
    const int index = m_valutaIndex;
    if (m_archive.LocateCurs(index, cursDate)) {
        const ArchiveTable::StoreResult result =
            m_archive.store(index, cursDate, curs, ArchiveTable::Existing::Replace);
        if (result.outcome == ArchiveTable::StoreResult::Outcome::Failed)
            throw std::runtime_error(result.error.toStdString());
    }
    TValutaSlot& slot = m_slots[index];
    if (slot.TodayCursDate == cursDate)
        slot.TodayCurs = curs;
    if (slot.Visible)
        emit watchedRatesChanged();
}

void ArchivePage::taArchiveBeforeDelete(int row)
{
    const QDate cursDate = taArchive->value(row, DateField).toDate();
    const int index = m_valutaIndex;
    TValutaSlot& slot = m_slots[index];
    if (slot.TodayCursDate == cursDate)
        slot.TodayCursDate = QDate();
    if (m_archive.LocateCurs(index, cursDate))
        m_archive.deleteRecord();
}

void ArchivePage::acDelExecute()
{
    if (!taArchive->isActive())
        return;
    if (dbArchive->selectedRows().isEmpty())
        dbArchive->addRowToSelection(dbArchive->currentRow());
    const QList<int> rows = dbArchive->selectedRows();
    if (rows.isEmpty())
        return;
    const QString question =
        QStringLiteral("Удалить запис%1 ?").arg(rows.size() == 1 ? QStringLiteral("ь") : QStringLiteral("и"));
    if (QMessageBox::question(this, QStringLiteral("Подтверждение"), question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    const auto finish = [this] {
        UpdateArchiveStatus();
        if (m_slots[m_valutaIndex].Visible)
            emit watchedRatesChanged();
    };
    // What was deleted before a failure stays deleted and is shown so; the failure is reported.
    ErrorBox::guard([&] {
        const BusyCursor wait;
        taArchive->deleteRows(rows);
    });
    finish();
}

void ArchivePage::acSelectAllExecute()
{
    if (taArchive->isActive())
        dbArchive->selectAll();
}

void ArchivePage::acCopyExecute()
{
    if (!taArchive->isActive())
        return;
    ErrorBox::guard([this] {
        const BusyCursor wait;
        if (dbArchive->selectedRows().isEmpty())
            dbArchive->addRowToSelection(dbArchive->currentRow());
        GridExport::copyToClipboard(*taArchive, dbArchive->selectedRows());
    });
}

void ArchivePage::ExportArchive()
{
    ErrorBox::guard([this] { exportToFile(); });
}

void ArchivePage::exportToFile()
{
    const QList<ExportFormat> formats = ExportFormats::all();
    m_saveDialog.setFilter(ExportFormats::dialogFilter());
    if (taArchive->isActive())
        m_saveDialog.setFileName(proposedFileName());
    if (!m_saveDialog.execute())
        return;
    const int position = m_saveDialog.filterIndex();
    if (position < 1 || position > formats.size())
        return;
    const ExportFormat format = formats[position - 1];
    const QString fileName = m_saveDialog.completedFileName(ExportFormats::extension(format), this);
    if (fileName.isEmpty())
        return;
    // The dialog proposes the completed name next time.
    m_saveDialog.setFileName(fileName);
    if (!taArchive->isActive())
        throw std::runtime_error("Список курсов не загружен: выберите валюту.");
    const BusyCursor wait;
    saveTableToFile(fileName, format,
                    GridExport::table(*taArchive, dbArchive->allRows(), valutaName(m_valutaIndex)));
}

QString ArchivePage::proposedFileName() const
{
    // The currency and the period of its rates, in the folder of the last file saved.
    QDate first;
    QDate last;
    m_archive.forEachRecordOf(m_valutaIndex, [&](QDate date, double) {
        if (!first.isValid() || date < first)
            first = date;
        if (!last.isValid() || date > last)
            last = date;
    });
    QString name = QString::fromLatin1(valutaInfo(m_valutaIndex).CharCode);
    if (first.isValid())
        name += u' ' + first.toString(Qt::ISODate) + QChar(0x2013) + last.toString(Qt::ISODate);
    const QString previous = m_saveDialog.fileName();
    return previous.isEmpty() ? name : QFileInfo(previous).dir().filePath(name);
}

void ArchivePage::acImportExecute()
{
    ErrorBox::guard([this] { importFromFile(); });
}

void ArchivePage::importFromFile()
{
    const int index = cbValuta->currentData().toInt();
    if (!m_archive.isOpen() || index <= RoubleIndex)
        throw std::runtime_error("Архив курсов не открыт.");
    QFileDialog dialog(this, QStringLiteral("Импорт курсов: %1").arg(valutaName(index)));
    dialog.setObjectName(QStringLiteral("dlImport"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Файлы CSV (*.csv)"), QStringLiteral("Все файлы (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ArchiveImport import;
    {
        const BusyCursor wait;
        if (!import.read(dialog.selectedFiles().constFirst()) || !import.checkCurrency(index))
            throw std::runtime_error(import.errorString().toStdString());
        import.compare(m_archive, index);
    }
    bool replace = false;
    if (import.differingCount() > 0) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Подтверждение"),
            QStringLiteral(
                "Курсов в архиве, которые отличаются от курсов файла: %1. Заменить их курсами из файла?")
                .arg(import.differingCount()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        if (answer == QMessageBox::Cancel)
            return;
        replace = answer == QMessageBox::Yes;
    }
    {
        const BusyCursor wait;
        // The list shows what was written even when the archive refused a record on the way.
        const auto reload = qScopeGuard([this, index] {
            cbValutaClick();
            if (m_slots[index].Visible)
                emit watchedRatesChanged();
        });
        import.apply(m_archive, index, replace);
    }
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

void ArchivePage::ToolButton8Click()
{
    ExportArchive();
}

void ArchivePage::rateStored(int index)
{
    if (taArchive->isActive() && index == m_valutaIndex)
        taArchive->close();
}
