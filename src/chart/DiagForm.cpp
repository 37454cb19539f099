#include "chart/DiagForm.h"

#include "widgets/SaveDialog.h"

#include "catalogue/Catalogue.h"
#include "chart/ChartData.h"
#include "chart/ChartPicture.h"
#include "chart/DiagSaveForm.h"
#include "chart/PeriodPreset.h"
#include "chart/RateChartView.h"
#include "system/clock/Clock.h"
#include "widgets/AccessiblePick.h"
#include "widgets/BusyCursor.h"
#include "widgets/DateEdit.h"
#include "widgets/DownloadProgress.h"
#include "widgets/ErrorBox.h"
#include "rates/ServiceClient.h"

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

DateEdit* periodEdit(const char* name, QWidget* parent)
{
    auto* edit = new DateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(107);
    edit->setDate(Clock::today());
    return edit;
}

QLabel* label(const QString& text, const char* name, QWidget* buddy, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setBuddy(buddy);
    return result;
}

} // namespace

TfmDiag::TfmDiag(int valutaIndex, RateLookup& lookup, ServiceClient& client, SaveDialog& SaveDialog1,
                 QWidget* parent)
    : QDialog(parent), ValutaIndex(valutaIndex), m_history(lookup, client), m_transfers(client.transfers()),
      m_saveDialog(SaveDialog1), m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    buildLayout(client.transfers());
    fillValutaList();
}

TfmDiag::~TfmDiag() = default;

void TfmDiag::buildLayout(DownloadWait& transfers)
{
    setObjectName(QStringLiteral("fmDiag"));
    setWindowTitle(QStringLiteral("Диаграмма"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    edStartDate = periodEdit("edStartDate", Panel3);
    edEndDate = periodEdit("edEndDate", Panel3);
    auto* presets = new QHBoxLayout;
    presets->setSpacing(4);
    for (const PresetButton& button : PresetButtons)
        presets->addWidget(presetButton(button.preset, button.name, Panel3));
    presets->addStretch();
    cbValuta = new QComboBox(Panel3);
    cbValuta->setObjectName(QStringLiteral("cbValuta"));
    cbValuta->setMinimumWidth(144);
    cbValuta->setMaxVisibleItems(20);
    acceptAccessiblePicks(*cbValuta);
    Label4 = label(QStringLiteral("Период с:"), "Label4", edStartDate, Panel3);
    Label5 = label(QStringLiteral("по"), "Label5", edEndDate, Panel3);
    Label1 = label(QStringLiteral("По отношению к"), "Label1", cbValuta, Panel3);
    Button2 = new QPushButton(QStringLiteral("Получить курсы"), Panel3);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setMinimumWidth(102);
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, &TfmDiag::Button2Click);

    // The ready periods go under the period fields.
    auto* periodLayout = new QGridLayout(Panel3);
    periodLayout->setContentsMargins(8, 4, 8, 4);
    periodLayout->setVerticalSpacing(4);
    periodLayout->addWidget(Label4, 0, 0);
    periodLayout->addWidget(edStartDate, 0, 1);
    periodLayout->addWidget(Label5, 0, 2);
    periodLayout->addWidget(edEndDate, 0, 3);
    periodLayout->setColumnMinimumWidth(4, 8);
    periodLayout->addWidget(Label1, 0, 5);
    periodLayout->addWidget(cbValuta, 0, 6);
    periodLayout->setColumnStretch(6, 1);
    periodLayout->setColumnMinimumWidth(7, 8);
    periodLayout->addWidget(Button2, 0, 8);
    periodLayout->addLayout(presets, 1, 1, 1, 6);

    chRate = new RateChartView(Panel1);
    QSizePolicy chartPolicy = chRate->sizePolicy();
    chartPolicy.setRetainSizeWhenHidden(true);
    chRate->setSizePolicy(chartPolicy);
    chRate->hide();

    auto* chartLayout = new QVBoxLayout(Panel1);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(Panel3);
    chartLayout->addWidget(chRate, 1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    btPrint = bottomButton(QStringLiteral("Печать"), "btPrint", Panel2);
    btPrint->setEnabled(false);
    connect(btPrint, &QPushButton::clicked, this, &TfmDiag::btPrintClick);
    btSave = bottomButton(QStringLiteral("Сохранить"), "btSave", Panel2);
    btSave->setEnabled(false);
    connect(btSave, &QPushButton::clicked, this, &TfmDiag::btSaveClick);
    Button1 = bottomButton(QStringLiteral("ОК"), "Button1", Panel2);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttonLayout = new QHBoxLayout(Panel2);
    buttonLayout->setContentsMargins(7, 7, 7, 7);
    buttonLayout->addWidget(btPrint);
    buttonLayout->addWidget(btSave);
    buttonLayout->addStretch();
    buttonLayout->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1, 1);
    layout->addWidget(Panel2);
    // The main window waits behind this modal window: the history's download shows here.
    paProgress = new DownloadProgress(transfers, this);
    layout->addWidget(paProgress);
    // Closing the window ends the download it waits for.
    connect(this, &QDialog::finished, &transfers, &DownloadWait::cancel);

    setFixedSize(sizeHint().expandedTo(QSize(688, 453)));
}

QToolButton* TfmDiag::presetButton(PeriodPreset preset, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(PeriodPresets::caption(preset));
    button->setToolTip(PeriodPresets::hint(preset));
    button->setAccessibleDescription(PeriodPresets::hint(preset));
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QToolButton::clicked, this, [this, preset] { presetClick(preset); });
    return button;
}

