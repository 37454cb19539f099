#include "MainWindowParts.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "app/TrayController.h"
#include "archive/ArchiveTable.h"
#include "catalogue/ServiceListFile.h"
#include "chart/DiagForm.h"
#include "chart/RateChartView.h"
#include "system/clock/Clock.h"
#include "widgets/CurrencyEdit.h"
#include "widgets/DateEdit.h"
#include "widgets/DownloadProgress.h"
#include "widgets/PageTabBar.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

const QDate today(2024, 3, 15);
constexpr int TickMs = 10;

QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The longest time the event loop went without serving a short timer, until stop().
class LoopLatency
{
public:
    LoopLatency()
    {
        m_timer.setInterval(TickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    qint64 worstMs() const { return m_worst; }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// Counts the paint events of a window and its children.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            ++m_count;
        return false;
    }

private:
    QWidget* m_window;
    int m_count = 0;
};

// Runs `step` once the download started by the caller has gone on for `ms`.
void during(int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, std::move(step));
}

// Runs `step` once `ready` holds, as a user acts on what the window shows, however long a busy
// machine takes to get there. Past a bound it runs anyway, and the step's checks say what did not come.
void once(std::function<bool()> ready, std::function<void()> step)
{
    constexpr qint64 BoundMs = 30000;
    auto* poll = new QTimer;
    poll->setInterval(TickMs);
    QElapsedTimer since;
    since.start();
    QObject::connect(poll, &QTimer::timeout, [poll, since, ready = std::move(ready), step = std::move(step)] {
        if (!ready() && since.elapsed() < BoundMs)
            return;
        // Stopped first: the step may run the event loop, and must run once.
        poll->stop();
        poll->deleteLater();
        step();
    });
    poll->start();
}

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(QAccessible::Name) : QString();
}

} // namespace

// Downloads keep the window alive: against a service that never answers or drips its answer,
// the real main window paints and serves its timers, shows what it fetches with a cancel, takes
// no other input, and can still be left through the tray menu.
class TestBusyWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowAnswersAndCancels_data();
    void windowAnswersAndCancels();
    void nothingElseStartsMeanwhile();
    void chartDownloadCancels_data();
    void chartDownloadCancels();
    void exitDuringDownloadKeepsSettingsAndRecords();

private:
    std::unique_ptr<TfmMain> makeWindow();

    std::unique_ptr<UserSandbox> m_sandbox;
};

void TestBusyWindow::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(today);
}

void TestBusyWindow::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
    TrayController::setAreaCheck([] { return true; });
    // The service's currency list was fetched today already: each test counts rate requests only.
    ServiceListFile list;
    list.fetched = today;
    QVERIFY(list.save(ServiceListFile::defaultFileName()));
}

void TestBusyWindow::cleanup()
{
    TrayController::setAreaCheck({});
    m_sandbox.reset();
}

std::unique_ptr<TfmMain> TestBusyWindow::makeWindow()
{
    auto window = std::make_unique<TfmMain>(QStringList{}, m_sandbox->path());
    window->showAsStarted();
    return window;
}

void TestBusyWindow::windowAnswersAndCancels_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("bytes"); // what the indicator shows once the first bytes could have come
    QTest::newRow("never answers") << "hang"
                                   << "^Получено байт: 0$";
    // One byte every half second: the declaration's first bytes have come.
    QTest::newRow("drip") << "drip"
                          << "^Получено байт: [1-9]$";
}

