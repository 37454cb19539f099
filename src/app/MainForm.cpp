#include "app/MainForm.h"

#include "app/CommandLineSwitch.h"
#include "app/InfoPage.h"
#include "app/KovridaApplication.h"
#include "app/MainSettings.h"
#include "app/PickMenu.h"
#include "rates/RateAlertsDialog.h"
#include "app/StatusLine.h"
#include "app/TrayController.h"
#include "archive/ArchivePage.h"
#include "board/BoardRow.h"
#include "board/CurrencyPicker.h"
#include "board/RatesBoard.h"
#include "catalogue/ServiceListFile.h"
#include "chart/DiagForm.h"
#include "converter/ConverterPage.h"
#include "formats/registry/Registry.h"
#include "rates/PasswordForm.h"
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
// How long the start-up waits for an archive that another program is writing: a silent run from
// cron outwaits another copy's fetch; a window should not keep its user waiting long.
constexpr std::chrono::seconds SilentArchiveWait{30};
constexpr std::chrono::seconds WindowArchiveWait{3};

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

// The currency slots of this run. Before them, the catalogue takes the rows that the kept copy of
// the service's list adds: the board, the menus, the ticker and the settings are all sized by it.
// A list fetched during the run serves the lookups at once, and adds its rows at the next start.
ValutaSlots slotsOfListedCatalogue()
{
    ServiceListFile::applyAtStart(ServiceListFile::defaultFileName());
    return ValutaSlots();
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
    : QWidget(parent), Valuta(slotsOfListedCatalogue()),
      client(
          [this](ServiceClient::Credentials& credentials) {
              return !KovridaApplication::isSilent() && TfmPassword::ask(credentials, this);
          },
          [] { return std::make_shared<BusyCursor>(); }),
      lookup(taValuta, client), currencyList(client),
      refresh(
          lookup, Valuta,
          [this](int index, const RatePresentation& presentation) { showPresentation(index, presentation); }),
      runnerLine(lookup.archiveRates(), Valuta), m_arguments(arguments), m_archiveFolder(archiveFolder),
      m_notice(lookup.archiveRates(), Valuta), m_alerts(lookup.archiveRates()),
      m_notifier(QStringLiteral("Kovrida"), QStringLiteral("kovrida"), QStringLiteral("kovrida"))
{
    // The proxy credentials the user chose to keep live in the desktop's keyring.
    client.setCredentialStore(std::make_unique<CredentialStore>(QStringLiteral("Kovrida")));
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

    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));

    tsCurs = new QWidget;
    tsCurs->setObjectName(QStringLiteral("tsCurs"));
    board = new RatesBoard(Valuta, tsCurs);
    auto* cursLayout = new QVBoxLayout(tsCurs);
    cursLayout->setContentsMargins(0, 0, 0, 0);
    cursLayout->addWidget(board);

    calculator = new ConverterPage(lookup, nullptr);
    tsCalc = calculator;
    tsCalc->setObjectName(QStringLiteral("tsCalc"));

    SaveDialog1 = new SaveDialog(this);
    archivePage = new ArchivePage(taValuta, Valuta, *SaveDialog1, [this] { return edDate->date(); });
    tsArchive = archivePage;
    cbValuta = archivePage->valutaBox();
    // The archive commands answer their shortcuts on every page.
    addActions(archivePage->shortcutActions());

    info = new InfoPage(QString::fromUtf8(Caption), nullptr);
    tsInfo = info;
    tsInfo->setObjectName(QStringLiteral("tsInfo"));

    pc->addTab(tsCurs, QStringLiteral("&Валюты"));
    pc->addTab(tsCalc, QStringLiteral("&Калькулятор"));
    pc->addTab(tsArchive, QStringLiteral("&Архив"));
    pc->addTab(tsInfo, QStringLiteral("&Инфо"));

    // Tabs that do not fit the width wrap into further rows, so that every caption stays whole.
    m_pageTabs = new PageTabBar(pc, this);
    m_pageTabs->setObjectName(QStringLiteral("pcTabs"));
    m_pageTabs->setAccessibleName(QStringLiteral("Страницы"));
    // The window opens with the page tabs in focus, the first stop of its keyboard order.
    m_pageTabs->setFocus();

    auto* paOne = new QWidget(this);
    paOne->setObjectName(QStringLiteral("paOne"));
    // As wide as its widest caption needs, never below the 106 pixels of the design.
    paOne->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    edDate = new DateEdit(paOne);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setAccessibleName(QStringLiteral("Дата курсов"));
    edDate->setMinimumWidth(102);
    btOk = columnButton(ActionCaptions[0], "btOk", paOne);
    btOk->setDefault(true);
    btValuta = columnButton("&Настройка", "btValuta", paOne);
    Button1 = columnButton("Св&ернуть", "Button1", paOne);
    Button2 = columnButton("Вы&ход", "Button2", paOne);
    auto* column = new QVBoxLayout(paOne);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(1);
    for (QWidget* control : std::initializer_list<QWidget*>{edDate, btOk, btValuta, Button1, Button2})
        column->addWidget(control);
    column->addStretch();
    setTabOrder(edDate, btOk);
    setTabOrder(btOk, btValuta);
    setTabOrder(btValuta, Button1);
    setTabOrder(Button1, Button2);

    // A download's progress shows along the bottom, under the pages and the button column.
    paProgress = new DownloadProgress(client.transfers(), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QHBoxLayout;
    m_body = body;
    body->setSpacing(0);
    auto* pages = new QVBoxLayout;
    pages->setSpacing(0);
    pages->addWidget(m_pageTabs);
    pages->addWidget(pc, 1);
    body->addLayout(pages, 1);
    body->addWidget(paOne);
    layout->addLayout(body, 1);
    layout->addWidget(paProgress);
    sbStatus = new StatusLine(this);
    layout->addWidget(sbStatus);
    // The first size keeps the pages as they were and adds the status line below them.
    setMinimumSize(MinimumWidth, MinimumHeight);
    fitStatusLine();
    connect(sbStatus, &StatusLine::changed, this, &TfmMain::fitStatusLine);

    pmValuta = new PickMenu(this);
    tmUpdate = new QTimer(this);
    tmUpdate->setObjectName(QStringLiteral("tmUpdate"));
    tmUpdate->setInterval(HourMs);
    tray = new TrayController(this, pmValuta->miRunner);
    // While a download is waited for, input reaches only its indicators and the tray menu, whose
    // "Выход" ends the download under way and the program.
    auto* inputGate = new InputGate(client.transfers(), this);
    inputGate->allowInput(tray->pmTray);

    // One file dialog for every save, so that it offers the last file name chosen.

    connect(pc, &QTabWidget::currentChanged, this, &TfmMain::pcChange);
    connect(btOk, &QPushButton::clicked, this, &TfmMain::btOkClick);
    connect(btValuta, &QPushButton::clicked, this, &TfmMain::btValutaClick);
    connect(Button1, &QPushButton::clicked, this, &TfmMain::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfmMain::Button2Click);
    connect(pmValuta, &PickMenu::valutaToggled, this, &TfmMain::MenuItemClick);
    connect(board, &RatesBoard::archiveClicked, this, &TfmMain::sbClick);
    connect(board, &RatesBoard::chartClicked, this, &TfmMain::sb1Click);
    connect(board, &RatesBoard::closeClicked, this, &TfmMain::sb2Click);
    connect(board, &RatesBoard::pickerRequested, this, &TfmMain::pickCurrencies);
    connect(edDate, &DateEdit::acceptDate, this, &TfmMain::edDateAcceptDate);
    connect(calculator, &ConverterPage::actionRequested, this, &TfmMain::btOkClick);
    connect(tmUpdate, &QTimer::timeout, this, &TfmMain::tmUpdateTimer);
    connect(edDate, &QLineEdit::textChanged, this, &TfmMain::edDateChange);
    connect(&lookup, &RateLookup::rateStored, archivePage, &ArchivePage::rateStored);
    connect(archivePage, &ArchivePage::watchedRatesChanged, this, &TfmMain::BuildRunnerText);
    connect(pmValuta->miRunner, &QAction::triggered, this, &TfmMain::miRunnerClick);
    connect(pmValuta->miAutoUpdate, &QAction::triggered, this, &TfmMain::miAutoUpdateClick);
    connect(pmValuta->miAutoRun, &QAction::triggered, this, &TfmMain::miAutoRunClick);
    connect(pmValuta->miAlerts, &QAction::triggered, this, &TfmMain::rateAlertsClicked);
    connect(tray->miExit, &QAction::triggered, this, &TfmMain::Button2Click);
    connect(tray->miTrayRefresh, &QAction::triggered, this, &TfmMain::refreshShownDate);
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
    connect(quitKey, &QAction::triggered, this, &TfmMain::Button2Click);
    addActions({refreshKey, quitKey});
}

