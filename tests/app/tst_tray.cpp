/*
 * Drives the real main window through its tray icon, menus, update timer and autostart item, and
 * checks what the user would see. Before each test init() makes a new sandbox, publishes the rates
 * service and pretends there is a notification area; the test then builds its windows with
 * makeWindow(). Windows made within one test share the sandbox, so a later one starts from the
 * settings, archive and autostart entry the earlier one left. Tray clicks and timer ticks are
 * raised as signals, so no real tray and no waiting for an hour are needed.
 */
#include "MainWindowParts.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "QueuedCalls.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "app/PickMenu.h"
#include "app/TrayController.h"
#include "archive/ArchiveTable.h"
#include "system/autostart/AutoStart.h"
#include "system/clock/Clock.h"
#include "widgets/CurrencyEdit.h"
#include "widgets/DateEdit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QDate today(2024, 3, 15);
constexpr int HourMs = 3600000;

// Gives the form the rates table is keyed by, for example 15.03.2024 for the fixed today.
QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The first three act on a window already shown; StartSwitch means the window was started with
// "/m" and nothing more is done to it.
enum class Minimise
{
    Button,
    Escape,
    TitleBar,
    StartSwitch
};
enum class Restore
{
    Click,
    DoubleClick,
    MenuItem
};

} // namespace

// Lets the enums travel through QVariant, which the QTest data columns use. The macro specialises
// a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Minimise)
Q_DECLARE_METATYPE(Restore)

// The notification area, the hourly update and the start at logon, on the real main window in a
// sandbox: settings, autostart entry and archive in a temporary folder, today fixed, the local
// rates service. Whether the desktop has a notification area is set by each test.
class TestTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void minimise_data();
    void minimise();
    void restore_data();
    void restore();
    void rightClickOnlyOpensMenu();
    void restoreKeepsMaximised();
    void trayMenu();
    void trayTickerItemMirrorsAndToggles();
    void trayRefreshesAndTipShowsRates();
    void programEndsOnlyByClosing();
    void hourlyUpdateSwitch();
    void hourlyUpdateKeepsUserDate();
    void hourlyUpdateWithoutRatesGoesOn();
    void autoStartWrittenAndDeleted();
    void autoStartReadAtStart_data();
    void autoStartReadAtStart();
    void autoStartFailureSwallowed_data();
    void autoStartFailureSwallowed();

private:
    std::unique_ptr<TfmMain> makeWindow(const QStringList& arguments = {});
    QString autoStartFile() const;

    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<RatesService> m_service;
};

void TestTray::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(today);
    // The two days have different dollar rates, 28,5000 and 28,6123, so a test can tell from the
    // number alone which day the board shows.
    const QJsonObject rates{{day(today.addDays(-1)), QJsonObject{{"R01235", QJsonArray{"1", "28,5000"}}}},
                            {day(today), QJsonObject{{"R01235", QJsonArray{"1", "28,6123"}}}}};
    m_service = std::make_unique<RatesService>(rates);
    QVERIFY(m_service->isRunning());
}

void TestTray::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
    m_service->publish();
    // Done last with the service, so requests() holds only what the test itself causes.
    m_service->resetRequests();
    TrayController::setAreaCheck([] { return true; });
}

void TestTray::cleanup()
{
    // The check is set globally and outlives the test function, so it is taken back here. The
    // test's windows are locals and already gone when the sandbox is removed.
    TrayController::setAreaCheck({});
    m_sandbox.reset();
}

// The returned window belongs to the test. It is not necessarily visible: with "/m" it starts in
// the tray.
std::unique_ptr<TfmMain> TestTray::makeWindow(const QStringList& arguments)
{
    auto window = std::make_unique<TfmMain>(arguments, m_sandbox->path());
    window->showAsStarted();
    return window;
}

QString TestTray::autoStartFile() const
{
    return m_sandbox->filePath(QStringLiteral("config/autostart/Kovrida.desktop"));
}