void TestBusyWindow::windowAnswersAndCancels()
{
    QFETCH(QString, mode);
    RatesService service({QStringLiteral("--mode"), mode});
    QVERIFY(service.isRunning());
    service.publish();
    auto window = makeWindow();
    DownloadProgress* indicator = namedChild<DownloadProgress>(*window, "paProgress");
    QVERIFY(indicator->isHidden());

    bool hiddenAtFirst = false;
    bool shown = false;
    QString what;
    QString bytesShown;
    QStringList names;
    int paints = 0;
    QElapsedTimer sinceCancel;
    PaintCounter painted(window.get());
    LoopLatency latency;
    during(200, [&] { hiddenAtFirst = indicator->isHidden(); });
    QFETCH(QString, bytes);
    const QRegularExpression bytesPattern(bytes);
    // Once the indicator is up and the bytes the row expects have come.
    once(
        [&] {
            return indicator->isVisible() &&
                   bytesPattern.match(namedChild<QLabel>(*indicator, "laBytes")->text()).hasMatch();
        },
        [&] {
            shown = indicator->isVisible();
            what = namedChild<QLabel>(*indicator, "laWhat")->text();
            bytesShown = namedChild<QLabel>(*indicator, "laBytes")->text();
            names = QStringList{accessibleName(indicator),
                                accessibleName(namedChild<QProgressBar>(*indicator, "pbBusy")),
                                accessibleName(namedChild<QPushButton>(*indicator, "btCancelDownload"))};
            paints = painted.count();
            latency.stop();
            sinceCancel.start();
            QTest::mouseClick(namedChild<QPushButton>(*indicator, "btCancelDownload"), Qt::LeftButton);
        });
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    const qint64 cancelMs = sinceCancel.elapsed();

    qInfo("worst event-loop latency during the download: %lld ms; cancel returned after %lld ms",
          latency.worstMs(), cancelMs);
    QVERIFY(sinceCancel.isValid());
    QVERIFY(hiddenAtFirst);
    QVERIFY(shown);
    QVERIFY(paints > 0);
    QCOMPARE(what, QStringLiteral("Курсы на 15.03.2024"));
    QVERIFY2(bytesPattern.match(bytesShown).hasMatch(), qPrintable(bytesShown));
    QCOMPARE(names, (QStringList{"Загрузка", "Ход загрузки", "Отмена"}));
    // Generous bounds: the window answers within a few ticks, the cancel at once.
    QCOMPARE_LT(latency.worstMs(), 500);
    QCOMPARE_LT(cancelMs, 1000);
    QVERIFY(indicator->isHidden());

    // The cancel ended the whole refresh as a failed one: nothing more was asked, nothing stored.
    QCOMPARE(service.requests().size(), 1);
    for (int index : {5, 31, 32})
        QCOMPARE(rateEdit(*window, index)->text(), QStringLiteral("(не получен)"));
    ArchiveTable archive;
    QVERIFY(archive.openForReading(m_sandbox->path()));
    QVERIFY(!archive.LocateCurs(CatalogueIndex(5), today).found());
    QVERIFY(namedChild<QTimer>(*window, "tmUpdate")->isActive());
}

void TestBusyWindow::nothingElseStartsMeanwhile()
{
    RatesService service({QStringLiteral("--mode"), QStringLiteral("hang")});
    QVERIFY(service.isRunning());
    service.publish();
    auto window = makeWindow();
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(-1));
    const QString typed = namedChild<DateEdit>(*window, "edDate")->text();

    auto* pageTabs = window->findChild<PageTabBar*>(QStringLiteral("pcTabs"));
    QVERIFY(pageTabs);

    int requestsMeanwhile = 0;
    int clicksMeanwhile = -1;
    QWidget* pageMeanwhile = nullptr;
    QString textMeanwhile;
    auto* indicator = namedChild<DownloadProgress>(*window, "paProgress");
    // The user tries the rest once the download shows and the service has its request.
    once([&] { return indicator->isVisible() && service.requests().size() == 1; },
         [&] {
             QSignalSpy clicks(namedChild<QPushButton>(*window, "btOk"), &QPushButton::clicked);
             QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
             QTest::keyClick(namedChild<QPushButton>(*window, "btOk"), Qt::Key_Return);
             QTest::mouseClick(pageTabs, Qt::LeftButton, {}, pageTabs->tabRect(2).center());
             QTest::keyClick(namedChild<QTabWidget>(*window, "pc"), Qt::Key_PageDown, Qt::ControlModifier);
             QTest::keyClick(namedChild<DateEdit>(*window, "edDate"), Qt::Key_Home);
             QTest::keyClicks(namedChild<DateEdit>(*window, "edDate"), QStringLiteral("01"));
             // The hour strikes.
             QVERIFY(QMetaObject::invokeMethod(namedChild<QTimer>(*window, "tmUpdate"), "timeout"));
             // Input reaches its receivers at once; what it or the hour posted runs here.
             QCoreApplication::processEvents();
             requestsMeanwhile = int(service.requests().size());
             clicksMeanwhile = int(clicks.size());
             pageMeanwhile = namedChild<QTabWidget>(*window, "pc")->currentWidget();
             textMeanwhile = namedChild<DateEdit>(*window, "edDate")->text();
             QTest::mouseClick(namedChild<QPushButton>(*indicator, "btCancelDownload"), Qt::LeftButton);
         });
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(requestsMeanwhile, 1);
    QCOMPARE(clicksMeanwhile, 0);
    QCOMPARE(pageMeanwhile, namedChild<QWidget>(*window, "tsCurs"));
    QCOMPARE(textMeanwhile, typed);
    // A refresh asks for the daily document of the date first.
    QCOMPARE(service.requests().first(), QStringLiteral("/scripts/XML_daily.asp?date_req=14/03/2024"));

    // The hour that struck meanwhile has its turn once the refresh is over: it asks for today.
    // Escape ends its download.
    once([&] { return indicator->isVisible(); },
         [&] { QTest::keyClick(namedChild<DateEdit>(*window, "edDate"), Qt::Key_Escape); });
    QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 2, 30000);
    QCOMPARE(service.requests().at(1), QStringLiteral("/scripts/XML_daily.asp?date_req=15/03/2024"));
    // The download is over once its indicator is gone and not about to appear.
    QTRY_VERIFY(indicator->isHidden() && !namedChild<QTimer>(*indicator, "tmProgress")->isActive());
    QVERIFY(window->isVisible());
    QCOMPARE(service.requests().size(), 2);
}

