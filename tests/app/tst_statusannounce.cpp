/*
 * Clicks btOk in the real main window, first with the rates service out of reach and then with it
 * published, and checks that the status label's text reaches an accessibility client as
 * description and value, with one change event. The private X server has to exist before
 * QApplication, and the bus and launcher have to be up before the window is made. Both data rows
 * use the same window, so the second starts from what the first left on it.
 */
#include "NamedChild.h"
#include "PrivateSessionBus.h"
#include "PrivateXServer.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "system/clock/Clock.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

const QDate Today(2024, 3, 15);

// The events screen readers are sent about one object.
class AccessibleEvents
{
public:
    // The object is set and the list emptied before the handler goes in, so a data row never
    // counts events of the row before it.
    explicit AccessibleEvents(QObject* watched)
    {
        s_watched = watched;
        s_seen.clear();
        QAccessible::installUpdateHandler(&AccessibleEvents::take);
    }
    ~AccessibleEvents()
    {
        QAccessible::installUpdateHandler(nullptr);
        s_watched = nullptr;
    }
    const QList<QAccessible::Event>& seen() const { return s_seen; }

private:
    // Qt hands over updates about other objects too, so the pointer comparison keeps only those of
    // the watched one.
    static void take(QAccessibleEvent* event)
    {
        if (event->object() == s_watched)
            s_seen.append(event->type());
    }

    // Static because Qt takes a plain function pointer as the handler, with no place for an
    // instance. Only one watch can therefore live at a time: a second would clear the first one's
    // list, and its destructor would remove the handler for both.
    static inline QObject* s_watched = nullptr;
    static inline QList<QAccessible::Event> s_seen;
};

} // namespace

// The status line's text as a screen reader gets it: read from the line, and told when it changes.
// Screen readers are reached only on a real display: the test runs on an X server of its own,
// with the desktop's accessibility bus on a session bus of its own.
class TestStatusAnnounce : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reasonReadAndAnnounced_data();
    void reasonReadAndAnnounced();

private:
    // Members are destroyed in reverse order: the window goes before the service and sandbox it
    // works with, and the bus goes last.
    PrivateSessionBus m_sessionBus;
    QProcess m_busLauncher;
    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<RatesService> m_service;
    std::unique_ptr<TfmMain> m_window;
};

void TestStatusAnnounce::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(Today);
    // The desktop's accessibility bus, with a screen reader said to be running, on a session bus
    // of the test's own.
    QVERIFY(m_sessionBus.isRunning());
    m_sessionBus.publish();
    m_busLauncher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                        {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1"),
                         QStringLiteral("--screen-reader=1")});
    QVERIFY(m_busLauncher.waitForStarted());
    // waitForStarted() only tells that the process runs; the launcher claims its bus name some
    // time later, so the name is polled for.
    QTRY_VERIFY(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")));
    QTRY_VERIFY(QAccessible::isActive());
    m_service = std::make_unique<RatesService>(
        QJsonObject{{QStringLiteral("15.03.2024"), QJsonObject{{"R01235", QJsonArray{"1", "91,0000"}},
                                                               {"R01239", QJsonArray{"1", "99,0000"}},
                                                               {"R01035", QJsonArray{"1", "116,0000"}}}}});
    QVERIFY(m_service->isRunning());
    m_sandbox = std::make_unique<UserSandbox>();
    m_window = std::make_unique<TfmMain>(QStringList(), m_sandbox->path());
    m_window->showAsStarted();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestStatusAnnounce::cleanupTestCase()
{
    m_window.reset();
    m_busLauncher.terminate();
    m_busLauncher.waitForFinished();
}

void TestStatusAnnounce::reasonReadAndAnnounced_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("heard");
    QTest::newRow("service down") << false << QStringLiteral("не получены: нет ответа от сервера");
    QTest::newRow("rates came") << true << QStringLiteral("ЦБ РФ на 15.03.2024");
}

void TestStatusAnnounce::reasonReadAndAnnounced()
{
    QFETCH(bool, reachable);
    QFETCH(QString, heard);
    auto* status = namedChild<QLabel>(*m_window, "lbRatesStatus");
    // Watching starts before the click, so the change made during it is caught.
    const AccessibleEvents events(status);
    if (reachable)
        m_service->publish();
    else
        qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    QTest::mouseClick(namedChild<QPushButton>(*m_window, "btOk"), Qt::LeftButton);
    qunsetenv("KOVRIDA_RATES_URL");
    // Checked without waiting: the refresh has to finish inside the click, which is also why the
    // address override can be removed straight after it.
    QVERIFY2(status->text().contains(heard), qPrintable(status->text()));

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(status);
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Состояние курсов"));
    QCOMPARE(reader->text(QAccessible::Description), status->text());
    QCOMPARE(reader->text(QAccessible::Value), status->text());
    // Told while the focus is elsewhere, once.
    QCOMPARE(events.seen().count(QAccessible::DescriptionChanged), 1);
}

int main(int argc, char** argv)
{
    // Declared first and so destroyed last, after QApplication has closed its connection to the
    // display.
    const PrivateXServer xvfb;
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    // QApplication reads this in its constructor, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    TestStatusAnnounce test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_statusannounce.moc"
