#include "FileBytes.h"
#include "KeyboardWalk.h"
#include "MainWindowParts.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "app/PickMenu.h"
#include "catalogue/Catalogue.h"
#include "system/clock/Clock.h"
#include "ticker/RunnerForm.h"
#include "ticker/RunnerLine.h"
#include "widgets/DateEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QDate today(2024, 3, 15);
constexpr int pound = 5;
constexpr int dollar = 31;
constexpr int euro = 32;

QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The ticker's line as screen readers get it, one piece per currency in board order:
// "Евро 34,75 (-0,25)". The window tells it when it paints, which grab() makes it do.
QStringList tickerPieces(TfmRunner& ticker)
{
    ticker.grab();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&ticker);
    if (!accessible)
        return {QStringLiteral("no accessible interface")};
    return accessible->text(QAccessible::Description).split(QStringLiteral(" | "), Qt::SkipEmptyParts);
}

// Presses Down in an open menu until `item` is highlighted, as a user walks a menu.
bool walkDownTo(QMenu& menu, const QAction* item)
{
    for (int presses = 0; presses < 30; ++presses) {
        if (menu.activeAction() == item)
            return true;
        QTest::keyClick(&menu, Qt::Key_Down);
    }
    return false;
}

QString poundPiece()
{
    return valutaName(CatalogueIndex(pound)) + QStringLiteral(" 50,00");
}

} // namespace

// The ticker switch and the life of the ticker window, driven through the real main window in a
// sandbox with the local rates service.
class TestMainRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowComesWithTheFirstRate();
    void switchOffAndOn();
    void noWatchedRateDestroysWindowSwitchStaysOn();
    void closingTheTickerSwitchesItOff();
    void tickerSettingsFromTheKeyboard();
    void mainWindowDestructionSavesTickerSettings();

private:
    std::unique_ptr<TfmMain> makeWindow();
    QByteArray settingsFile() const;

    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<RatesService> m_service;
};

void TestMainRunner::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(today);
    const QJsonObject rates{{day(today.addDays(-1)), QJsonObject{{"R01235", QJsonArray{"1", "28,5000"}},
                                                                 {"R01239", QJsonArray{"1", "35,0000"}},
                                                                 {"R01035", QJsonArray{"1", "50,0000"}}}},
                            {day(today), QJsonObject{{"R01235", QJsonArray{"1", "28,6123"}},
                                                     {"R01239", QJsonArray{"1", "34,7500"}},
                                                     {"R01035", QJsonArray{"1", "50,0000"}}}}};
    m_service = std::make_unique<RatesService>(rates);
    QVERIFY(m_service->isRunning());
    m_service->publish();
}

void TestMainRunner::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
}

void TestMainRunner::cleanup()
{
    m_sandbox.reset();
}

std::unique_ptr<TfmMain> TestMainRunner::makeWindow()
{
    auto window = std::make_unique<TfmMain>(QStringList{}, m_sandbox->path());
    window->showAsStarted();
    return window;
}

QByteArray TestMainRunner::settingsFile() const
{
    return readAll(m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg")));
}

void TestMainRunner::windowComesWithTheFirstRate()
{
    // A first start offline: no rate anywhere, the switch on and no ticker.
    auto window = makeWindow();
    QVERIFY(namedChild<QAction>(*window, "miRunner")->isChecked());
    QVERIFY(!window->runner());

    namedChild<QPushButton>(*window, "btOk")->click();
    QVERIFY(window->runner());
    QVERIFY(window->runner()->isVisible());
    // Yesterday is not archived yet: no change pieces.
    QCOMPARE(tickerPieces(*window->runner()),
             (QStringList{poundPiece(), QStringLiteral("Доллар США 28,6123"), QStringLiteral("Евро 34,75")}));

    // With yesterday archived the changes show; the pound stayed, so it has none.
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(-1));
    namedChild<QPushButton>(*window, "btOk")->click();
    QCOMPARE(tickerPieces(*window->runner()),
             (QStringList{poundPiece(), QStringLiteral("Доллар США 28,6123 (+0,1123)"),
                          QStringLiteral("Евро 34,75 (-0,25)")}));
    QCOMPARE(int(window->runner()->line().RunnerTrend[euro]), int(RunnerLine::Fell));
}

