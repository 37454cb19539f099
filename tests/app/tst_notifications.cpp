#include "KeyboardWalk.h"
#include "MainWindowParts.h"
#include "NamedChild.h"
#include "PrivateSessionBus.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/KovridaApplication.h"
#include "app/MainForm.h"
#include "app/PickMenu.h"
#include "app/SilentRun.h"
#include "app/TrayController.h"
#include "system/clock/Clock.h"
#include "widgets/DateEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

const QDate friday(2024, 3, 15);
const QDate saturday = friday.addDays(1);
const QDate sunday = friday.addDays(2);

const QString ServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString ServicePath = QStringLiteral("/org/freedesktop/Notifications");

QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// A desktop's notification service on the test's bus: it keeps what it was asked to show.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        QString application;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;

public slots:
    uint Notify(const QString& application, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(timeout);
        shown.append({application, icon, summary, body, actions, hints});
        return uint(shown.size());
    }

    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// The real main window on a private session bus, with a notification service there that the
// test starts and stops, the local rates service and today fixed.
class TestNotifications : public QObject
{
    Q_OBJECT

public:
    explicit TestNotifications(const PrivateSessionBus& bus) : m_bus(bus) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oncePerQuotationDate();
    void withoutServiceNothingHappens();
    void silentRunLeavesNewsToWindow();
    void clickShowsTheDayTold();
    void rateRuleOncePerQuotation();
    void tomorrowsRatesToldOnce();

private:
    std::unique_ptr<TfmMain> makeWindow();
    static void refresh(TfmMain& window, QDate date);
    static bool noMessageBox();
    // Waits until the service has handled whatever the window sent it so far: the bus delivers a
    // connection's messages in the order they were sent.
    void settle();

    const PrivateSessionBus& m_bus;
    QDBusConnection m_serviceConnection{QString()};
    NotificationService m_service;
    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<RatesService> m_rates;
};

void TestNotifications::initTestCase()
{
    QVERIFY(m_bus.isRunning());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The pound stays, the dollar rises, the euro falls; Saturday's quotation comes on Friday
    // evening, and Sunday has none.
    const QJsonObject rates{{day(friday.addDays(-1)), QJsonObject{{"R01035", QJsonArray{"1", "50,0000"}},
                                                                  {"R01235", QJsonArray{"1", "28,5000"}},
                                                                  {"R01239", QJsonArray{"1", "35,0000"}}}},
                            {day(friday), QJsonObject{{"R01035", QJsonArray{"1", "50,0000"}},
                                                      {"R01235", QJsonArray{"1", "28,6123"}},
                                                      {"R01239", QJsonArray{"1", "34,7500"}}}},
                            {day(saturday), QJsonObject{{"R01035", QJsonArray{"1", "49,5000"}},
                                                        {"R01235", QJsonArray{"1", "29,0000"}},
                                                        {"R01239", QJsonArray{"1", "34,7500"}}}}};
    m_rates = std::make_unique<RatesService>(rates);
    QVERIFY(m_rates->isRunning());
    m_rates->publish();

    m_serviceConnection = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("notifications"));
    QVERIFY(m_serviceConnection.isConnected());
    QVERIFY(m_serviceConnection.registerObject(ServicePath, &m_service, QDBusConnection::ExportAllSlots));
}

void TestNotifications::init()
{
    // Whatever goes wrong with the bus must not even show as a warning.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("bus|notif"), QRegularExpression::CaseInsensitiveOption));
    Clock::setToday(friday);
    m_sandbox = std::make_unique<UserSandbox>();
    QVERIFY(m_serviceConnection.registerService(ServiceName));
    m_service.shown.clear();
}

void TestNotifications::cleanup()
{
    m_serviceConnection.unregisterService(ServiceName);
    KovridaApplication::setSilent(false);
    m_sandbox.reset();
}

std::unique_ptr<TfmMain> TestNotifications::makeWindow()
{
    auto window = std::make_unique<TfmMain>(QStringList(), m_sandbox->path());
    window->showAsStarted();
    return window;
}

void TestNotifications::refresh(TfmMain& window, QDate date)
{
    auto* edDate = namedChild<DateEdit>(window, "edDate");
    edDate->setFocus();
    edDate->selectAll();
    QTest::keyClicks(edDate, day(date));
    QTest::keyClick(edDate, Qt::Key_Return);
}

bool TestNotifications::noMessageBox()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(), [](QWidget* widget) {
        return qobject_cast<QMessageBox*>(widget) && widget->isVisible();
    });
}

void TestNotifications::settle()
{
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        ServiceName, ServicePath, ServiceName, QStringLiteral("GetCapabilities")));
    QTRY_VERIFY(call.isFinished());
    QVERIFY(!call.isError());
}

