#pragma once

#include "archive/ArchiveTable.h"
#include "catalogue/ValutaSlots.h"
#include "rates/NewRatesNotice.h"
#include "rates/RateAlerts.h"
#include "rates/RateLookup.h"
#include "rates/RatesRefresh.h"
#include "rates/ServiceClient.h"
#include "rates/ServiceCurrencyList.h"
#include "system/desktop/DesktopNotifier.h"
#include "ticker/RunnerLine.h"

#include <QPointer>
#include <QTime>
#include <QWidget>
#include <functional>
#include <memory>

class ArchivePage;
class ConverterPage;
class DateEdit;
class DownloadProgress;
class InfoPage;
class PageTabBar;
class PickMenu;
class QFileDialog;
class QLayout;
class QPushButton;
class QTabWidget;
class QTimer;
class RatesBoard;
class Registry;
class SaveDialog;
class StatusLine;
class TfmRunner;
class TrayController;

// The main window. It owns the program's state and wires the pages together; its creation runs
// the start-up work and its destruction the shut-down work (the silent run does both without it,
// see SilentRun).
class TfmMain : public QWidget
{
    Q_OBJECT

public:
    static const char* const Caption; // "Kovrida v 1.64"

    // `archiveFolder` holds the rates archive: the program file's folder.
    TfmMain(const QStringList& arguments, const QString& archiveFolder, QWidget* parent = nullptr);
    ~TfmMain() override;

    // Shows the window as the start-up left it: normal, maximised or minimised ("/m").
    void showAsStarted();

    // The ticker window while there is one.
    TfmRunner* runner() const;

    // The desktop entry's actions, which another start can ask for too.
    static const QString RefreshAction; // "refresh": today's rates on the board
    static const QString RunnerAction;  // "runner": the ticker switched on

    // Brings the window forward as another start or a click on a notification asks: back from
    // the notification area or the minimised state, on the desktop the user looks at, raised and
    // active. `token` is the desktop's activation token for it, or empty.
    void bringForward(const QString& token = QString());
    // Runs one of the actions above; an unknown name does nothing.
    void runAction(const QString& action, const QString& token = QString());
    // Brings the window forward with the board showing the rates of `date`.
    void showDay(QDate date, const QString& token = QString());

    // RatesRefresh's result; the board, the status line and the ticker show what it brought.
    LookupResult RefreshRates(bool online, bool display, QDate date);
    LookupResult ShowCurs(CatalogueIndex index, bool online, bool display, QDate date);
    void UpdateValutaCaption();
    void ExportArchive();
    // Recomposes the ticker line while the ticker is switched on, and makes the ticker window
    // when a watched currency has a rate or destroys it when none has.
    void BuildRunnerText();

private:
    void btOkClick();
    void pcChange();
    void btValutaClick();
    void MenuItemClick(CatalogueIndex index);
    void archiveClicked(CatalogueIndex index);
    void chartClicked(CatalogueIndex index, const QString& hint);
    void rowCloseClicked(CatalogueIndex index);
    // Opens the currency picker over the window.
    void pickCurrencies();
    void edDateAcceptDate(QDate date);
    void edDateChange();
    void tmUpdateTimer();
    void minimiseClicked();
    void exitClicked();
    // F5 and the tray's "Получить курсы": the board's rates of the date shown, on any page.
    void refreshShownDate();
    // The ticker switch `miRunner` has been toggled (its trigger() does it).
    void miRunnerClick();
    void miAutoUpdateClick();
    void miAutoRunClick();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Declared in the order they are made: each of them refers to the ones before it.
    ValutaSlots m_valuta;
    ServiceClient m_client;
    ArchiveTable m_archive;
    RateLookup m_lookup;
    ServiceCurrencyList m_currencyList; // the service's own list, kept beside the settings
    RatesRefresh m_refresh;
    RunnerLine m_runnerLine; // the ticker's RunnerText, RunnerChange and RunnerTrend

    TrayController* m_tray;       // TrayIcon, pmTray and the way to the notification area and back
    QPointer<TfmRunner> m_runner; // the ticker window while there is one
    QTabWidget* m_pages;
    QWidget* m_boardTab;
    QWidget* m_calculatorTab;
    QWidget* m_archiveTab;
    QWidget* m_infoTab;
    DateEdit* m_dateEdit;
    QPushButton* m_actionButton;
    QPushButton* m_currenciesButton;
    QPushButton* m_minimiseButton;
    QPushButton* m_exitButton;
    PickMenu* m_currencyMenu;
    QTimer* m_hourlyTimer;
    RatesBoard* m_board;
    ConverterPage* m_calculator;
    InfoPage* m_info;
    ArchivePage* m_archivePage = nullptr; // made when first needed, see archivePage()
    // A download under way, with its cancel.
    DownloadProgress* m_progress;
    // What the last refresh found out and the archive's state; the tray icon's tooltip too.
    StatusLine* m_statusLine;
    SaveDialog* m_saveDialog; // shared by the archive export and the chart pictures

    void buildLayout();
    // The archive page, made at the first call (shown, or asked for by the board): with its grid and
    // tool bar, whose pictures load Qt's picture plugins, it is the dearest page, and a start shows
    // the board.
    ArchivePage& archivePage();
    void FormCreate();
    void FormDestroy();
    void showPresentation(CatalogueIndex index, const RatePresentation& presentation);
    LookupResult Recalculate(QDate date);
    void showRefreshStatus();
    // Shows what the board's last refresh found, and keeps it to say again with a new time of
    // the next attempt when the hourly update is switched.
    void showRatesStatus(std::function<QString(QTime)> status);
    QTime nextAttempt() const; // of the hourly update; invalid while it is off
    void showArchiveStatus();
    // Keeps the pages' first height and below them the status line wrapped at the window's width.
    void fitStatusLine();
    // Tells the desktop of new rates the last refresh brought, while the switch is on.
    void notifyNewRates();
    // The tray icon's tooltip: the caption, the board's rates a line each, the status line.
    void updateTrayTip();
    // Runs `work` when no download is under way and no dialog holds the window.
    void whenFree(std::function<void()> work);
    // Fetches tomorrow's rates when the bank has set them and, when the board shows today (or
    // tomorrow), moves it on to them. Found when they came.
    LookupResult lookForTomorrow(bool boardShowsToday);
    void rateAlertsClicked();

    QStringList m_arguments;
    QString m_archiveFolder;
    std::unique_ptr<Registry> m_registry;
    PageTabBar* m_pageTabs = nullptr;
    QLayout* m_body = nullptr; // the pages and the button column
    bool m_startMaximized = false;
    std::function<QString(QTime)> m_ratesStatus;
    bool m_startMinimized = false;
    NewRatesNotice m_notice;
    RateAlerts m_alerts;
    DesktopNotifier m_notifier;
};