void TfmMain::FormCreate()
{
    updateTrayTip();
    connect(sbStatus, &StatusLine::changed, this, &TfmMain::updateTrayTip);
    board->hideRow(1);
    if (!taValuta.open(m_archiveFolder,
                       KovridaApplication::isSilent() ? SilentArchiveWait : WindowArchiveWait))
        m_report.archiveNotUsable(taValuta.errorString());
    showArchiveStatus();
    if (!taValuta.conversionError().isEmpty()) {
        m_report.archiveNotConverted(taValuta.conversionError());
        // A silent run says it once, in its report.
        if (!KovridaApplication::isSilent())
            KovridaApplication::showError(taValuta.conversionError());
    }
    cbValuta->setCurrentIndex(0);

    m_registry = std::make_unique<Registry>();
    edDate->setDate(Clock::today());
    const std::optional<QString> autoStartCommand = AutoStart().read();
    pmValuta->miAutoRun->setChecked(
        autoStartCommand &&
        AutoStart::startsWithProgram(*autoStartCommand, QCoreApplication::applicationFilePath()));

    MainSettings settings;
    settings.load(*m_registry, Valuta);
    pmValuta->miRunner->setChecked(settings.viewRunner);
    pmValuta->miAutoUpdate->setChecked(settings.autoUpdate);
    pmValuta->miNotify->setChecked(settings.notify);
    pmValuta->miTomorrow->setChecked(settings.showTomorrow);
    m_notice.setLastDate(settings.notifiedDate);
    m_alerts.setText(settings.rateAlerts);
    resize(qMax(settings.width, minimumWidth()), qMax(settings.height, minimumHeight()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The state is kept even while the window is hidden, so that a run that never shows the
    // window (the silent run) saves it as it was read.
    if (settings.maximize)
        setWindowState(windowState() | Qt::WindowMaximized);
    calculator->setMarkup(settings.delta);
    calculator->setSummaDecimals(settings.summaDecimals);

    currencyList.load(ServiceListFile::defaultFileName());
    // The first round of a day that asks the service for a single currency renews its list
    // first; a round that the archive and the day's daily document serve asks nothing more.
    lookup.setBeforeFirstRequest([this] { return currencyList.refreshIfStale(Clock::today()); });
    Valuta.repairOrder();
    for (int position = 1; position < Valuta.count(); ++position) {
        const int index = Valuta.ValutaByOrder(position);
        if (index != 0 && Valuta[index].Visible) {
            pmValuta->valutaItem(index)->setChecked(true);
            board->AddValutaRow(index);
        }
    }
    UpdateValutaCaption();

    ConverterPage::selectValuta(calculator->cbFrom, settings.fromValuta);
    calculator->cbFromClick();
    ConverterPage::selectValuta(calculator->cbInto, settings.intoValuta);

    tray->watchWindow();
    const bool online = FindCmdLineSwitch(m_arguments, QStringLiteral("g"));
    const LookupResult refreshed = RefreshRates(online, true, Clock::today());
    if (online)
        reportMissingRates();
    if (!refreshed.isOk()) {
        if (KovridaApplication::isSilent())
            m_report.rateNotFetched(refreshed.message());
        else
            KovridaApplication::showError(refreshed.message());
        return;
    }
    if (KovridaApplication::isSilent()) {
        for (const QString& notice : refresh.lastRefresh().notices)
            m_report.notice(notice);
    }
    if (pmValuta->miAutoUpdate->isChecked()) {
        tmUpdate->start();
        showRefreshStatus(); // with the time of the next attempt
    }
    m_startMinimized = FindCmdLineSwitch(m_arguments, QStringLiteral("m"));
}

void TfmMain::FormDestroy()
{
    MainSettings settings;
    settings.viewRunner = pmValuta->miRunner->isChecked();
    settings.autoUpdate = pmValuta->miAutoUpdate->isChecked();
    settings.width = width();
    settings.height = height();
    settings.maximize = isMaximized();
    settings.delta = calculator->markup();
    settings.fromValuta = ConverterPage::selectedValuta(calculator->cbFrom);
    settings.intoValuta = ConverterPage::selectedValuta(calculator->cbInto);
    settings.summaDecimals = calculator->summaDecimals();
    settings.notify = pmValuta->miNotify->isChecked();
    settings.showTomorrow = pmValuta->miTomorrow->isChecked();
    settings.notifiedDate = m_notice.lastDate();
    settings.rateAlerts = m_alerts.toText();
    settings.save(*m_registry, Valuta);
    delete fmRunner; // saves its own settings while the registry is still there
    m_registry.reset();
}

TfmRunner* TfmMain::runner() const
{
    return fmRunner;
}

void TfmMain::showAsStarted()
{
    if (m_startMinimized)
        tray->minimize();
    else
        show();
}

LookupResult TfmMain::RefreshRates(bool online, bool display, QDate date)
{
    const DownloadWait::Topic topic(client.transfers(), ratesTopic(date));
    const LookupResult refreshed = refresh.RefreshRates(online, display, date);
    if (!refreshed.isOk()) {
        // The caller's error box says what ended the refresh. When it went on from the archive,
        // the line and the ticker show what the archive holds; when the archive itself could not
        // be read, the line says so and the ticker, which reads it too, is left as it is.
        const bool fromArchive = !refresh.lastRefresh().error.isEmpty();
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
    if (!pmValuta->miTomorrow->isChecked() || KovridaApplication::isSilent()) {
        tmUpdate->stop();
        return refreshed;
    }
    const LookupResult tomorrow = lookForTomorrow(display);
    if (tomorrow.found())
        tmUpdate->stop();
    return tomorrow.isOk() ? refreshed : tomorrow;
}

LookupResult TfmMain::lookForTomorrow(bool boardShowsToday)
{
    const QDate tomorrow = Clock::today().addDays(1);
    const bool show = boardShowsToday || edDate->date() == tomorrow;
    // Before the bank sets them, the service answers with today's, and the board stays as it is.
    const LookupResult quoted = refresh.isQuotedOn(tomorrow);
    if (!quoted.found())
        return quoted;
    if (show)
        edDate->setDate(tomorrow);
    // From the archive now, each with its change against today's, and told as news.
    const LookupResult refreshed = RefreshRates(true, show, tomorrow);
    return refreshed.isOk() ? LookupResult::ok() : refreshed;
}

QTime TfmMain::nextAttempt() const
{
    return tmUpdate->isActive() ? QTime::currentTime().addMSecs(tmUpdate->remainingTime()) : QTime();
}

void TfmMain::showRefreshStatus()
{
    showRatesStatus(
        [summary = refresh.lastRefresh()](QTime next) { return refreshStatusText(summary, next); });
}

void TfmMain::showRatesStatus(std::function<QString(QTime)> status)
{
    m_ratesStatus = std::move(status);
    sbStatus->setRatesText(m_ratesStatus(nextAttempt()));
}

void TfmMain::notifyNewRates()
{
    // The silent run is a background job: the rates it stores are news for the window's next run.
    if (KovridaApplication::isSilent())
        return;
    // The rate rules are a switch of their own: a user who set one wants to hear of it.
    for (const RateAlerts::Message& message : m_alerts.take(refresh.lastRefresh(), Clock::today()))
        m_notifier.notify(message.summary, message.body);
    if (!pmValuta->miNotify->isChecked())
        return;
    if (const std::optional<NewRatesNotice::Message> message =
            m_notice.take(refresh.lastRefresh(), Clock::today()))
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
    const int least = qMax(MinimumHeight, pagesHeight) + sbStatus->heightAt(shownWidth);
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
    if (!taValuta.isOpen())
        problem = taValuta.errorString();
    else if (!taValuta.conversionError().isEmpty())
        problem = taValuta.conversionError();
    else
        problem = taValuta.indexWarning();
    sbStatus->setArchiveText(problem.isEmpty() ? QString() : QStringLiteral("Архив: ") + problem);
}

LookupResult TfmMain::ShowCurs(int index, bool online, bool display, QDate date)
{
    const DownloadWait::Topic topic(client.transfers(), ratesTopic(date));
    return refresh.ShowCurs(index, online, display, date);
}

void TfmMain::reportMissingRates()
{
    const RefreshSummary& summary = refresh.lastRefresh();
    for (const auto& [index, reason] : summary.missing) {
        m_report.rateNotFetched(
            QStringLiteral("Курс «%1» на %2 не получен: %3")
                .arg(valutaName(index), summary.date.toString(QStringLiteral("dd.MM.yyyy")),
                     reason.isEmpty() ? QStringLiteral("в ответе сервиса его нет") : reason));
    }
}

void TfmMain::showPresentation(int index, const RatePresentation& presentation)
{
    QString hint = presentation.hint;
    hint.replace(u'\r', u'\n');
    board->showPresentation(index, presentation.value, presentation.displayFormat,
                            presentationColour(presentation.colour, QWidget::palette()), hint);
    updateTrayTip();
}

void TfmMain::updateTrayTip()
{
    QStringList lines{windowTitle()};
    for (int position = 1; position < Valuta.count(); ++position) {
        const int index = Valuta.ValutaByOrder(position);
        if (index == 0 || !Valuta[index].Visible)
            continue;
        // The rate as the board shows it; a rate not obtained is the status line's to explain.
        const BoardRow* row = board->row(index);
        const QString rate = row ? row->cursEdit->text() : QString();
        if (!rate.isEmpty() && rate != RatePresentation::NotObtainedFormat)
            lines.append(valutaName(index) + u' ' + rate);
    }
    if (!sbStatus->text().isEmpty())
        lines.append(sbStatus->text());
    tray->TrayIcon->setToolTip(lines.join(u'\n'));
}

void TfmMain::UpdateValutaCaption()
{
    pc->setTabText(pc->indexOf(tsCurs),
                   QStringLiteral("&Валюты (%1 из %2)").arg(Valuta.visibleCount()).arg(Valuta.count() - 1));
    m_pageTabs->refresh();
}

void TfmMain::pcChange()
{
    btOk->setText(QString::fromUtf8(ActionCaptions[pc->currentIndex()]));
    if (pc->currentWidget() == tsArchive && !archivePage->isListOpen())
        archivePage->cbValutaClick();
}

void TfmMain::btOkClick()
{
    if (pc->currentWidget() == tsInfo) {
        info->laURLClick();
        return;
    }
    if (pc->currentWidget() == tsArchive) {
        ExportArchive();
        return;
    }
    const QDate date = edDate->date();
    if (!date.isValid()) {
        QMessageBox::critical(this, QString::fromUtf8(Caption), QStringLiteral("Не введена дата"));
        edDate->setFocus();
        return;
    }
    showFailure(pc->currentWidget() == tsCurs ? RefreshRates(true, true, date) : Recalculate(date));
}

LookupResult TfmMain::Recalculate(QDate date)
{
    const DownloadWait::Topic topic(client.transfers(), ratesTopic(date));
    return calculator->Recalculate(date);
}

void TfmMain::btValutaClick()
{
    pmValuta->popup(btValuta->mapToGlobal(QPoint(0, btValuta->height())));
}

void TfmMain::MenuItemClick(int index)
{
    const bool visible = pmValuta->valutaItem(index)->isChecked();
    Valuta[index].Visible = visible;
    if (visible) {
        board->AddValutaRow(index);
        showFailure(ShowCurs(index, true, true, edDate->date()));
    } else {
        board->hideRow(index);
    }
    UpdateValutaCaption();
    BuildRunnerText();
}

void TfmMain::BuildRunnerText()
{
    if (!pmValuta->miRunner->isChecked())
        return;
    bool hasText = false;
    if (!ErrorBox::guard([&] { hasText = runnerLine.BuildRunnerText(); }))
        return;
    if (!hasText)
        delete fmRunner;
    else if (!fmRunner) {
        fmRunner = new TfmRunner(runnerLine, *m_registry, QString::fromLatin1(MainSettings::Key),
                                 pmValuta->miRunner);
        pmValuta->offerRunnerMenu(fmRunner->menu());
    }
}

void TfmMain::miRunnerClick()
{
    if (pmValuta->miRunner->isChecked())
        BuildRunnerText();
    else
        delete fmRunner;
}

void TfmMain::sbClick(int index)
{
    cbValuta->setCurrentIndex(index - 1);
    archivePage->cbValutaClick();
    pc->setCurrentWidget(tsArchive);
    pcChange();
}

void TfmMain::sb1Click(int index, const QString& hint)
{
    TfmDiag diag(index, lookup, client, *SaveDialog1);
    diag.setWindowTitle(hint);
    diag.exec();
}

void TfmMain::sb2Click(int index)
{
    pmValuta->valutaItem(index)->trigger();
}

void TfmMain::pickCurrencies()
{
    CurrencyPicker picker(Valuta, this);
    // A box of the picker does what the currency's item of the pick menu does.
    connect(&picker, &CurrencyPicker::valutaToggled, this,
            [this](int index) { pmValuta->valutaItem(index)->trigger(); });
    picker.exec();
}

void TfmMain::edDateAcceptDate(QDate date)
{
    if (!date.isValid())
        return;
    if (pc->currentWidget() == tsCurs)
        showFailure(RefreshRates(true, true, date));
    else if (pc->currentWidget() == tsCalc)
        showFailure(Recalculate(date));
}

void TfmMain::edDateChange()
{
    if (pc->currentWidget() == tsArchive)
        archivePage->locateDate(edDate->date());
}

void TfmMain::ExportArchive()
{
    archivePage->ExportArchive();
}

void TfmMain::tmUpdateTimer()
{
    // An hour that strikes during another download waits for it to end.
    client.transfers().whenIdle(this, [this] {
        const QDate today = Clock::today();
        showFailure(RefreshRates(true, edDate->date() == today, today));
    });
}

void TfmMain::Button1Click()
{
    showMinimized();
}

void TfmMain::Button2Click()
{
    close();
}

void TfmMain::refreshShownDate()
{
    const QDate date = edDate->date();
    if (!date.isValid()) {
        QMessageBox::critical(this, QString::fromUtf8(Caption), QStringLiteral("Не введена дата"));
        edDate->setFocus();
        return;
    }
    whenFree([this, date] { showFailure(RefreshRates(true, true, date)); });
}

void TfmMain::whenFree(std::function<void()> work)
{
    // After a download under way; while a dialog of the program is open it has the user's
    // attention, and what was asked from outside is dropped.
    client.transfers().whenIdle(this, [work = std::move(work)] {
        if (!QApplication::activeModalWidget())
            work();
    });
}

void TfmMain::bringForward(const QString& token)
{
    WindowForward::prepare(windowHandle(), token);
    // An open dialog comes forward with its window.
    tray->AppRestore();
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
            pc->setCurrentWidget(tsCurs);
            edDate->setDate(Clock::today());
            showFailure(RefreshRates(true, true, Clock::today()));
        });
    } else if (action == RunnerAction) {
        if (!pmValuta->miRunner->isChecked())
            pmValuta->miRunner->trigger();
    }
}