void TestNotifications::oncePerQuotationDate()
{
    auto window = makeWindow();
    auto* miNotify = namedChild<QAction>(*window, "miNotify");
    QVERIFY(!miNotify->isChecked());
    // Off: Friday's rates come, and yesterday's before them, without a word to the desktop.
    refresh(*window, friday.addDays(-1));
    refresh(*window, friday);
    settle();
    QCOMPARE(m_service.shown.size(), 0);

    clickSettingsItem(*window, "miNotify");
    QVERIFY(miNotify->isChecked());
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    settle();
    QCOMPARE(m_service.shown.size(), 1);
    QCOMPARE(m_service.shown[0].application, QStringLiteral("Kovrida"));
    QCOMPARE(m_service.shown[0].icon, QStringLiteral("kovrida"));
    QCOMPARE(m_service.shown[0].hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("kovrida"));
    QCOMPARE(m_service.shown[0].summary, QStringLiteral("Курсы ЦБ РФ на 15.03.2024"));
    QCOMPARE(m_service.shown[0].body, QStringLiteral("Английский фунт 50,00\n"
                                                     "Доллар США 28,6123 (+0,1123)\n"
                                                     "Евро 34,75 (-0,25)"));

    // The same quotation again: nothing new.
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    settle();
    QCOMPARE(m_service.shown.size(), 1);

    // Saturday's quotation comes with the hourly update while the board still shows Friday.
    QTimer* tmUpdate = namedChild<QTimer>(*window, "tmUpdate");
    Clock::setToday(saturday);
    QVERIFY(QMetaObject::invokeMethod(tmUpdate, "timeout"));
    settle();
    QCOMPARE(m_service.shown.size(), 2);
    QCOMPARE(m_service.shown[1].summary, QStringLiteral("Курсы ЦБ РФ на 16.03.2024"));
    QCOMPARE(m_service.shown[1].body, QStringLiteral("Английский фунт 49,50 (-0,50)\n"
                                                     "Доллар США 29,00 (+0,3877)\n"
                                                     "Евро 34,75"));

    // On Sunday the service answers with Saturday's quotation, already told.
    m_rates->resetRequests();
    Clock::setToday(sunday);
    QVERIFY(QMetaObject::invokeMethod(tmUpdate, "timeout"));
    QVERIFY(!m_rates->requests().isEmpty());
    settle();
    QCOMPARE(m_service.shown.size(), 2);

    // A restart remembers both the switch and the date told.
    window.reset();
    window = makeWindow();
    QVERIFY(namedChild<QAction>(*window, "miNotify")->isChecked());
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(window->findChild<QLabel*>("lbRatesStatus")->text(),
             QStringLiteral("Курсы ЦБ РФ на 16.03.2024 — новых на 17.03.2024 нет"));
    settle();
    QCOMPARE(m_service.shown.size(), 2);
}

void TestNotifications::withoutServiceNothingHappens()
{
    m_serviceConnection.unregisterService(ServiceName);
    auto window = makeWindow();
    clickSettingsItem(*window, "miNotify");
    QVERIFY(namedChild<QAction>(*window, "miNotify")->isChecked());
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(window->findChild<QLabel*>("lbRatesStatus")->text(),
             QStringLiteral("Курсы ЦБ РФ на 15.03.2024"));
    QVERIFY(noMessageBox());
    // A service that starts later is not told of what was missed, and the window still works.
    QVERIFY(m_serviceConnection.registerService(ServiceName));
    settle();
    QCOMPARE(m_service.shown.size(), 0);
}

void TestNotifications::silentRunLeavesNewsToWindow()
{
    {
        auto window = makeWindow();
        clickSettingsItem(*window, "miNotify");
        QVERIFY(namedChild<QAction>(*window, "miNotify")->isChecked());
    }
    // A background run from cron stores today's rates and tells nobody.
    KovridaApplication::setSilent(true);
    QCOMPARE(
        SilentRun::run(QStringList{QStringLiteral("/h"), QStringLiteral("/g")}, m_sandbox->path()).exitCode(),
        SilentRunReport::Success);
    KovridaApplication::setSilent(false);
    settle();
    QCOMPARE(m_service.shown.size(), 0);

    // The window's start-up reads the archive alone; its first refresh finds the rates there and
    // tells them.
    auto window = makeWindow();
    QCOMPARE(rateEdit(*window, 31)->value(), 28.6123);
    settle();
    QCOMPARE(m_service.shown.size(), 0);
    m_rates->resetRequests();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QVERIFY(m_rates->requests().isEmpty());
    settle();
    QCOMPARE(m_service.shown.size(), 1);
    QCOMPARE(m_service.shown[0].summary, QStringLiteral("Курсы ЦБ РФ на 15.03.2024"));
}

