#pragma once

#include "chart/CursList.h"
#include "chart/PeriodPreset.h"
#include "chart/PictureFormat.h"
#include "chart/RateHistory.h"

#include <QDialog>
#include <memory>

class DateEdit;
class DownloadProgress;
class DownloadWait;
class QComboBox;
class SaveDialog;
class QLabel;
class QPrinter;
class QPushButton;
class QToolButton;
class RateChartView;

// The chart window: the rate of one currency (`m_valutaIndex`) over a period of days, expressed in
// a reference currency, with printing and saving as a picture. The main window makes it for the
// currency of a board row, sets the caption and shows it modally.
class TfmDiag : public QDialog
{
    Q_OBJECT

public:
    // `valutaIndex` is the charted currency. `saveDialog` is the main window's file dialog,
    // shared with the archive export so that it keeps the last file name chosen in either.
    TfmDiag(CatalogueIndex valutaIndex, RateLookup& lookup, ServiceClient& client, SaveDialog& saveDialog,
            QWidget* parent = nullptr);
    ~TfmDiag() override;

    // The printer the chart goes to, kept for the life of the window.
    QPrinter& printer() { return *m_printer; }

private:
    void getRatesClicked();
    void printClicked();
    void saveClicked();
    void buildLayout(DownloadWait& transfers);
    QToolButton* presetButton(PeriodPreset preset, const char* name, QWidget* parent);
    void presetClick(PeriodPreset preset);
    // The period's checks, the gathering and the chart; `startAtFirstQuotation` moves the start
    // field to the first day charted.
    void requestChart(bool startAtFirstQuotation);
    void fillValutaList();
    void saveToFile(PictureFormat format);
    // What the progress indicator says while the history is fetched.
    QString historyTopic(QDate first, QDate last) const;

    const CatalogueIndex m_valutaIndex;
    TCursList m_cursList;
    QWidget* m_chartPanel;
    QWidget* m_periodPanel;
    QLabel* m_startLabel;
    DateEdit* m_startDateEdit;
    QLabel* m_endLabel;
    DateEdit* m_endDateEdit;
    QLabel* m_referenceLabel;
    QComboBox* m_referenceCombo;
    QPushButton* m_getRatesButton;
    RateChartView* m_chart;
    QWidget* m_buttonPanel;
    QPushButton* m_printButton;
    QPushButton* m_saveButton;
    QPushButton* m_okButton;
    DownloadProgress* m_progress; // the history's download under way, with its cancel
    RateHistory m_history;
    DownloadWait& m_transfers;
    SaveDialog& m_saveDialog;
    std::unique_ptr<QPrinter> m_printer;
};