void TfmMain::showDay(QDate date, const QString& token)
{
    bringForward(token);
    if (!date.isValid())
        return;
    whenFree([this, date] {
        pc->setCurrentWidget(tsCurs);
        edDate->setDate(date);
        showFailure(RefreshRates(true, true, date));
    });
}

void TfmMain::miAutoUpdateClick()
{
    // Switching on starts a new hour.
    if (pmValuta->miAutoUpdate->isChecked())
        tmUpdate->start();
    else
        tmUpdate->stop();
    // The status line says when the next attempt is due, or no longer.
    if (m_ratesStatus)
        sbStatus->setRatesText(m_ratesStatus(nextAttempt()));
}

void TfmMain::miAutoRunClick()
{
    // A failure is not reported: the check mark keeps its new state, and the next start derives
    // it from the entry again.
    const AutoStart entry;
    if (pmValuta->miAutoRun->isChecked())
        entry.write(QCoreApplication::applicationFilePath());
    else
        entry.remove();
}

void TfmMain::rateAlertsClicked()
{
    QList<int> watched;
    for (int position = 1; position < Valuta.count(); ++position) {
        const int index = Valuta.ValutaByOrder(position);
        if (index != 0 && Valuta[index].Visible)
            watched.append(index);
    }
    QList<RateAlert> rules = m_alerts.rules();
    if (RateAlertsDialog::edit(rules, watched, this))
        m_alerts.setRules(rules);
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Button1->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the button that has the focus, as Space does; anywhere else it presses
        // the default button. Buttons leave Enter to their window, so it arrives here.
        QWidget* focused = focusWidget();
        if (qobject_cast<QPushButton*>(focused) || qobject_cast<QToolButton*>(focused))
            static_cast<QAbstractButton*>(focused)->click();
        else
            btOk->click();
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
    client.transfers().cancel();
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}
