/*
 * Builds the chart window and carries out its actions. The request button and the ready periods
 * both end in requestChart, which checks the dates, has m_history gather the rates into
 * m_cursList, turns them into points and shows the chart. Printing and saving use m_chart as last
 * drawn, so their buttons are enabled only while a chart is shown. Dialogs and message boxes open
 * outside the stretches that show a busy cursor.
 */
#include "chart/DiagForm.h"

#include "catalogue/Catalogue.h"
#include "chart/ChartData.h"
#include "chart/ChartPicture.h"
#include "chart/DiagSaveForm.h"
#include "chart/PeriodPreset.h"
#include "chart/RateChartView.h"
#include "rates/ServiceClient.h"
#include "system/clock/Clock.h"
#include "widgets/AccessiblePick.h"
#include "widgets/BusyCursor.h"
#include "widgets/DateEdit.h"
#include "widgets/DownloadProgress.h"
#include "widgets/ErrorBox.h"
#include "widgets/SaveDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString MessageTitle = QStringLiteral("Kovrida");

// Ties a ready period to the object name of its button; the caption and the hint come from
// PeriodPresets.
struct PresetButton
{
    PeriodPreset preset;
    const char* name;
};

// The ready periods in the order they stand, with the names of their buttons.
constexpr PresetButton PresetButtons[] = {{PeriodPreset::Month, "btMonth"},
                                          {PeriodPreset::Quarter, "btQuarter"},
                                          {PeriodPreset::Year, "btYear"},
                                          {PeriodPreset::FiveYears, "btFiveYears"},
                                          {PeriodPreset::All, "btAll"}};

QPushButton* bottomButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumWidth(89);
    return button;
}

// Both period fields start at today, so a request made without touching them covers a single day.
DateEdit* periodEdit(const char* name, QWidget* parent)
{
    auto* edit = new DateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(107);
    edit->setDate(Clock::today());
    return edit;
}

// The buddy is the field the label describes. It must exist already, so buildLayout makes the
// fields before their labels.
QLabel* label(const QString& text, const char* name, QWidget* buddy, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setBuddy(buddy);
    return result;
}

} // namespace

// The printer is created at screen resolution, which keeps the scale that ChartPicture works out
// for the page close to 1. The lookup, the client, its transfers and the save dialog belong to the
// caller and must outlive the window.
TfmDiag::TfmDiag(CatalogueIndex valutaIndex, RateLookup& lookup, ServiceClient& client,
                 SaveDialog& saveDialog, QWidget* parent)
    : QDialog(parent), m_valutaIndex(valutaIndex), m_history(lookup, client), m_transfers(client.transfers()),
      m_saveDialog(saveDialog), m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    buildLayout(client.transfers());
    // Needs the combo box that buildLayout has just made.
    fillValutaList();
}

// Defined here and not in the header, because destroying the unique_ptr needs the full QPrinter
// type, which the header only declares.
TfmDiag::~TfmDiag() = default;

