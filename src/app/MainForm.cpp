#include "app/MainForm.h"

#include "app/ChartLibrary.h"
#include "app/CommandLineSwitch.h"
#include "app/InfoPage.h"
#include "app/KovridaApplication.h"
#include "app/ListedCatalogue.h"
#include "app/MainSettings.h"
#include "app/PickMenu.h"
#include "app/StatusLine.h"
#include "app/TrayController.h"
#include "archive/ArchivePage.h"
#include "board/BoardOrder.h"
#include "board/BoardRow.h"
#include "board/CurrencyPicker.h"
#include "board/RatesBoard.h"
#include "catalogue/ServiceListFile.h"
#include "converter/ConverterPage.h"
#include "formats/registry/Registry.h"
#include "rates/PasswordForm.h"
#include "rates/RateAlertsDialog.h"
#include "system/autostart/AutoStart.h"
#include "system/clock/Clock.h"
#include "system/desktop/WindowForward.h"
#include "system/net/CredentialStore.h"
#include "ticker/RunnerForm.h"
#include "widgets/AccessibleFactory.h"
#include "widgets/BusyCursor.h"
#include "widgets/CurrencyEdit.h"
#include "widgets/DateEdit.h"
#include "widgets/DownloadProgress.h"
#include "widgets/ErrorBox.h"
#include "widgets/InputGate.h"
#include "widgets/PageTabBar.h"
#include "widgets/SaveDialog.h"
#include "widgets/WindowAccessible.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

const char* const TfmMain::Caption = "Kovrida v 1.64";
const QString TfmMain::RefreshAction = QStringLiteral("refresh");
const QString TfmMain::RunnerAction = QStringLiteral("runner");

namespace {

constexpr int MinimumWidth = 425;
constexpr int MinimumHeight = 293;
constexpr int HourMs = 3600000;
// How long the start-up waits for an archive that another program is writing: a window should not
// keep its user waiting long.
constexpr std::chrono::seconds ArchiveWait{3};

// Each with its mnemonic: Alt and the underlined letter press the button.
const char* const ActionCaptions[] = {"&Получить курсы", "&Пересчитать", "&Сохранить", "&Посетить сайт"};

QPushButton* columnButton(const char* text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumWidth(102);
    button->setAutoDefault(false);
    return button;
}

QColor presentationColour(RatePresentation::Colour colour, const QPalette& palette)
{
    switch (colour) {
    case RatePresentation::Colour::Rise:
        return QColor(0, 128, 0);
    case RatePresentation::Colour::Fall:
        return QColor(255, 0, 0);
    case RatePresentation::Colour::Stale:
        return QColor(128, 128, 128);
    case RatePresentation::Colour::WindowText:
        break;
    }
    return palette.color(QPalette::WindowText);
}

// An error that ended a refresh or a conversion goes to the error box.
void showFailure(const LookupResult& result)
{
    if (!result.isOk())
        ErrorBox::show(result.message());
}

// What the progress indicator says while the rates of a date are fetched.
QString ratesTopic(QDate date)
{
    return QStringLiteral("Курсы на %1").arg(date.toString(QStringLiteral("dd.MM.yyyy")));
}

} // namespace

TfmMain::TfmMain(const QStringList& arguments, const QString& archiveFolder, QWidget* parent)
    : QWidget(parent), m_valuta(slotsOfListedCatalogue()),
      m_client(
          [this](ServiceClient::Credentials& credentials) { return TfmPassword::ask(credentials, this); },
          [] { return std::make_shared<BusyCursor>(); }),
      m_lookup(m_archive, m_client), m_currencyList(m_client),
      m_refresh(m_lookup, m_valuta,
                [this](CatalogueIndex index, const RatePresentation& presentation) {
                    showPresentation(index, presentation);
                }),
      m_runnerLine(m_lookup.archiveRates(), m_valuta), m_arguments(arguments), m_archiveFolder(archiveFolder),
      m_notice(m_lookup.archiveRates(), m_valuta), m_alerts(m_lookup.archiveRates()),
      m_notifier(QStringLiteral("Kovrida"), QStringLiteral("kovrida"), QStringLiteral("kovrida"))
{
    // The proxy credentials the user chose to keep live in the desktop's keyring.
    m_client.setCredentialStore(std::make_unique<CredentialStore>(QStringLiteral("Kovrida")));
    buildLayout();
    FormCreate();
}