void TestTray::minimise_data()
{
    QTest::addColumn<Minimise>("way");
    QTest::addColumn<bool>("area");
    const std::pair<const char*, Minimise> ways[] = {{"Свернуть", Minimise::Button},
                                                     {"Esc", Minimise::Escape},
                                                     {"title bar", Minimise::TitleBar},
                                                     {"/m", Minimise::StartSwitch}};
    // Four ways, each with and without a notification area, give eight rows, named for example
    // "Esc, no notification area".
    for (const auto& [name, way] : ways) {
        QTest::addRow("%s, notification area", name) << way << true;
        QTest::addRow("%s, no notification area", name) << way << false;
    }
}

void TestTray::minimise()
{
    QFETCH(Minimise, way);
    QFETCH(bool, area);
    // Captured by value, because the function stays installed until cleanup(), after this local
    // has gone. It has to be set before the window is made, since "/m" acts at the start.
    TrayController::setAreaCheck([area] { return area; });
    auto window = makeWindow(way == Minimise::StartSwitch ? QStringList{"/m"} : QStringList{});
    switch (way) {
    case Minimise::Button:
        QTest::mouseClick(namedChild<QPushButton>(*window, "Button1"), Qt::LeftButton);
        break;
    case Minimise::Escape:
        // The key goes to the date field, not the window, so it also shows that the field does not
        // keep Esc for itself.
        QTest::keyClick(namedChild<DateEdit>(*window, "edDate"), Qt::Key_Escape);
        break;
    case Minimise::TitleBar:
        // Adds the minimised flag to the present state, as the title bar's button would, and
        // leaves flags such as maximised in place.
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        break;
    case Minimise::StartSwitch:
        break;
    }
    QSystemTrayIcon* icon = namedChild<QSystemTrayIcon>(*window, "TrayIcon");
    if (area) {
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(icon->isVisible());
    } else {
        // Nothing could bring a hidden window back: it stays on the taskbar.
        QTRY_VERIFY(window->isMinimized());
        // The checks below say that something did not happen and would pass too early if a hide
        // were still queued, so the controller's queued calls come first.
        QVERIFY(queuedCallsRun(window->findChild<TrayController*>()));
        QVERIFY(window->isVisible());
        QVERIFY(!icon->isVisible());
    }
    // The title, then the status line's text.
    QVERIFY(icon->toolTip().startsWith(QStringLiteral("Kovrida v 1.64\n")));
}

void TestTray::restore_data()
{
    QTest::addColumn<Restore>("way");
    QTest::addColumn<bool>("startedInTray");
    QTest::newRow("click") << Restore::Click << false;
    QTest::newRow("double click") << Restore::DoubleClick << false;
    QTest::newRow("Основное окно") << Restore::MenuItem << false;
    QTest::newRow("click after /m") << Restore::Click << true;
}

// Sends the window to the tray, brings it back in the row's way and sends it away again; the
// second round shows that restoring leaves the tray handling ready for use.
void TestTray::restore()
{
    QFETCH(Restore, way);
    QFETCH(bool, startedInTray);
    auto window = makeWindow(startedInTray ? QStringList{"/m"} : QStringList{});
    if (!startedInTray)
        namedChild<QPushButton>(*window, "Button1")->click();
    QSystemTrayIcon* trayIcon = namedChild<QSystemTrayIcon>(*window, "TrayIcon");
    QTRY_VERIFY(!window->isVisible());
    switch (way) {
    case Restore::Click:
        // The signal is emitted by hand in place of a real click. The checks after the switch do
        // not wait, so the window has to be back by the time the signal returns.
        emit trayIcon->activated(QSystemTrayIcon::Trigger);
        break;
    case Restore::DoubleClick:
        emit trayIcon->activated(QSystemTrayIcon::DoubleClick);
        break;
    case Restore::MenuItem:
        namedChild<QAction>(*window, "miMainWindow")->trigger();
        break;
    }
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QVERIFY(!trayIcon->isVisible());
    // It goes back to the tray the next time as well.
    namedChild<QPushButton>(*window, "Button1")->click();
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(trayIcon->isVisible());
}

