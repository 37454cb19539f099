#include "MainWindowParts.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "app/PickMenu.h"
#include "system/clock/Clock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The main window with notifications switched on where the session bus cannot be reached: the
// rates come as ever, and nothing is said of the missing bus.
class TestNotificationsWithoutBus : public QObject
{
    Q_OBJECT

private slots:
    void refreshGoesOn();
};

void TestNotificationsWithoutBus::refreshGoesOn()
{
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("bus|notif"), QRegularExpression::CaseInsensitiveOption));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QDate today(2024, 3, 15);
    Clock::setToday(today);
    RatesService rates(QJsonObject{
        {today.toString(QStringLiteral("dd.MM.yyyy")), QJsonObject{{"R01035", QJsonArray{"1", "50,0000"}},
                                                                   {"R01235", QJsonArray{"1", "28,6123"}},
                                                                   {"R01239", QJsonArray{"1", "34,7500"}}}}});
    QVERIFY(rates.isRunning());
    rates.publish();
    UserSandbox sandbox;

    TfmMain window(QStringList(), sandbox.path());
    window.showAsStarted();
    clickSettingsItem(window, "miNotify");
    QVERIFY(namedChild<QAction>(window, "miNotify")->isChecked());
    QTest::mouseClick(namedChild<QPushButton>(window, "btOk"), Qt::LeftButton);
    QCOMPARE(rateEdit(window, 31)->value(), 28.6123);
    QCOMPARE(window.findChild<QLabel*>("lbRatesStatus")->text(), QStringLiteral("Курсы ЦБ РФ на 15.03.2024"));
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.cbegin(), windows.cend(), [](QWidget* widget) {
        return qobject_cast<QMessageBox*>(widget) && widget->isVisible();
    }));
    // The test ran where it meant to: without a bus.
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
}

int main(int argc, char** argv)
{
    // A session bus address where nothing listens, set before anything in the process connects.
    QTemporaryDir nowhere;
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(nowhere.filePath(QStringLiteral("bus"))));
    QApplication application(argc, argv);
    TestNotificationsWithoutBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notificationsnobus.moc"