// Makes the widgets, joins the panels and fixes the window's size. Qt takes the Tab order from the
// order of creation, so moving a widget's construction also moves its place in that order: the
// dates, the ready periods, the reference currency, then the request button.
void TfmDiag::buildLayout(DownloadWait& transfers)
{
    setObjectName(QStringLiteral("fmDiag"));
    setWindowTitle(QStringLiteral("Диаграмма"));

    m_chartPanel = new QWidget(this);
    m_chartPanel->setObjectName(QStringLiteral("Panel1"));
    m_periodPanel = new QWidget(m_chartPanel);
    m_periodPanel->setObjectName(QStringLiteral("Panel3"));
    m_startDateEdit = periodEdit("edStartDate", m_periodPanel);
    m_endDateEdit = periodEdit("edEndDate", m_periodPanel);
    auto* presets = new QHBoxLayout;
    presets->setSpacing(4);
    for (const PresetButton& button : PresetButtons)
        presets->addWidget(presetButton(button.preset, button.name, m_periodPanel));
    // The stretch takes the spare width, so the ready periods stay together at the left.
    presets->addStretch();
    m_referenceCombo = new QComboBox(m_periodPanel);
    m_referenceCombo->setObjectName(QStringLiteral("cbValuta"));
    m_referenceCombo->setMinimumWidth(144);
    m_referenceCombo->setMaxVisibleItems(20);
    acceptAccessiblePicks(*m_referenceCombo);
    m_startLabel = label(QStringLiteral("Период с:"), "Label4", m_startDateEdit, m_periodPanel);
    m_endLabel = label(QStringLiteral("по"), "Label5", m_endDateEdit, m_periodPanel);
    m_referenceLabel = label(QStringLiteral("По отношению к"), "Label1", m_referenceCombo, m_periodPanel);
    m_getRatesButton = new QPushButton(QStringLiteral("Получить курсы"), m_periodPanel);
    m_getRatesButton->setObjectName(QStringLiteral("Button2"));
    m_getRatesButton->setMinimumWidth(102);
    // Enter asks for the rates unless another push button has the focus.
    m_getRatesButton->setDefault(true);
    connect(m_getRatesButton, &QPushButton::clicked, this, &TfmDiag::getRatesClicked);

    // The ready periods go under the period fields.
    auto* periodLayout = new QGridLayout(m_periodPanel);
    periodLayout->setContentsMargins(8, 4, 8, 4);
    periodLayout->setVerticalSpacing(4);
    periodLayout->addWidget(m_startLabel, 0, 0);
    periodLayout->addWidget(m_startDateEdit, 0, 1);
    periodLayout->addWidget(m_endLabel, 0, 2);
    periodLayout->addWidget(m_endDateEdit, 0, 3);
    // Columns 4 and 7 hold no widget in the first row and serve as gaps of 8 pixels. Column 6,
    // with the reference currency, takes the spare width.
    periodLayout->setColumnMinimumWidth(4, 8);
    periodLayout->addWidget(m_referenceLabel, 0, 5);
    periodLayout->addWidget(m_referenceCombo, 0, 6);
    periodLayout->setColumnStretch(6, 1);
    periodLayout->setColumnMinimumWidth(7, 8);
    periodLayout->addWidget(m_getRatesButton, 0, 8);
    // Row 1, starting at column 1 and spanning six columns: the buttons begin under the start date
    // and may run as far as the reference currency.
    periodLayout->addLayout(presets, 1, 1, 1, 6);

    m_chart = new RateChartView(m_chartPanel);
    QSizePolicy chartPolicy = m_chart->sizePolicy();
    // The chart keeps its room while hidden. The size fixed at the end of this method thus counts
    // it, and the panels do not move when requestChart hides the chart and shows it again.
    chartPolicy.setRetainSizeWhenHidden(true);
    m_chart->setSizePolicy(chartPolicy);
    m_chart->hide();

    auto* chartLayout = new QVBoxLayout(m_chartPanel);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(m_periodPanel);
    chartLayout->addWidget(m_chart, 1);

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("Panel2"));
    m_printButton = bottomButton(QStringLiteral("Печать"), "btPrint", m_buttonPanel);
    // Printing and saving have nothing to work on until requestChart has drawn a chart.
    m_printButton->setEnabled(false);
    connect(m_printButton, &QPushButton::clicked, this, &TfmDiag::printClicked);
    m_saveButton = bottomButton(QStringLiteral("Сохранить"), "btSave", m_buttonPanel);
    m_saveButton->setEnabled(false);
    connect(m_saveButton, &QPushButton::clicked, this, &TfmDiag::saveClicked);
    m_okButton = bottomButton(QStringLiteral("ОК"), "Button1", m_buttonPanel);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttonLayout = new QHBoxLayout(m_buttonPanel);
    buttonLayout->setContentsMargins(7, 7, 7, 7);
    buttonLayout->addWidget(m_printButton);
    buttonLayout->addWidget(m_saveButton);
    buttonLayout->addStretch();
    buttonLayout->addWidget(m_okButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_chartPanel, 1);
    layout->addWidget(m_buttonPanel);
    // The main window waits behind this modal window: the history's download shows here.
    m_progress = new DownloadProgress(transfers, this);
    layout->addWidget(m_progress);
    // Closing the window ends the download it waits for.
    connect(this, &QDialog::finished, &transfers, &DownloadWait::cancel);

    // Takes the larger value in each direction: a hint of 700 by 400 gives a window of 700 by 453.
    // It comes last because the hint depends on everything added above.
    setFixedSize(sizeHint().expandedTo(QSize(688, 453)));
}