// A context activation is the right click that opens the menu. It must not count as a restore, so
// the window stays hidden and the icon stays shown.
void TestTray::rightClickOnlyOpensMenu()
{
    auto window = makeWindow({"/m"});
    emit namedChild<QSystemTrayIcon>(*window, "TrayIcon")->activated(QSystemTrayIcon::Context);
    QVERIFY(queuedCallsRun(window->findChild<TrayController*>()));
    QVERIFY(!window->isVisible());
    QVERIFY(namedChild<QSystemTrayIcon>(*window, "TrayIcon")->isVisible());
}

// Maximised has to survive two things: a new start in the tray, and a trip to the tray and back
// within one run.
void TestTray::restoreKeepsMaximised()
{
    {
        // The inner block destroys this window before the next is made, so its maximised state can
        // reach the second one only through the sandbox.
        auto window = makeWindow();
        window->showMaximized();
    }
    auto window = makeWindow({"/m"});
    QVERIFY(!window->isVisible());
    emit namedChild<QSystemTrayIcon>(*window, "TrayIcon")->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QVERIFY(window->isMaximized());
    namedChild<QPushButton>(*window, "Button1")->click();
    QTRY_VERIFY(!window->isVisible());
    emit namedChild<QSystemTrayIcon>(*window, "TrayIcon")->activated(QSystemTrayIcon::Trigger);
    // Returning from the tray has to drop the minimised flag alone and not reset the whole state.
    QVERIFY(window->isMaximized());
    QVERIFY(!window->isMinimized());
}

void TestTray::trayMenu()
{
    // Started in the tray, where its icon shows.
    auto window = makeWindow({"/m"});
    QSystemTrayIcon* trayIcon = namedChild<QSystemTrayIcon>(*window, "TrayIcon");
    QCOMPARE(trayIcon->contextMenu(), namedChild<QMenu>(*window, "pmTray"));
    QCOMPARE(namedChild<QMenu>(*window, "pmTray")->objectName(), QStringLiteral("pmTray"));
    // Each entry becomes "name=text" and a separator "-", so one comparison covers names,
    // captions, order and the absence of extra items.
    QStringList items;
    for (QAction* item : namedChild<QMenu>(*window, "pmTray")->actions())
        items.append(item->isSeparator() ? QStringLiteral("-") : item->objectName() + u'=' + item->text());
    QCOMPARE(items, (QStringList{"miMainWindow=Основное окно", "miTrayRefresh=Получить курсы",
                                 "miTrayRunner=Бегущая строка", "-", "miExit=Выход"}));
    QCOMPARE(namedChild<QMenu>(*window, "pmTray")->defaultAction(),
             namedChild<QAction>(*window, "miMainWindow"));
    QVERIFY(namedChild<QAction>(*window, "miMainWindow")->font().bold());
    QVERIFY(namedChild<QAction>(*window, "miTrayRunner")->isCheckable());
    const QIcon icon = trayIcon->icon();
    // QIcon scales a pixmap down but not up, so an exact size here means the icon has an image at
    // least that large.
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    QCOMPARE(icon.pixmap(QSize(22, 22)).size(), QSize(22, 22));
    QVERIFY(!icon.pixmap(QSize(32, 32)).toImage().isNull());
}