// The user clicks the notification of Friday's rates while the window sits in the notification
// area showing another day: the window comes back showing Friday's rates.
void TestNotifications::clickShowsTheDayTold()
{
    TrayController::setAreaCheck([] { return true; });
    auto window = makeWindow();
    clickSettingsItem(*window, "miNotify");
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    settle();
    QCOMPARE(m_service.shown.size(), 1);
    QVERIFY(m_service.shown[0].actions.contains(QStringLiteral("default")));
    refresh(*window, friday.addDays(-1));
    QCOMPARE(rateEdit(*window, 31)->value(), 28.5);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTRY_VERIFY(!window->isVisible());

    // A click elsewhere, on a notification of another program, does nothing here.
    for (const uint id : {uint(1), uint(99)}) {
        QDBusMessage clicked =
            QDBusMessage::createSignal(ServicePath, ServiceName, QStringLiteral("ActionInvoked"));
        clicked << id << QStringLiteral("default");
        QVERIFY(m_serviceConnection.send(clicked));
    }
    QTRY_VERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QCOMPARE(namedChild<DateEdit>(*window, "edDate")->date(), friday);
    QCOMPARE(rateEdit(*window, 31)->value(), 28.6123);
    TrayController::setAreaCheck({});
}

void TestNotifications::rateRuleOncePerQuotation()
{
    auto window = makeWindow();
    // The user opens "Уведомления о курсе…" and, by the keyboard, asks to hear when the dollar
    // goes above 28,90.
    QStringList rulesShown;
    // The menu opens and closes before the dialog does: act once the dialog is the modal window
    // and has the keyboard, as a user waits for it (on a busy machine it shows before it is active).
    QTimer waitForDialog;
    connect(&waitForDialog, &QTimer::timeout, this, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QStringLiteral("fmRateAlerts") || !dialog->isActiveWindow())
            return;
        waitForDialog.stop();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Уведомления о курсе"));
        QVERIFY(KeyboardWalk::tabTo(*dialog, QStringLiteral("cbAlertValuta")));
        auto* valuta = namedChild<QComboBox>(*dialog, "cbAlertValuta");
        for (int presses = 0; presses < 5 && valuta->currentText() != QStringLiteral("Доллар США"); ++presses)
            QTest::keyClick(valuta, Qt::Key_Down);
        QCOMPARE(valuta->currentText(), QStringLiteral("Доллар США"));
        QVERIFY(KeyboardWalk::tabTo(*dialog, QStringLiteral("edAlertValue")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("28,9"));
        QVERIFY(KeyboardWalk::tabTo(*dialog, QStringLiteral("btAddAlert")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        auto* rules = namedChild<QListWidget>(*dialog, "lwAlerts");
        for (int row = 0; row < rules->count(); ++row)
            rulesShown.append(rules->item(row)->text());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    waitForDialog.start(10);
    clickSettingsItem(*window, "miAlerts");
    QCOMPARE(rulesShown, QStringList{QStringLiteral("Доллар США (USD): выше 28,90 р.")});
    // The rule speaks for itself: the switch of news of new rates stays off.
    QVERIFY(!namedChild<QAction>(*window, "miNotify")->isChecked());

    // Friday's 28,6123 stays under the line; Saturday's 29,00 crosses it, once.
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    settle();
    QCOMPARE(m_service.shown.size(), 0);
    QTimer* tmUpdate = namedChild<QTimer>(*window, "tmUpdate");
    Clock::setToday(saturday);
    QVERIFY(QMetaObject::invokeMethod(tmUpdate, "timeout"));
    settle();
    QCOMPARE(m_service.shown.size(), 1);
    QCOMPARE(m_service.shown[0].summary, QStringLiteral("Доллар США: 29,00 р. на 16.03.2024"));
    QCOMPARE(m_service.shown[0].body, QStringLiteral("Курс выше 28,90 р."));

    // After a restart the rule is there, and the quotation it was told of is not told again.
    window.reset();
    window = makeWindow();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    settle();
    QCOMPARE(m_service.shown.size(), 1);
}

void TestNotifications::tomorrowsRatesToldOnce()
{
    auto window = makeWindow();
    clickSettingsItem(*window, "miNotify");
    clickSettingsItem(*window, "miTomorrow");
    // Saturday's quotation is set on Friday: the refresh of Friday tells both days, and the board
    // moves on to Saturday.
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    settle();
    QCOMPARE(namedChild<DateEdit>(*window, "edDate")->date(), saturday);
    QCOMPARE(m_service.shown.size(), 2);
    QCOMPARE(m_service.shown[0].summary, QStringLiteral("Курсы ЦБ РФ на 15.03.2024"));
    QCOMPARE(m_service.shown[1].summary, QStringLiteral("Курсы ЦБ РФ на 16.03.2024"));
    // Asked again, tomorrow's rates are old news.
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    settle();
    QCOMPARE(m_service.shown.size(), 2);
}

int main(int argc, char** argv)
{
    // The window's first use of the session bus must find the private one.
    PrivateSessionBus bus;
    bus.publish();
    QApplication application(argc, argv);
    TestNotifications test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notifications.moc"