QToolButton* TfmDiag::presetButton(PeriodPreset preset, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(PeriodPresets::caption(preset));
    button->setToolTip(PeriodPresets::hint(preset));
    button->setAccessibleDescription(PeriodPresets::hint(preset));
    // A tool button takes the focus only from Tab by default; this lets a click give it too.
    button->setFocusPolicy(Qt::StrongFocus);
    // The period is captured by value, so each button keeps its own after the loop that made it
    // has moved on.
    connect(button, &QToolButton::clicked, this, [this, preset] { presetClick(preset); });
    return button;
}

// Fills the period fields with a period that ends today and draws it.
void TfmDiag::presetClick(PeriodPreset preset)
{
    // Read once, so that the start and the end are worked out from the same day even if midnight
    // passes in between.
    const QDate today = Clock::today();
    m_startDateEdit->setDate(PeriodPresets::start(preset, today));
    m_endDateEdit->setDate(today);
    // Only the period of all rates moves its start to the first day charted; the others keep the
    // start set above.
    requestChart(preset == PeriodPreset::All);
}

// Filled once with the window, whether or not it ever becomes active, so that the user's choice
// stays when a message box or a dialog has been in front.
void TfmDiag::fillValutaList()
{
    // The charted currency is left out, so a position in the list need not match a catalogue row.
    // Each entry therefore carries its row as data, and requestChart reads that data instead of
    // the position.
    for (const CatalogueIndex index : valutaIndices()) {
        if (index != m_valutaIndex)
            m_referenceCombo->addItem(valutaName(index), index.row());
    }
    m_referenceCombo->setCurrentIndex(0);
}

QString TfmDiag::historyTopic(QDate first, QDate last) const
{
    // A period from 2019 to 2021 reads "2019–2021" after the currency's name; one that lies within
    // 2021 reads just "2021".
    QString years = QString::number(first.year());
    if (last.year() != first.year())
        years += QStringLiteral("–%1").arg(last.year());
    return QStringLiteral("История: %1, %2").arg(valutaName(m_valutaIndex), years);
}

void TfmDiag::getRatesClicked()
{
    requestChart(false);
}

// A period that fails the checks returns before anything is changed, so an earlier chart stays in
// view with its buttons. Once gathering starts the old chart is gone, and each later return leaves
// the chart hidden and both buttons disabled.
void TfmDiag::requestChart(bool startAtFirstQuotation)
{
    switch (RateHistory::checkPeriod(m_startDateEdit->date(), m_endDateEdit->date())) {
    case RateHistory::PeriodProblem::NoStartDate:
        QMessageBox::critical(this, MessageTitle, QString::fromUtf8(RateHistory::NoStartDateMessage));
        m_startDateEdit->setFocus();
        return;
    case RateHistory::PeriodProblem::NoEndDate:
        QMessageBox::critical(this, MessageTitle, QString::fromUtf8(RateHistory::NoEndDateMessage));
        m_endDateEdit->setFocus();
        return;
    case RateHistory::PeriodProblem::None:
        break;
    }
    // With nothing selected in the list the position is -1 and there is no row to read, so the
    // rouble serves as the reference.
    const CatalogueIndex reference = m_referenceCombo->currentIndex() >= 0
                                         ? CatalogueIndex(m_referenceCombo->currentData().toInt())
                                         : RoubleIndex;
    const QDate first = m_startDateEdit->date();
    const QDate last = m_endDateEdit->date();

    // Declared outside the block below because the results are used after it. The block ends the
    // busy cursor and the progress topic before a message box can open.
    QList<ChartData::Point> points;
    LookupResult gathered = LookupResult::ok();
    {
        BusyCursor busy;
        // Disabled before the gathering, so that the user cannot print or save a chart whose data
        // has been cleared while the window waits.
        m_printButton->setEnabled(false);
        m_saveButton->setEnabled(false);
        m_chart->hide();
        m_chart->clearData();
        const DownloadWait::Topic topic(m_transfers, historyTopic(first, last));
        gathered = m_history.gather(m_valutaIndex, reference, first, last, m_cursList);
        points = ChartData::points(m_cursList, first, last);
    }
    // The points are already copied out. Emptying the list lets the next request, perhaps against
    // another reference currency, start without the rates of this one.
    m_cursList.Clear();
    // An error that ended the gathering is shown with its message; the chart stays hidden.
    if (!gathered.isOk()) {
        ErrorBox::show(gathered.message());
        return;
    }
    if (!isVisible())
        return; // closed while the history was fetched
    // Rates may have come and still give no point, when no day has both of them. This check must
    // stay ahead of constFirst below, which needs at least one point.
    if (points.isEmpty()) {
        QMessageBox::warning(this, MessageTitle, QStringLiteral("Нет данных для построения диаграммы"));
        return;
    }
    // A currency quoted since later than the service's first day starts where its rates start.
    if (startAtFirstQuotation)
        m_startDateEdit->setDate(points.constFirst().date);
    // The title is built from the fields after the start may have been moved, so it names the
    // first day charted and not the day first asked for.
    m_chart->setData(points, ChartData::title(windowTitle(), m_referenceCombo->currentText(),
                                              m_startDateEdit->text(), m_endDateEdit->text()));
    m_chart->show();
    m_printButton->setEnabled(true);
    m_saveButton->setEnabled(true);
}