void TestTray::trayTickerItemMirrorsAndToggles()
{
    auto window = makeWindow({"/m"});
    QAction* miRunner = namedChild<QAction>(*window, "miRunner");
    QAction* miTrayRunner = namedChild<QAction>(*window, "miTrayRunner");
    // Counts triggered, which setChecked() does not emit. The loop below therefore adds nothing,
    // and the counts of 1 and 2 come from the tray item alone.
    QSignalSpy runnerClicks(miRunner, &QAction::triggered);
    // Ends with the ticker on, which the first trigger further down relies on when it expects it
    // to be off.
    for (const bool on : {false, true}) {
        miRunner->setChecked(on);
        // The tray item takes over the state when the menu is about to open, so the signal stands
        // for opening it.
        emit namedChild<QMenu>(*window, "pmTray")->aboutToShow();
        QCOMPARE(miTrayRunner->isChecked(), on);
    }
    // The tray item works the ticker switch itself, so the ticker follows either menu.
    miTrayRunner->trigger();
    QVERIFY(!miRunner->isChecked());
    QCOMPARE(runnerClicks.size(), 1);
    emit namedChild<QMenu>(*window, "pmTray")->aboutToShow();
    QVERIFY(!miTrayRunner->isChecked());
    miTrayRunner->trigger();
    QVERIFY(miRunner->isChecked());
    QCOMPARE(runnerClicks.size(), 2);
    QVERIFY(!window->isVisible());
}

// "Получить курсы" in the tray menu fetches the board's rates without bringing the window; the
// icon's tooltip then tells them a line each in the board's order, and the status last.
void TestTray::trayRefreshesAndTipShowsRates()
{
    auto window = makeWindow({"/m"});
    QSystemTrayIcon* trayIcon = namedChild<QSystemTrayIcon>(*window, "TrayIcon");
    QVERIFY(trayIcon->isVisible());
    // The expected time is now plus what is left on the timer: with a full hour left at 10:05 the
    // tip says 11:05.
    QCOMPARE(trayIcon->toolTip(),
             QStringLiteral("Kovrida v 1.64\nКурсы на 15.03.2024 не получены: в архиве их нет, а сервис не "
                            "запрашивался. Следующая попытка в %1")
                 .arg(QTime::currentTime()
                          .addMSecs(namedChild<QTimer>(*window, "tmUpdate")->remainingTime())
                          .toString("HH:mm")));
    namedChild<QAction>(*window, "miTrayRefresh")->trigger();
    QVERIFY(!m_service->requests().isEmpty());
    QVERIFY(!window->isVisible());
    const QString status = window->findChild<QLabel*>("lbRatesStatus")->text();
    QVERIFY2(status.startsWith(QStringLiteral("Курсы ЦБ РФ на 15.03.2024")), qPrintable(status));
    // One rate line is expected, because the service has only the dollar for this day.
    QCOMPARE(trayIcon->toolTip(), QStringLiteral("Kovrida v 1.64\nДоллар США 28,6123 р.\n") + status);
}

// A message box closed while the window sits in the tray leaves the program running; "Выход" in
// the tray menu ends it, and so does the window's close box.
void TestTray::programEndsOnlyByClosing()
{
    auto window = makeWindow();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Ends a hung event loop with code 99, so the comparison with 0 fails instead of the test
    // waiting forever.
    connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(99); });

    bool messageClosed = false;
    bool exitChosen = false;
    // The steps run inside exec() below: the window goes to the tray, 50 ms later a message box
    // opens and is accepted, and 200 ms after that the exit item is triggered. The window is the
    // context of each timer, so no step outlives it.
    QTimer::singleShot(0, window.get(), [&] {
        namedChild<QPushButton>(*window, "Button1")->click();
        QTimer::singleShot(50, window.get(), [&] {
            // Set up before the box opens, because QMessageBox::information() blocks until the box
            // is closed.
            ModalAnswers::atModal<QMessageBox>([&](QMessageBox* box) {
                box->accept();
                messageClosed = true;
            });
            // With the main window hidden and no parent given, this is the last visible window,
            // and closing such a window is what ends a Qt program by default.
            QMessageBox::information(nullptr, QStringLiteral("Kovrida"), QStringLiteral("Проверка"));
            // The pause gives an unwanted quit time to end exec(); exitChosen would then still be
            // false and the check below would fail.
            QTimer::singleShot(200, window.get(), [&] {
                exitChosen = true;
                namedChild<QAction>(*window, "miExit")->trigger();
            });
        });
    });
    watchdog.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(messageClosed);
    QVERIFY(exitChosen);
    QVERIFY(!window->isVisible());

    // Second case: a fresh window is closed directly. Starting the watchdog again gives it a full
    // 10 seconds.
    window = makeWindow();
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    watchdog.start(10000);
    QCOMPARE(QApplication::exec(), 0);
}