// Fills the period fields with a period that ends today and draws it.
void TfmDiag::presetClick(PeriodPreset preset)
{
    const QDate today = Clock::today();
    edStartDate->setDate(PeriodPresets::start(preset, today));
    edEndDate->setDate(today);
    requestChart(preset == PeriodPreset::All);
}

// Filled once with the window, whether or not it ever becomes active, so that the user's choice
// stays when a message box or a dialog has been in front.
void TfmDiag::fillValutaList()
{
    for (int index = 0; index < valutaCount(); ++index) {
        if (index != ValutaIndex)
            cbValuta->addItem(valutaName(index), index);
    }
    cbValuta->setCurrentIndex(0);
}

QString TfmDiag::historyTopic(QDate first, QDate last) const
{
    QString years = QString::number(first.year());
    if (last.year() != first.year())
        years += QStringLiteral("–%1").arg(last.year());
    return QStringLiteral("История: %1, %2").arg(valutaName(ValutaIndex), years);
}

void TfmDiag::Button2Click()
{
    requestChart(false);
}

void TfmDiag::requestChart(bool startAtFirstQuotation)
{
    switch (RateHistory::checkPeriod(edStartDate->date(), edEndDate->date())) {
    case RateHistory::PeriodProblem::NoStartDate:
        QMessageBox::critical(this, MessageTitle, QString::fromUtf8(RateHistory::NoStartDateMessage));
        edStartDate->setFocus();
        return;
    case RateHistory::PeriodProblem::NoEndDate:
        QMessageBox::critical(this, MessageTitle, QString::fromUtf8(RateHistory::NoEndDateMessage));
        edEndDate->setFocus();
        return;
    case RateHistory::PeriodProblem::None:
        break;
    }
    const int reference = cbValuta->currentIndex() >= 0 ? cbValuta->currentData().toInt() : RoubleIndex;
    const QDate first = edStartDate->date();
    const QDate last = edEndDate->date();

    QList<ChartData::Point> points;
    LookupResult gathered = LookupResult::ok();
    {
        BusyCursor busy;
        btPrint->setEnabled(false);
        btSave->setEnabled(false);
        chRate->hide();
        chRate->clearData();
        CursList.Clear();
        const DownloadWait::Topic topic(m_transfers, historyTopic(first, last));
        gathered = m_history.gather(ValutaIndex, reference, first, last, CursList);
        points = ChartData::points(CursList, first, last);
    }
    CursList.Clear();
    // An error that ended the gathering is shown with its message; the chart stays hidden.
    if (!gathered.isOk()) {
        ErrorBox::show(gathered.message());
        return;
    }
    if (!isVisible())
        return; // closed while the history was fetched
    if (points.isEmpty()) {
        QMessageBox::warning(this, MessageTitle, QStringLiteral("Нет данных для построения диаграммы"));
        return;
    }
    // A currency quoted since later than the service's first day starts where its rates start.
    if (startAtFirstQuotation)
        edStartDate->setDate(points.constFirst().date);
    chRate->setData(points, ChartData::title(windowTitle(), cbValuta->currentText(), edStartDate->text(),
                                             edEndDate->text()));
    chRate->show();
    btPrint->setEnabled(true);
    btSave->setEnabled(true);
}

void TfmDiag::btPrintClick()
{
    // Landscape is proposed; the page setup may still choose otherwise.
    m_printer->setPageOrientation(QPageLayout::Landscape);
    QPageSetupDialog PrinterSetupDialog(m_printer.get(), this);
    PrinterSetupDialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    if (PrinterSetupDialog.exec() != QDialog::Accepted)
        return;
    // The user picks the printer, or a PDF file, here: the page setup alone leaves the default
    // printer, and there may be none.
    QPrintDialog PrintDialog(m_printer.get(), this);
    PrintDialog.setObjectName(QStringLiteral("PrintDialog"));
    PrintDialog.setOption(QAbstractPrintDialog::PrintPageRange, false); // the chart is one page
    if (PrintDialog.exec() != QDialog::Accepted)
        return;
    ErrorBox::guard([this] {
        BusyCursor busy;
        ChartPicture::print(*chRate, *m_printer);
    });
}

void TfmDiag::btSaveClick()
{
    PictureFormat format = PictureFormat::Bmp;
    bool toFile = false;
    {
        TfmDiagSave dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        format = dialog.format();
        toFile = dialog.toFile();
    }
    ErrorBox::guard([&] {
        if (toFile)
            saveToFile(format);
        else
            QApplication::clipboard()->setMimeData(ChartPicture::mimeData(*chRate, format));
    });
}

void TfmDiag::saveToFile(PictureFormat format)
{
    m_saveDialog.setFilter(PictureFormats::dialogFilter());
    m_saveDialog.setFilterIndex(int(format) + 1);
    if (!m_saveDialog.execute())
        return;
    // The file type left selected decides the format, whatever the radio group said.
    format = PictureFormat(m_saveDialog.filterIndex() - 1);
    const QString fileName = m_saveDialog.completedFileName(PictureFormats::extension(format), this);
    if (fileName.isEmpty())
        return;
    BusyCursor busy;
    ChartPicture::saveToFile(*chRate, format, fileName);
}