TfmMain::~TfmMain()
{
    FormDestroy();
}

void TfmMain::buildLayout()
{
    AccessibleFactory::install<TfmMain, WindowAccessible>();
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QString::fromUtf8(Caption));
    // Minimised, Qt would name the window by its empty icon text.
    setAccessibleName(windowTitle());

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pc"));

    m_boardTab = new QWidget;
    m_boardTab->setObjectName(QStringLiteral("tsCurs"));
    m_board = new RatesBoard(m_valuta, m_boardTab);
    auto* cursLayout = new QVBoxLayout(m_boardTab);
    cursLayout->setContentsMargins(0, 0, 0, 0);
    cursLayout->addWidget(m_board);

    m_calculator = new ConverterPage(m_lookup, nullptr);
    m_calculatorTab = m_calculator;
    m_calculatorTab->setObjectName(QStringLiteral("tsCalc"));

    m_saveDialog = new SaveDialog(this);
    // The archive page is made when it is first needed (archivePage()), inside its tab's page.
    m_archiveTab = new QWidget;
    m_archiveTab->setObjectName(QStringLiteral("tsArchive"));
    (new QVBoxLayout(m_archiveTab))->setContentsMargins(0, 0, 0, 0);

    m_info = new InfoPage(QString::fromUtf8(Caption), nullptr);
    m_infoTab = m_info;
    m_infoTab->setObjectName(QStringLiteral("tsInfo"));

    m_pages->addTab(m_boardTab, QStringLiteral("&Валюты"));
    m_pages->addTab(m_calculatorTab, QStringLiteral("&Калькулятор"));
    m_pages->addTab(m_archiveTab, QStringLiteral("&Архив"));
    m_pages->addTab(m_infoTab, QStringLiteral("&Инфо"));

    // Tabs that do not fit the width wrap into further rows, so that every caption stays whole.
    m_pageTabs = new PageTabBar(m_pages, this);
    m_pageTabs->setObjectName(QStringLiteral("pcTabs"));
    m_pageTabs->setAccessibleName(QStringLiteral("Страницы"));
    // The window opens with the page tabs in focus, the first stop of its keyboard order.
    m_pageTabs->setFocus();

    auto* paOne = new QWidget(this);
    paOne->setObjectName(QStringLiteral("paOne"));
    // As wide as its widest caption needs, never below the 106 pixels of the design.
    paOne->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_dateEdit = new DateEdit(paOne);
    m_dateEdit->setObjectName(QStringLiteral("edDate"));
    m_dateEdit->setAccessibleName(QStringLiteral("Дата курсов"));
    m_dateEdit->setMinimumWidth(102);
    m_actionButton = columnButton(ActionCaptions[0], "btOk", paOne);
    m_actionButton->setDefault(true);
    m_currenciesButton = columnButton("&Настройка", "btValuta", paOne);
    m_minimiseButton = columnButton("Св&ернуть", "Button1", paOne);
    m_exitButton = columnButton("Вы&ход", "Button2", paOne);
    auto* column = new QVBoxLayout(paOne);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(1);
    for (QWidget* control : std::initializer_list<QWidget*>{m_dateEdit, m_actionButton, m_currenciesButton,
                                                            m_minimiseButton, m_exitButton})
        column->addWidget(control);
    column->addStretch();
    setTabOrder(m_dateEdit, m_actionButton);
    setTabOrder(m_actionButton, m_currenciesButton);
    setTabOrder(m_currenciesButton, m_minimiseButton);
    setTabOrder(m_minimiseButton, m_exitButton);

    // A download's progress shows along the bottom, under the pages and the button column.
    m_progress = new DownloadProgress(m_client.transfers(), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QHBoxLayout;
    m_body = body;
    body->setSpacing(0);
    auto* pages = new QVBoxLayout;
    pages->setSpacing(0);
    pages->addWidget(m_pageTabs);
    pages->addWidget(m_pages, 1);
    body->addLayout(pages, 1);
    body->addWidget(paOne);
    layout->addLayout(body, 1);
    layout->addWidget(m_progress);
    m_statusLine = new StatusLine(this);
    layout->addWidget(m_statusLine);
    // The first size keeps the pages as they were and adds the status line below them.
    setMinimumSize(MinimumWidth, MinimumHeight);
    fitStatusLine();
    connect(m_statusLine, &StatusLine::changed, this, &TfmMain::fitStatusLine);

    m_currencyMenu = new PickMenu(this);
    m_hourlyTimer = new QTimer(this);
    m_hourlyTimer->setObjectName(QStringLiteral("tmUpdate"));
    m_hourlyTimer->setInterval(HourMs);
    m_tray = new TrayController(this, m_currencyMenu->runnerItem());
    // While a download is waited for, input reaches only its indicators and the tray menu, whose
    // "Выход" ends the download under way and the program.
    auto* inputGate = new InputGate(m_client.transfers(), this);
    inputGate->allowInput(m_tray->menu());

    // One file dialog for every save, so that it offers the last file name chosen.

    connect(m_pages, &QTabWidget::currentChanged, this, &TfmMain::pcChange);
    connect(m_actionButton, &QPushButton::clicked, this, &TfmMain::btOkClick);
    connect(m_currenciesButton, &QPushButton::clicked, this, &TfmMain::btValutaClick);
    connect(m_minimiseButton, &QPushButton::clicked, this, &TfmMain::minimiseClicked);
    connect(m_exitButton, &QPushButton::clicked, this, &TfmMain::exitClicked);
    connect(m_currencyMenu, &PickMenu::valutaToggled, this, &TfmMain::MenuItemClick);
    connect(m_board, &RatesBoard::archiveClicked, this, &TfmMain::archiveClicked);
    connect(m_board, &RatesBoard::chartClicked, this, &TfmMain::chartClicked);
    connect(m_board, &RatesBoard::closeClicked, this, &TfmMain::rowCloseClicked);
    connect(m_board, &RatesBoard::pickerRequested, this, &TfmMain::pickCurrencies);
    connect(m_dateEdit, &DateEdit::acceptDate, this, &TfmMain::edDateAcceptDate);
    connect(m_calculator, &ConverterPage::actionRequested, this, &TfmMain::btOkClick);
    connect(m_hourlyTimer, &QTimer::timeout, this, &TfmMain::tmUpdateTimer);
    connect(m_dateEdit, &QLineEdit::textChanged, this, &TfmMain::edDateChange);
    connect(m_currencyMenu->runnerItem(), &QAction::triggered, this, &TfmMain::miRunnerClick);
    connect(m_currencyMenu->autoUpdateItem(), &QAction::triggered, this, &TfmMain::miAutoUpdateClick);
    connect(m_currencyMenu->autoRunItem(), &QAction::triggered, this, &TfmMain::miAutoRunClick);
    connect(m_currencyMenu->alertsItem(), &QAction::triggered, this, &TfmMain::rateAlertsClicked);
    connect(m_tray->exitItem(), &QAction::triggered, this, &TfmMain::exitClicked);
    connect(m_tray->refreshItem(), &QAction::triggered, this, &TfmMain::refreshShownDate);
    connect(&m_notifier, &DesktopNotifier::clicked, this, [this](const QString& key, const QString& token) {
        showDay(QDate::fromString(key, Qt::ISODate), token);
    });

    // The window's keys answer on every page.
    auto* refreshKey = new QAction(this);
    refreshKey->setObjectName(QStringLiteral("acRefresh"));
    refreshKey->setShortcut(QKeySequence(Qt::Key_F5));
    connect(refreshKey, &QAction::triggered, this, &TfmMain::refreshShownDate);
    auto* quitKey = new QAction(this);
    quitKey->setObjectName(QStringLiteral("acQuit"));
    quitKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitKey, &QAction::triggered, this, &TfmMain::exitClicked);
    addActions({refreshKey, quitKey});
}