// The menu item and the timer are checked separately, because they part ways: after a successful
// refresh the item is still checked while the timer has stopped.
void TestTray::hourlyUpdateSwitch()
{
    auto window = makeWindow();
    QAction* miAutoUpdate = namedChild<QAction>(*window, "miAutoUpdate");
    QTimer* tmUpdate = namedChild<QTimer>(*window, "tmUpdate");
    QCOMPARE(tmUpdate->interval(), HourMs);
    QVERIFY(tmUpdate->isActive());
    miAutoUpdate->trigger();
    QVERIFY(!miAutoUpdate->isChecked());
    QVERIFY(!tmUpdate->isActive());

    // A refresh for today that finds a rate ends the hourly attempts; the item stays checked,
    // and switching it off and on starts them again, with a new hour.
    miAutoUpdate->trigger();
    QVERIFY(tmUpdate->isActive());
    namedChild<QPushButton>(*window, "btOk")->click();
    QCOMPARE(rateEdit(*window, 31)->value(), 28.6123);
    QVERIFY(!tmUpdate->isActive());
    QVERIFY(miAutoUpdate->isChecked());
    miAutoUpdate->trigger();
    QVERIFY(!tmUpdate->isActive());
    miAutoUpdate->trigger();
    QVERIFY(tmUpdate->isActive());
    // Within a minute of the full hour, so more than 3540000 ms have to be left; a timer resumed
    // with its old remainder is meant to show up here.
    QVERIFY(tmUpdate->remainingTime() > HourMs - 60000);
}

void TestTray::hourlyUpdateKeepsUserDate()
{
    auto window = makeWindow();
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(-1));
    namedChild<QPushButton>(*window, "btOk")->click();
    CurrencyEdit* dollar = rateEdit(*window, 31);
    QCOMPARE(dollar->value(), 28.5);
    // The refresh was for yesterday, and finding that rate does not end the attempts to get
    // today's.
    QVERIFY(namedChild<QTimer>(*window, "tmUpdate")->isActive());
    // Forgets the request for yesterday, so the date looked for below can only come from the
    // timer's own refresh.
    m_service->resetRequests();

    // Raises the timer's signal by name, since QTimer::timeout is a private signal that other code
    // cannot emit directly.
    QVERIFY(QMetaObject::invokeMethod(namedChild<QTimer>(*window, "tmUpdate"), "timeout"));
    // Today's rate is fetched and archived, the board stays on the user's date.
    QVERIFY(m_service->requests().join(u'\n').contains(QStringLiteral("15/03/2024")));
    QCOMPARE(dollar->value(), 28.5);
    QCOMPARE(dollar->toolTip(), QStringLiteral("Курс на 14.03.2024"));
    QCOMPARE(namedChild<DateEdit>(*window, "edDate")->date(), today.addDays(-1));
    QVERIFY(!namedChild<QTimer>(*window, "tmUpdate")->isActive());
    // Reads the archive through a table of its own, so the rate is shown to be stored and not just
    // held by the window.
    ArchiveTable archive;
    QVERIFY(archive.openForReading(m_sandbox->path()));
    QCOMPARE(archive.LocateCurs(CatalogueIndex(31), today).rate(), 28.6123);

    // With the board on today the hourly refresh shows what it fetched.
    namedChild<DateEdit>(*window, "edDate")->setDate(today);
    // The timer was stopped by the earlier success, but its signal can still be raised by hand and
    // its handler still runs.
    QVERIFY(QMetaObject::invokeMethod(namedChild<QTimer>(*window, "tmUpdate"), "timeout"));
    QCOMPARE(dollar->value(), 28.6123);
}