void TestBusyWindow::chartDownloadCancels_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<QString>("expectedMessage");
    QTest::newRow("Отмена") << false << "Нет данных для построения диаграммы";
    QTest::newRow("window closed") << true << "";
}

void TestBusyWindow::chartDownloadCancels()
{
    QFETCH(bool, closeWindow);
    RatesService service({QStringLiteral("--mode"), QStringLiteral("hang")});
    QVERIFY(service.isRunning());
    service.publish();
    auto window = makeWindow();
    QToolButton* chartButton = rowButton(*window, 31, "sb1");
    QVERIFY(chartButton);

    bool shown = false;
    QString what;
    QString message;
    bool chartShown = true;
    qint64 cancelMs = -1;
    ModalAnswers::atModal<TfmDiag>([&](TfmDiag* diag) {
        QElapsedTimer sinceCancel;
        once([diag] { return namedChild<DownloadProgress>(*diag, "paProgress")->isVisible(); },
             [&, diag] {
                 shown = namedChild<DownloadProgress>(*diag, "paProgress")->isVisible();
                 what =
                     namedChild<QLabel>(*namedChild<DownloadProgress>(*diag, "paProgress"), "laWhat")->text();
                 // The message of a chart without data comes once the cancelled download is over.
                 ModalAnswers::acceptNextMessageBox(diag, &message);
                 sinceCancel.start();
                 if (closeWindow)
                     diag->close(); // as the title bar's close button does
                 else
                     QTest::mouseClick(
                         namedChild<QPushButton>(*namedChild<DownloadProgress>(*diag, "paProgress"),
                                                 "btCancelDownload"),
                         Qt::LeftButton);
             });
        QTest::mouseClick(namedChild<QPushButton>(*diag, "Button2"), Qt::LeftButton);
        cancelMs = sinceCancel.elapsed();
        chartShown = namedChild<QWidget>(*diag, "chRate")->isVisible();
        if (diag->isVisible())
            namedChild<QPushButton>(*diag, "Button1")->click();
    });
    QTest::mouseClick(chartButton, Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(what, QStringLiteral("История: Доллар США, 2024"));
    QCOMPARE_LT(cancelMs, 1000);
    QFETCH(QString, expectedMessage);
    QCOMPARE(message, expectedMessage);
    QVERIFY(!chartShown);
    QCOMPARE(service.requests().size(), 1);
    ArchiveTable archive;
    QVERIFY(archive.openForReading(m_sandbox->path()));
    QVERIFY(!archive.LocateCurs(CatalogueIndex(31), today).found());
}

void TestBusyWindow::exitDuringDownloadKeepsSettingsAndRecords()
{
    // The pound's rate comes; the dollar's never does.
    // The daily document, answered, quotes the pound alone; the dollar's own request hangs.
    const QJsonObject poundOnly{{day(today), QJsonObject{{"R01035", QJsonArray{"1", "50,0000"}}}}};
    RatesService service(poundOnly, {QStringLiteral("--mode"), QStringLiteral("hang"),
                                     QStringLiteral("--answer-first"), QStringLiteral("1")});
    QVERIFY(service.isRunning());
    service.publish();
    {
        auto window = makeWindow();
        window->resize(600, 400);
        QMenu* trayMenu = namedChild<QMenu>(*window, "pmTray");
        QElapsedTimer sinceExit;
        auto* indicator = namedChild<DownloadProgress>(*window, "paProgress");
        // Once the pound's rate is in and the dollar's download shows.
        once([&] { return indicator->isVisible() && service.requests().size() == 2; },
             [&] {
                 trayMenu->popup(QPoint(10, 10));
                 QVERIFY(QTest::qWaitForWindowExposed(trayMenu));
                 sinceExit.start();
                 QTest::mouseClick(trayMenu, Qt::LeftButton, {},
                                   trayMenu->actionGeometry(namedChild<QAction>(*window, "miExit")).center());
             });
        QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
        QVERIFY(sinceExit.isValid());
        QCOMPARE_LT(sinceExit.elapsed(), 1000);
        QVERIFY(!window->isVisible());
        QCOMPARE(service.requests().size(), 2);
    } // the program ends: the window goes, saving its settings

    auto window = makeWindow();
    QCOMPARE(window->size(), QSize(600, 400));
    ArchiveTable archive;
    QVERIFY(archive.openForReading(m_sandbox->path()));
    QCOMPARE(archive.LocateCurs(CatalogueIndex(5), today).rate(), 50.0);
    QVERIFY(!archive.LocateCurs(CatalogueIndex(31), today).found());
}

QTEST_MAIN(TestBusyWindow)
#include "tst_busywindow.moc"