// The printer lives as long as the window, so choices made in these dialogs carry over to the next
// printing, except the orientation, which is proposed anew each time. Cancelling either dialog
// prints nothing.
void TfmDiag::printClicked()
{
    // Landscape is proposed; the page setup may still choose otherwise.
    m_printer->setPageOrientation(QPageLayout::Landscape);
    QPageSetupDialog pageSetupDialog(m_printer.get(), this);
    pageSetupDialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    if (pageSetupDialog.exec() != QDialog::Accepted)
        return;
    // The user picks the printer, or a PDF file, here: the page setup alone leaves the default
    // printer, and there may be none.
    QPrintDialog printDialog(m_printer.get(), this);
    printDialog.setObjectName(QStringLiteral("PrintDialog"));
    printDialog.setOption(QAbstractPrintDialog::PrintPageRange, false); // the chart is one page
    if (printDialog.exec() != QDialog::Accepted)
        return;
    // ChartPicture::print reports a failure by throwing, so it runs inside the guard. Both dialogs
    // are finished by then, and the busy cursor covers the printing alone.
    ErrorBox::guard([this] {
        BusyCursor busy;
        ChartPicture::print(*m_chart, *m_printer);
    });
}

void TfmDiag::saveClicked()
{
    // The choices are copied out of the dialog, which is destroyed at the end of the block below,
    // before a file dialog can open or a picture is made.
    PictureFormat format = PictureFormat::Bmp;
    bool toFile = false;
    {
        TfmDiagSave dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        format = dialog.format();
        toFile = dialog.toFile();
    }
    // The clipboard takes ownership of the data that mimeData releases. The data is complete
    // before the clipboard is touched, so an exception while it is made leaves the earlier
    // clipboard content in place.
    ErrorBox::guard([&] {
        if (toFile)
            saveToFile(format);
        else
            QApplication::clipboard()->setMimeData(ChartPicture::mimeData(*m_chart, format));
    });
}

// Called inside the guard of saveClicked, which receives the exceptions thrown from here.
void TfmDiag::saveToFile(PictureFormat format)
{
    m_saveDialog.setFilter(PictureFormats::dialogFilter());
    // Filters count from 1 and formats from 0, so the format with value 2 selects filter 3 and
    // filter 3 gives back 2. This holds only while dialogFilter lists the formats in the order of
    // the enum.
    m_saveDialog.setFilterIndex(int(format) + 1);
    if (!m_saveDialog.execute())
        return;
    // The file type left selected decides the format, whatever the radio group said.
    format = PictureFormat(m_saveDialog.filterIndex() - 1);
    // Asked for after the format is read back, so that the extension belongs to the file type
    // finally selected. An empty name ends the saving without a message.
    const QString fileName = m_saveDialog.completedFileName(PictureFormats::extension(format), this);
    if (fileName.isEmpty())
        return;
    // Set only now, when the file dialog is done and the writing is about to start.
    BusyCursor busy;
    ChartPicture::saveToFile(*m_chart, format, fileName);
}