// The counterpart of a successful refresh: with no rate found the dollar field says so and the
// timer keeps running for the next attempt.
void TestTray::hourlyUpdateWithoutRatesGoesOn()
{
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    auto window = makeWindow();
    QVERIFY(QMetaObject::invokeMethod(namedChild<QTimer>(*window, "tmUpdate"), "timeout"));
    QCOMPARE(rateEdit(*window, 31)->text(), QStringLiteral("(не получен)"));
    QVERIFY(namedChild<QTimer>(*window, "tmUpdate")->isActive());
}

// Three windows in turn share one sandbox: the first switches the entry on, the second finds it on
// and removes it, the third finds it off. The item's state has to come from the entry on disk each
// time.
void TestTray::autoStartWrittenAndDeleted()
{
    const QString program = QCoreApplication::applicationFilePath();
    {
        auto window = makeWindow();
        QAction* miAutoRun = namedChild<QAction>(*window, "miAutoRun");
        // Said as a Linux desktop says it.
        QCOMPARE(miAutoRun->text(), QStringLiteral("Запускать при входе в систему"));
        QVERIFY(!miAutoRun->isChecked());
        miAutoRun->trigger();
        QVERIFY(miAutoRun->isChecked());
        // The stored command is the program's path followed by " /g /m", so a start at logon
        // carries the tray switch.
        QCOMPARE(AutoStart(autoStartFile()).read(),
                 std::optional<QString>(program + QStringLiteral(" /g /m")));
    }
    {
        auto window = makeWindow();
        QAction* miAutoRun = namedChild<QAction>(*window, "miAutoRun");
        QVERIFY(miAutoRun->isChecked());
        miAutoRun->trigger();
        QVERIFY(!miAutoRun->isChecked());
        QVERIFY(!QFile::exists(autoStartFile()));
    }
    auto window = makeWindow();
    QVERIFY(!namedChild<QAction>(*window, "miAutoRun")->isChecked());
}

void TestTray::autoStartReadAtStart_data()
{
    const QString program = QCoreApplication::applicationFilePath();
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("checked");
    QTest::newRow("this program") << program << true;
    // Letter case is ignored when the entry is compared with the running program.
    QTest::newRow("other letter case") << program.toUpper() << true;
    QTest::newRow("moved program") << QFileInfo(program).dir().filePath(QStringLiteral("moved/kovrida"))
                                   << false;
    // A path one character short, such as ".../tst_tra" for ".../tst_tray", must not match, so a
    // common beginning is not enough.
    QTest::newRow("shorter path") << program.chopped(1) << false;
}

void TestTray::autoStartReadAtStart()
{
    QFETCH(QString, command);
    QFETCH(bool, checked);
    // Written before the window is made, because the item takes its state from the entry at the
    // start.
    QVERIFY(AutoStart(autoStartFile()).write(command));
    auto window = makeWindow();
    QCOMPARE(namedChild<QAction>(*window, "miAutoRun")->isChecked(), checked);
}

void TestTray::autoStartFailureSwallowed_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::newRow("entry cannot be written") << true;
    QTest::newRow("entry cannot be deleted") << false;
}

void TestTray::autoStartFailureSwallowed()
{
    QFETCH(bool, switchOn);
    // A folder in the entry's place: it can be neither written nor deleted as a file, even by root.
    QVERIFY(QDir().mkpath(autoStartFile() + QStringLiteral("/blocked")));
    auto window = makeWindow();
    QAction* miAutoRun = namedChild<QAction>(*window, "miAutoRun");
    // setChecked() does not emit triggered, so this only puts the item in the opposite state; the
    // trigger below then flips it to switchOn and does the real work.
    miAutoRun->setChecked(!switchOn);
    miAutoRun->trigger();
    // The item keeps the state the user chose although the entry on disk could not follow, and no
    // message box is left open.
    QCOMPARE(miAutoRun->isChecked(), switchOn);
    QVERIFY(QFileInfo(autoStartFile()).isDir());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