void TestMainRunner::switchOffAndOn()
{
    auto window = makeWindow();
    namedChild<QPushButton>(*window, "btOk")->click();
    QPointer<TfmRunner> ticker = window->runner();
    QVERIFY(ticker);

    namedChild<QAction>(*window, "miRunner")->trigger();
    QVERIFY(!namedChild<QAction>(*window, "miRunner")->isChecked());
    QVERIFY(!ticker);
    QVERIFY(!window->runner());
    QVERIFY(settingsFile().contains("\"RunnerLeft\"=dword:0000012d")); // saved on destruction

    // Switched off, a refresh that yields rates brings no ticker.
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(-1));
    namedChild<QPushButton>(*window, "btOk")->click();
    QCOMPARE(rateEdit(*window, dollar)->value(), 28.5);
    QVERIFY(!window->runner());

    // Switched on, the line is composed anew: today's rates, against yesterday's now archived.
    namedChild<QAction>(*window, "miRunner")->trigger();
    QVERIFY(window->runner());
    QVERIFY(tickerPieces(*window->runner()).contains(QStringLiteral("Доллар США 28,6123 (+0,1123)")));
}

void TestMainRunner::noWatchedRateDestroysWindowSwitchStaysOn()
{
    auto window = makeWindow();
    namedChild<QPushButton>(*window, "btOk")->click();
    QVERIFY(window->runner());
    for (const int index : {pound, dollar, euro})
        valutaItem(*window, index)->trigger();
    QVERIFY(!window->runner());
    QVERIFY(namedChild<QAction>(*window, "miRunner")->isChecked());

    // Watching a currency with a rate again brings the ticker back.
    valutaItem(*window, euro)->trigger();
    QVERIFY(window->runner());
    QCOMPARE(tickerPieces(*window->runner()), QStringList{QStringLiteral("Евро 34,75")});
}

void TestMainRunner::closingTheTickerSwitchesItOff()
{
    auto window = makeWindow();
    namedChild<QPushButton>(*window, "btOk")->click();
    QVERIFY(window->runner());
    namedChild<QAction>(*window->runner(), "N1")->trigger();
    QVERIFY(!namedChild<QAction>(*window, "miRunner")->isChecked());
    QTRY_VERIFY(!window->runner());
}

// Without a mouse: "Настройка" opens the pick menu, whose ticker submenu is the ticker's own menu.
void TestMainRunner::tickerSettingsFromTheKeyboard()
{
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(KeyboardWalk::tabTo(*window, QStringLiteral("btOk")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QPointer<TfmRunner> ticker = window->runner();
    QVERIFY(ticker);
    auto* pmRunner = namedChild<QMenu>(*ticker, "pmRunner");
    auto* pmValuta = namedChild<PickMenu>(*window, "pmValuta");
    // The offscreen platform activates every window shown, the ticker too; the user goes back.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    const auto openTickerMenu = [&] {
        QVERIFY(KeyboardWalk::tabTo(*window, QStringLiteral("btValuta")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(pmValuta->isVisible());
        QVERIFY(walkDownTo(*pmValuta, pmRunner->menuAction()));
        QCOMPARE(pmRunner->menuAction()->text(), QStringLiteral("Настройка бегущей строки"));
        QTest::keyClick(pmValuta, Qt::Key_Right);
        QTRY_VERIFY(pmRunner->isVisible());
    };
    openTickerMenu();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(walkDownTo(*pmRunner, namedChild<QAction>(*ticker, "miSlow")));
    QTest::keyClick(pmRunner, Qt::Key_Return);
    QTRY_VERIFY(!pmValuta->isVisible());
    QCOMPARE(ticker->GetSpeed(), RunnerSettings::Speed::Slow);
    QCOMPARE(namedChild<QTimer>(*ticker, "tmRunner")->interval(), 50);

    // "Закрыть" there closes the ticker; its settings leave the menu with it.
    openTickerMenu();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(walkDownTo(*pmRunner, namedChild<QAction>(*ticker, "N1")));
    QTest::keyClick(pmRunner, Qt::Key_Return);
    QVERIFY(!namedChild<QAction>(*pmValuta, "miRunner")->isChecked());
    QTRY_VERIFY(!ticker);
    for (const QAction* item : pmValuta->actions())
        QVERIFY(!item->menu() || item->menu()->objectName() != QLatin1String("pmRunner"));
}

void TestMainRunner::mainWindowDestructionSavesTickerSettings()
{
    {
        auto window = makeWindow();
        namedChild<QPushButton>(*window, "btOk")->click();
        QVERIFY(window->runner());
        window->runner()->move(10, 20);
    }
    const QByteArray settings = settingsFile();
    QVERIFY(settings.contains("\"ViewRunner\"=dword:00000001"));
    QVERIFY(settings.contains("\"RunnerLeft\"=dword:0000000a"));
    QVERIFY(settings.contains("\"RunnerTop\"=dword:00000014"));

    // The next start with the archive filled shows the ticker where it was.
    auto window = makeWindow();
    QVERIFY(window->runner());
    QCOMPARE(window->runner()->pos(), QPoint(10, 20));
}

QTEST_MAIN(TestMainRunner)
#include "tst_mainrunner.moc"