void TfmMain::FormCreate()
{
    updateTrayTip();
    connect(m_statusLine, &StatusLine::changed, this, &TfmMain::updateTrayTip);
    m_board->hideRow(CatalogueIndex(1));
    m_archive.open(m_archiveFolder, ArchiveWait);
    showArchiveStatus();
    if (!m_archive.conversionError().isEmpty())
        KovridaApplication::showError(m_archive.conversionError());

    m_registry = std::make_unique<Registry>();
    m_dateEdit->setDate(Clock::today());
    const std::optional<QString> autoStartCommand = AutoStart().read();
    m_currencyMenu->autoRunItem()->setChecked(
        autoStartCommand &&
        AutoStart::startsWithProgram(*autoStartCommand, QCoreApplication::applicationFilePath()));

    MainSettings settings;
    settings.load(*m_registry, m_valuta);
    m_currencyMenu->runnerItem()->setChecked(settings.viewRunner);
    m_currencyMenu->autoUpdateItem()->setChecked(settings.autoUpdate);
    m_currencyMenu->notifyItem()->setChecked(settings.notify);
    m_currencyMenu->tomorrowItem()->setChecked(settings.showTomorrow);
    m_notice.setLastDate(settings.notifiedDate);
    m_alerts.setText(settings.rateAlerts);
    resize(qMax(settings.width, minimumWidth()), qMax(settings.height, minimumHeight()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The state is kept even while the window is hidden (in the notification area from the start),
    // so that it is saved as it was read.
    if (settings.maximize)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_calculator->setMarkup(settings.delta);
    m_calculator->setSummaDecimals(settings.summaDecimals);

    m_currencyList.load(ServiceListFile::defaultFileName());
    // The first round of a day that asks the service for a single currency renews its list
    // first; a round that the archive and the day's daily document serve asks nothing more.
    m_lookup.setBeforeFirstRequest([this] { return m_currencyList.refreshIfStale(Clock::today()); });
    m_valuta.repairOrder();
    for (const CatalogueIndex index : BoardOrder::visibleInOrder(m_valuta)) {
        m_currencyMenu->valutaItem(index)->setChecked(true);
        m_board->AddValutaRow(index);
    }
    UpdateValutaCaption();

    m_calculator->setValutas(CatalogueIndex(settings.fromValuta), CatalogueIndex(settings.intoValuta));

    m_tray->watchWindow();
    const bool online = FindCmdLineSwitch(m_arguments, QStringLiteral("g"));
    const LookupResult refreshed = RefreshRates(online, true, Clock::today());
    if (!refreshed.isOk()) {
        KovridaApplication::showError(refreshed.message());
        return;
    }
    if (m_currencyMenu->autoUpdateItem()->isChecked()) {
        m_hourlyTimer->start();
        showRefreshStatus(); // with the time of the next attempt
    }
    m_startMinimized = FindCmdLineSwitch(m_arguments, QStringLiteral("m"));
}

void TfmMain::FormDestroy()
{
    MainSettings settings;
    settings.viewRunner = m_currencyMenu->runnerItem()->isChecked();
    settings.autoUpdate = m_currencyMenu->autoUpdateItem()->isChecked();
    settings.width = width();
    settings.height = height();
    settings.maximize = isMaximized();
    settings.delta = m_calculator->markup();
    settings.fromValuta = m_calculator->fromValuta().row();
    settings.intoValuta = m_calculator->intoValuta().row();
    settings.summaDecimals = m_calculator->summaDecimals();
    settings.notify = m_currencyMenu->notifyItem()->isChecked();
    settings.showTomorrow = m_currencyMenu->tomorrowItem()->isChecked();
    settings.notifiedDate = m_notice.lastDate();
    settings.rateAlerts = m_alerts.toText();
    settings.save(*m_registry, m_valuta);
    delete m_runner; // saves its own settings while the registry is still there
    m_registry.reset();
}

TfmRunner* TfmMain::runner() const
{
    return m_runner;
}

void TfmMain::showAsStarted()
{
    if (m_startMinimized)
        m_tray->minimize();
    else
        show();
}

LookupResult TfmMain::RefreshRates(bool online, bool display, QDate date)
{
    const DownloadWait::Topic topic(m_client.transfers(), ratesTopic(date));
    const LookupResult refreshed = m_refresh.RefreshRates(online, display, date);
    if (!refreshed.isOk()) {
        // The caller's error box says what ended the refresh. When it went on from the archive,
        // the line and the ticker show what the archive holds; when the archive itself could not
        // be read, the line says so and the ticker, which reads it too, is left as it is.
        const bool fromArchive = !m_refresh.lastRefresh().error.isEmpty();
        if (display || !fromArchive)
            showRefreshStatus();
        if (fromArchive)
            BuildRunnerText();
        return refreshed;
    }
    notifyNewRates();
    // The hourly update refreshes the board's status only while the board shows its date.
    if (display)
        showRefreshStatus();
    BuildRunnerText();
    // With today's rates in, the hourly update has done its job, unless the user also waits for
    // tomorrow's: then it goes on asking until they come (or the day ends and a new today begins).
    if (!refreshed.found())
        return refreshed;
    if (!m_currencyMenu->tomorrowItem()->isChecked()) {
        m_hourlyTimer->stop();
        return refreshed;
    }
    const LookupResult tomorrow = lookForTomorrow(display);
    if (tomorrow.found())
        m_hourlyTimer->stop();
    return tomorrow.isOk() ? refreshed : tomorrow;
}

LookupResult TfmMain::lookForTomorrow(bool boardShowsToday)
{
    const QDate tomorrow = Clock::today().addDays(1);
    const bool show = boardShowsToday || m_dateEdit->date() == tomorrow;
    // Before the bank sets them, the service answers with today's, and the board stays as it is.
    const LookupResult quoted = m_refresh.isQuotedOn(tomorrow);
    if (!quoted.found())
        return quoted;
    if (show)
        m_dateEdit->setDate(tomorrow);
    // From the archive now, each with its change against today's, and told as news.
    const LookupResult refreshed = RefreshRates(true, show, tomorrow);
    return refreshed.isOk() ? LookupResult::ok() : refreshed;
}

QTime TfmMain::nextAttempt() const
{
    return m_hourlyTimer->isActive() ? QTime::currentTime().addMSecs(m_hourlyTimer->remainingTime())
                                     : QTime();
}

void TfmMain::showRefreshStatus()
{
    showRatesStatus(
        [summary = m_refresh.lastRefresh()](QTime next) { return refreshStatusText(summary, next); });
}

void TfmMain::showRatesStatus(std::function<QString(QTime)> status)
{
    m_ratesStatus = std::move(status);
    m_statusLine->setRatesText(m_ratesStatus(nextAttempt()));
}

void TfmMain::notifyNewRates()
{
    // The rate rules are a switch of their own: a user who set one wants to hear of it.
    for (const RateAlerts::Message& message : m_alerts.take(m_refresh.lastRefresh(), Clock::today()))
        m_notifier.notify(message.summary, message.body);
    if (!m_currencyMenu->notifyItem()->isChecked())
        return;
    if (const std::optional<NewRatesNotice::Message> message =
            m_notice.take(m_refresh.lastRefresh(), Clock::today()))
        // A click on it shows the board on the date told.
        m_notifier.notify(message->summary, message->body, m_notice.lastDate().toString(Qt::ISODate));
}

void TfmMain::fitStatusLine()
{
    // The pages keep their first size, or the size their captions and values need in the font in
    // use, and the status line adds the lines its text needs at the window's width. A window at
    // its least height follows the line as it grows and shrinks.
    const int leastWidth = qMax(MinimumWidth, m_body->minimumSize().width());
    const int shownWidth = qMax(width(), leastWidth);
    // The page tabs wrap into rows: the pages' height depends on the width.
    const int pagesHeight = m_body->hasHeightForWidth() ? m_body->minimumHeightForWidth(shownWidth)
                                                        : m_body->minimumSize().height();
    const int previous = minimumHeight();
    const int least = qMax(MinimumHeight, pagesHeight) + m_statusLine->heightAt(shownWidth);
    if (leastWidth != minimumWidth())
        setMinimumWidth(leastWidth); // widens a window that is narrower
    if (least == previous)
        return;
    const bool atLeast = height() == previous;
    setMinimumHeight(least); // grows a window that is shorter
    if (atLeast && least < previous && !isMaximized())
        resize(width(), least);
}

void TfmMain::showArchiveStatus()
{
    QString problem;
    if (!m_archive.isOpen())
        problem = m_archive.errorString();
    else if (!m_archive.conversionError().isEmpty())
        problem = m_archive.conversionError();
    else
        problem = m_archive.indexWarning();
    m_statusLine->setArchiveText(problem.isEmpty() ? QString() : QStringLiteral("Архив: ") + problem);
}

LookupResult TfmMain::ShowCurs(CatalogueIndex index, bool online, bool display, QDate date)
{
    const DownloadWait::Topic topic(m_client.transfers(), ratesTopic(date));
    return m_refresh.ShowCurs(index, online, display, date);
}

void TfmMain::showPresentation(CatalogueIndex index, const RatePresentation& presentation)
{
    QString hint = presentation.hint;
    hint.replace(u'\r', u'\n');
    m_board->showPresentation(index, presentation.value, presentation.displayFormat,
                              presentationColour(presentation.colour, QWidget::palette()), hint);
    updateTrayTip();
}

void TfmMain::updateTrayTip()
{
    QStringList lines{windowTitle()};
    for (const CatalogueIndex index : BoardOrder::visibleInOrder(m_valuta)) {
        // The rate as the board shows it; a rate not obtained is the status line's to explain.
        const BoardRow* row = m_board->row(index);
        const QString rate = row ? row->rateText() : QString();
        if (!rate.isEmpty() && rate != RatePresentation::NotObtainedFormat)
            lines.append(valutaName(index) + u' ' + rate);
    }
    if (!m_statusLine->text().isEmpty())
        lines.append(m_statusLine->text());
    m_tray->setToolTip(lines.join(u'\n'));
}

void TfmMain::UpdateValutaCaption()
{
    m_pages->setTabText(
        m_pages->indexOf(m_boardTab),
        QStringLiteral("&Валюты (%1 из %2)").arg(m_valuta.visibleCount()).arg(m_valuta.count() - 1));
    m_pageTabs->refresh();
}

ArchivePage& TfmMain::archivePage()
{
    if (m_archivePage)
        return *m_archivePage;
    m_archivePage = new ArchivePage(
        m_archive, m_valuta, *m_saveDialog, [this] { return m_dateEdit->date(); }, m_archiveTab);
    m_archiveTab->layout()->addWidget(m_archivePage);
    // At once, as the tab's page may be on screen already.
    m_archivePage->show();
    // The archive commands answer their shortcuts on every page from now on; before, there was no
    // list for them to act on.
    addActions(m_archivePage->shortcutActions());
    connect(&m_lookup, &RateLookup::rateStored, m_archivePage, &ArchivePage::rateStored);
    connect(m_archivePage, &ArchivePage::watchedRatesChanged, this, &TfmMain::BuildRunnerText);
    return *m_archivePage;
}

void TfmMain::pcChange()
{
    m_actionButton->setText(QString::fromUtf8(ActionCaptions[m_pages->currentIndex()]));
    if (m_pages->currentWidget() == m_archiveTab && !archivePage().isListOpen())
        m_archivePage->cbValutaClick();
}

void TfmMain::btOkClick()
{
    if (m_pages->currentWidget() == m_infoTab) {
        m_info->openWebPage();
        return;
    }
    if (m_pages->currentWidget() == m_archiveTab) {
        ExportArchive();
        return;
    }
    const QDate date = m_dateEdit->date();
    if (!date.isValid()) {
        QMessageBox::critical(this, QString::fromUtf8(Caption), QStringLiteral("Не введена дата"));
        m_dateEdit->setFocus();
        return;
    }
    showFailure(m_pages->currentWidget() == m_boardTab ? RefreshRates(true, true, date) : Recalculate(date));
}

LookupResult TfmMain::Recalculate(QDate date)
{
    const DownloadWait::Topic topic(m_client.transfers(), ratesTopic(date));
    return m_calculator->Recalculate(date);
}

void TfmMain::btValutaClick()
{
    m_currencyMenu->popup(m_currenciesButton->mapToGlobal(QPoint(0, m_currenciesButton->height())));
}

void TfmMain::MenuItemClick(CatalogueIndex index)
{
    const bool visible = m_currencyMenu->valutaItem(index)->isChecked();
    m_valuta[index].Visible = visible;
    if (visible) {
        m_board->AddValutaRow(index);
        showFailure(ShowCurs(index, true, true, m_dateEdit->date()));
    } else {
        m_board->hideRow(index);
    }
    UpdateValutaCaption();
    BuildRunnerText();
}

void TfmMain::BuildRunnerText()
{
    if (!m_currencyMenu->runnerItem()->isChecked())
        return;
    // The line reads the archive alone; an archive that cannot be read gives it no rate.
    if (!m_runnerLine.BuildRunnerText())
        delete m_runner;
    else if (!m_runner) {
        m_runner = new TfmRunner(m_runnerLine, *m_registry, QString::fromLatin1(MainSettings::Key),
                                 m_currencyMenu->runnerItem());
        m_currencyMenu->offerRunnerMenu(m_runner->menu());
    }
}

void TfmMain::miRunnerClick()
{
    if (m_currencyMenu->runnerItem()->isChecked())
        BuildRunnerText();
    else
        delete m_runner;
}

void TfmMain::archiveClicked(CatalogueIndex index)
{
    archivePage().valutaBox()->setCurrentIndex(index.row() - 1);
    m_archivePage->cbValutaClick();
    m_pages->setCurrentWidget(m_archiveTab);
    pcChange();
}

void TfmMain::chartClicked(CatalogueIndex index, const QString& hint)
{
    const ChartWindowEntry chartWindow = ChartLibrary::entry();
    if (!chartWindow) {
        ErrorBox::show(ChartLibrary::errorString());
        return;
    }
    chartWindow(index, hint, m_lookup, m_client, *m_saveDialog);
}

void TfmMain::rowCloseClicked(CatalogueIndex index)
{
    m_currencyMenu->valutaItem(index)->trigger();
}

void TfmMain::pickCurrencies()
{
    CurrencyPicker picker(m_valuta, this);
    // A box of the picker does what the currency's item of the pick menu does.
    connect(&picker, &CurrencyPicker::valutaToggled, this,
            [this](CatalogueIndex index) { m_currencyMenu->valutaItem(index)->trigger(); });
    picker.exec();
}

void TfmMain::edDateAcceptDate(QDate date)
{
    if (!date.isValid())
        return;
    if (m_pages->currentWidget() == m_boardTab)
        showFailure(RefreshRates(true, true, date));
    else if (m_pages->currentWidget() == m_calculatorTab)
        showFailure(Recalculate(date));
}

void TfmMain::edDateChange()
{
    if (m_pages->currentWidget() == m_archiveTab)
        archivePage().locateDate(m_dateEdit->date());
}

void TfmMain::ExportArchive()
{
    archivePage().ExportArchive();
}

void TfmMain::tmUpdateTimer()
{
    // An hour that strikes during another download waits for it to end.
    m_client.transfers().whenIdle(this, [this] {
        const QDate today = Clock::today();
        showFailure(RefreshRates(true, m_dateEdit->date() == today, today));
    });
}

void TfmMain::minimiseClicked()
{
    m_tray->minimize();
}

void TfmMain::exitClicked()
{
    close();
}

void TfmMain::refreshShownDate()
{
    const QDate date = m_dateEdit->date();
    if (!date.isValid()) {
        QMessageBox::critical(this, QString::fromUtf8(Caption), QStringLiteral("Не введена дата"));
        m_dateEdit->setFocus();
        return;
    }
    whenFree([this, date] { showFailure(RefreshRates(true, true, date)); });
}

void TfmMain::whenFree(std::function<void()> work)
{
    // After a download under way; while a dialog of the program is open it has the user's
    // attention, and what was asked from outside is dropped.
    m_client.transfers().whenIdle(this, [work = std::move(work)] {
        if (!QApplication::activeModalWidget())
            work();
    });
}

void TfmMain::bringForward(const QString& token)
{
    WindowForward::prepare(windowHandle(), token);
    // An open dialog comes forward with its window.
    m_tray->AppRestore();
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void TfmMain::runAction(const QString& action, const QString& token)
{
    if (action == RefreshAction) {
        bringForward(token);
        whenFree([this] {
            m_pages->setCurrentWidget(m_boardTab);
            m_dateEdit->setDate(Clock::today());
            showFailure(RefreshRates(true, true, Clock::today()));
        });
    } else if (action == RunnerAction) {
        if (!m_currencyMenu->runnerItem()->isChecked())
            m_currencyMenu->runnerItem()->trigger();
    }
}

void TfmMain::showDay(QDate date, const QString& token)
{
    bringForward(token);
    if (!date.isValid())
        return;
    whenFree([this, date] {
        m_pages->setCurrentWidget(m_boardTab);
        m_dateEdit->setDate(date);
        showFailure(RefreshRates(true, true, date));
    });
}

void TfmMain::miAutoUpdateClick()
{
    // Switching on starts a new hour.
    if (m_currencyMenu->autoUpdateItem()->isChecked())
        m_hourlyTimer->start();
    else
        m_hourlyTimer->stop();
    // The status line says when the next attempt is due, or no longer.
    if (m_ratesStatus)
        m_statusLine->setRatesText(m_ratesStatus(nextAttempt()));
}

void TfmMain::miAutoRunClick()
{
    // A failure is not reported: the check mark keeps its new state, and the next start derives
    // it from the entry again.
    const AutoStart entry;
    if (m_currencyMenu->autoRunItem()->isChecked())
        entry.write(QCoreApplication::applicationFilePath());
    else
        entry.remove();
}

void TfmMain::rateAlertsClicked()
{
    const QList<CatalogueIndex> watched = BoardOrder::visibleInOrder(m_valuta);
    QList<RateAlert> rules = m_alerts.rules();
    if (RateAlertsDialog::edit(rules, watched, this))
        m_alerts.setRules(rules);
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_minimiseButton->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the button that has the focus, as Space does; anywhere else it presses
        // the default button. Buttons leave Enter to their window, so it arrives here.
        QWidget* focused = focusWidget();
        if (qobject_cast<QPushButton*>(focused) || qobject_cast<QToolButton*>(focused))
            static_cast<QAbstractButton*>(focused)->click();
        else
            m_actionButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfmMain::event(QEvent* event)
{
    // A longer caption or value, or another font, changes the least size of the pages: the
    // window takes it before its layout places them.
    if (event->type() == QEvent::LayoutRequest)
        fitStatusLine();
    return QWidget::event(event);
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        fitStatusLine();
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // The window may sit hidden in the notification area, so the program does not end with its
    // last visible window (see TrayController::watchWindow) but when this window closes. A
    // download under way ends as a failed one; the settings are saved when the window goes.
    m_client.transfers().cancel();
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}
