/*
 * Drives the main window by clicks, keys and setters and compares what its board, pages, status
 * line, tray tooltip, stored settings and archive show afterwards. One rates service lives for the
 * whole class, while init() and cleanup() give each test its own sandbox and an empty request log.
 * A window from makeWindow() starts offline unless passed "/g", so logged requests come from the
 * test's own steps. Tests that point the program at another server call m_service->publish()
 * again, since the address is shared by the process. Settings are read back only after the window
 * that wrote them is destroyed.
 */
#include "FileBytes.h"
#include "KeyboardWalk.h"
#include "MainWindowParts.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "app/MainSettings.h"
#include "app/PickMenu.h"
#include "app/TrayController.h"
#include "archive/ArchivePage.h"
#include "board/BoardRow.h"
#include "board/RatesBoard.h"
#include "catalogue/Catalogue.h"
#include "converter/ConverterPage.h"
#include "formats/registry/Registry.h"
#include "system/clock/Clock.h"
#include "widgets/CurrencyEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/MemoryTableModel.h"
#include "widgets/PageTabBar.h"
#include "widgets/ReadableColour.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The last day the service has rates for. The tests reach the days around it with addDays(), but
// the expected texts spell the same dates out, so a change here must be carried into those texts.
const QDate today(2024, 3, 15);

// Gives the form used both for the service's date keys and for typing into the date box,
// 15.03.2024 for the fixed day.
QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The real main window in a sandbox: settings, archive and temporary files in a temporary folder,
// today fixed, the local rates service with known quotations.
class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStart();
    void pickMenuGroups();
    void refreshShowsRisesAndFalls();
    void refreshForTomorrowIsGrey();
    void changeColoursReadInEveryTheme_data();
    void changeColoursReadInEveryTheme();
    void movesRows();
    void pointerFollowsMovedRow();
    void closeAndReopenTemplateRow();
    void switchingOnFetchesRate();
    void switchingOnWithoutDateStaysOffline();
    void archiveButtonShowsArchivePage();
    void actionButtonWithoutDate();
    void failedRefreshIsShownAndWindowGoesOn();
    void statusLineTellsWhatTheRefreshFound();
    void statusLineNamesTheLineFault_data();
    void statusLineNamesTheLineFault();
    void statusLineTellsArchiveNotUsable();
    void statusLineFollowsTheHourlySwitch();
    void pagesSetActionCaption();
    void settingsSurviveRestart();
    void archivePageFollowsTheArchive();
    void actionButtonSavesArchive();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void tabFollowsBoardOrder();
    void mnemonicsReachPagesAndButtons_data();
    void mnemonicsReachPagesAndButtons();
    void refreshAndQuitKeys();

private:
    // The window belongs to the caller, and its destruction at the end of a test comes before
    // cleanup() removes the sandbox it writes to.
    std::unique_ptr<TfmMain> makeWindow(const QStringList& arguments = {});

    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<RatesService> m_service;
};

void TestMainForm::initTestCase()
{
    // Has to precede the first window: the expected texts use Russian number forms, such as
    // 28,6123 with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(today);
    // Dollar rises, euro falls, pound stays; tomorrow has no quotation yet.
    const QJsonObject rates{{day(today.addDays(-1)), QJsonObject{{"R01235", QJsonArray{"1", "28,5000"}},
                                                                 {"R01239", QJsonArray{"1", "35,0000"}},
                                                                 {"R01035", QJsonArray{"1", "50,0000"}},
                                                                 {"R01010", QJsonArray{"1", "20,0000"}}}},
                            {day(today), QJsonObject{{"R01235", QJsonArray{"1", "28,6123"}},
                                                     {"R01239", QJsonArray{"1", "34,7500"}},
                                                     {"R01035", QJsonArray{"1", "50,0000"}},
                                                     {"R01010", QJsonArray{"1", "21,0000"}}}}};
    // Each day maps a currency's code to a pair whose second string is the rate. In the tests
    // R01235 is row 31, the dollar, R01239 row 32, the euro, R01035 row 5, the pound, and R01010
    // row 1.
    m_service = std::make_unique<RatesService>(rates);
    QVERIFY(m_service->isRunning());
    // From here on the program under test sends its requests to this service; the last publish()
    // called is the one that counts.
    m_service->publish();
}

void TestMainForm::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
    // The service outlives the single test, so without this a check for an empty log would see the
    // requests of an earlier one.
    m_service->resetRequests();
}

void TestMainForm::cleanup()
{
    m_sandbox.reset();
}

std::unique_ptr<TfmMain> TestMainForm::makeWindow(const QStringList& arguments)
{
    auto window = std::make_unique<TfmMain>(arguments, m_sandbox->path());
    window->showAsStarted();
    return window;
}

void TestMainForm::firstStart()
{
    auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Kovrida v 1.64"));
    // The pages keep their first size; the status line adds its own height below them.
    QCOMPARE(window->size(),
             QSize(425, 293 + window->findChild<QWidget*>("StatusLine")->sizeHint().height()));
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->currentWidget(), namedChild<QWidget>(*window, "tsCurs"));
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("&Валюты (3 из 135)"));
    // The numbers are catalogue indexes, listed from top to bottom. Row 1 exists as a widget too
    // but stays hidden until it is switched on.
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{5, 31, 32}));
    QVERIFY(!boardRow(*window, 1)->isVisible());
    QVERIFY(namedChild<QAction>(*window, "miRunner")->isChecked());
    QVERIFY(namedChild<QAction>(*window, "miAutoUpdate")->isChecked());
    QVERIFY(namedChild<QTimer>(*window, "tmUpdate")->isActive());
    QCOMPARE(namedChild<DateEdit>(*window, "edDate")->date(), today);
    QCOMPARE(window->findChild<ConverterPage*>()->fromValuta().row(), 0);
    QCOMPARE(window->findChild<ConverterPage*>()->intoValuta().row(), 1);
    QCOMPARE(window->findChild<ConverterPage*>()->summaDecimals(), 4);
    QVERIFY(!namedChild<QCheckBox>(*window, "cbDelta")->isChecked());
    // Without "/g" the start-up refresh stays offline: the empty archive has nothing.
    QCOMPARE(rateEdit(*window, 31)->text(), QStringLiteral("(не получен)"));
    QVERIFY(m_service->requests().isEmpty());
    // The archive page, made when the user first opens it, lists every currency from the first.
    auto* tabs = namedChild<PageTabBar>(*window, "pcTabs");
    QTest::mouseClick(
        tabs, Qt::LeftButton, {},
        tabs->tabRect(
                namedChild<QTabWidget>(*window, "pc")->indexOf(namedChild<QWidget>(*window, "tsArchive")))
            .center());
    QCOMPARE(namedChild<QComboBox>(*window, "cbValuta")->count(), 135);
    QCOMPARE(namedChild<QComboBox>(*window, "cbValuta")->currentText(),
             QStringLiteral("Австралийский доллар"));
}

void TestMainForm::pickMenuGroups()
{
    auto window = makeWindow();
    QStringList groups;
    // Entries without a submenu are passed over, so index 11 below is the twelfth letter group and
    // not the twelfth entry of the menu.
    for (QAction* action : namedChild<PickMenu>(*window, "pmValuta")->actions()) {
        if (action->menu())
            groups.append(action->text());
    }
    QCOMPARE(groups.size(), 26);
    QCOMPARE(groups.at(11), QStringLiteral("М..."));
    QVERIFY(valutaItem(*window, 31)->isChecked());
    QVERIFY(!valutaItem(*window, 1)->isChecked());
}

// The change in a tooltip is today's rate less that of the day before: 28,6123 - 28,5000 = +0,1123
// for the dollar and 34,7500 - 35,0000 = -0,25 for the euro. The pound stands at 50,0000 on both
// days, so its tooltip has the date line only.
void TestMainForm::refreshShowsRisesAndFalls()
{
    auto window = makeWindow();
    // The archive first learns yesterday's rates, then the board is refreshed for today.
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(-1));
    namedChild<QPushButton>(*window, "btOk")->click();
    namedChild<DateEdit>(*window, "edDate")->setDate(today);
    namedChild<QPushButton>(*window, "btOk")->click();

    CurrencyEdit* dollar = rateEdit(*window, 31);
    QCOMPARE(dollar->value(), 28.6123);
    QCOMPARE(dollar->text(), QStringLiteral("28,6123 р."));
    // On a white box this green has a contrast of about 5.1 and can stay as it is. Plain red has
    // about 4.0, under the 4.5 asked for below, which is why the euro's channels are only bounded
    // and no exact colour is given.
    QCOMPARE(dollar->palette().color(QPalette::Text), QColor(0, 128, 0));
    QCOMPARE(dollar->toolTip(), QStringLiteral("Курс на 15.03.2024\nИзменение +0,1123"));
    CurrencyEdit* euro = rateEdit(*window, 32);
    // Red, darkened as far as plain red needs to read well on the box.
    const QColor fall = euro->palette().color(QPalette::Text);
    QVERIFY(fall.red() > 200 && fall.green() == 0 && fall.blue() == 0);
    QVERIFY(ReadableColour::contrastRatio(fall, euro->palette().color(QPalette::Base)) >= 4.5);
    QCOMPARE(euro->toolTip(), QStringLiteral("Курс на 15.03.2024\nИзменение -0,25"));
    CurrencyEdit* pound = rateEdit(*window, 5);
    QCOMPARE(pound->toolTip(), QStringLiteral("Курс на 15.03.2024"));
    // A refresh for today that found rates ends the hourly update.
    QVERIFY(!namedChild<QTimer>(*window, "tmUpdate")->isActive());
    QVERIFY(namedChild<QAction>(*window, "miAutoUpdate")->isChecked());
}

void TestMainForm::changeColoursReadInEveryTheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestMainForm::changeColoursReadInEveryTheme()
{
    QFETCH(bool, dark);
    const QPalette original = QApplication::palette();
    if (dark) {
        // As desktop dark themes give it: light text on dark grounds.
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(53, 53, 53));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(42, 42, 42));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Button, QColor(53, 53, 53));
        palette.setColor(QPalette::ButtonText, Qt::white);
        // Set before the window is made, so the row colours are worked out against the dark box
        // from the start.
        QApplication::setPalette(palette);
    }
    auto window = makeWindow();
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(-1));
    namedChild<QPushButton>(*window, "btOk")->click();
    namedChild<DateEdit>(*window, "edDate")->setDate(today);
    namedChild<QPushButton>(*window, "btOk")->click();
    // Rise, fall and unchanged today; grey for a day without a new quotation.
    QList<QColor> seen;
    // Two passes over rows 5, 31 and 32 fill the list: places 0 to 2 hold unchanged, rise and
    // fall, places 3 to 5 the same rows in grey. Place 1 is thus the risen dollar, 2 the fallen
    // euro and 4 the grey dollar.
    const auto checkRows = [&] {
        for (int index : {5, 31, 32}) {
            CurrencyEdit* edit = rateEdit(*window, index);
            const QColor text = edit->palette().color(QPalette::Text);
            seen.append(text);
            QVERIFY2(ReadableColour::contrastRatio(text, edit->palette().color(QPalette::Base)) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2")
                                    .arg(text.name(), edit->palette().color(QPalette::Base).name())));
        }
    };
    checkRows();
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(1));
    namedChild<QPushButton>(*window, "btOk")->click();
    checkRows();
    // The palette belongs to the whole application, so it is put back before the last checks,
    // which could end the function early and leave later tests in the dark theme.
    QApplication::setPalette(original);
    // Rise, fall and grey are told apart.
    QVERIFY(seen.at(1) != seen.at(2));
    QVERIFY(seen.at(4) != seen.at(1));
}

// The service has nothing for 16.03.2024, so the board falls back on the rate of 15.03.2024 and
// marks it grey, with that rate's own date in the tooltip. The hourly timer keeps running, unlike
// after a refresh that found today's rates.
void TestMainForm::refreshForTomorrowIsGrey()
{
    auto window = makeWindow();
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(1));
    namedChild<QPushButton>(*window, "btOk")->click();
    CurrencyEdit* dollar = rateEdit(*window, 31);
    QCOMPARE(dollar->value(), 28.6123);
    // Grey, darkened as far as it needs to read well on the box.
    const QColor stale = dollar->palette().color(QPalette::Text);
    // Equal channels make it a grey. Mid grey 128 reaches only about 3.9 on white, hence a darker
    // value is allowed, while the lower bound keeps it clear of black text.
    QVERIFY(stale.red() == stale.green() && stale.green() == stale.blue() && stale.red() <= 128 &&
            stale.red() > 90);
    QVERIFY(ReadableColour::contrastRatio(stale, dollar->palette().color(QPalette::Base)) >= 4.5);
    QCOMPARE(dollar->toolTip(), QStringLiteral("Курс на 15.03.2024"));
    QVERIFY(namedChild<QTimer>(*window, "tmUpdate")->isActive());
}

void TestMainForm::movesRows()
{
    auto window = makeWindow();
    QToolButton* up = rowButton(*window, 32, "sb3");
    QToolButton* down = rowButton(*window, 32, "sb4");
    QVERIFY(up && down);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{5, 32, 31}));
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton); // the top row stays
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{32, 5, 31}));
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{5, 32, 31}));

    // The places the window keeps are the ones it saves with the settings.
    window.reset();
    Registry registry;
    QVERIFY(registry.OpenKey(QString::fromLatin1(MainSettings::Key), false));
    // The numbers fit an exchange of places between neighbours. Row 32 first swaps with row 31 and
    // holds place 31, then takes place 5 from the pound and gives it back, so it ends with 31
    // while row 31 keeps 32. The name of the stored value is built from ValutaId, not from the
    // catalogue index.
    QCOMPARE(registry.ReadInteger(QStringLiteral("Order%1").arg(valutaInfo(CatalogueIndex(32)).ValutaId)),
             std::optional<quint32>(31));
    QCOMPARE(registry.ReadInteger(QStringLiteral("Order%1").arg(valutaInfo(CatalogueIndex(31)).ValutaId)),
             std::optional<quint32>(32));
}

// The pointer is carried along with the row, so pressing again and again keeps moving the same
// one. Each step is one row height, 21 pixels: the pound goes from the first place to the third
// and the pointer by 42 in total.
void TestMainForm::pointerFollowsMovedRow()
{
    auto window = makeWindow();
    QToolButton* down = rowButton(*window, 5, "sb4");
    QVERIFY(down);
    const QPoint onButton = down->mapToGlobal(down->rect().center());
    QCursor::setPos(onButton);
    down->click();
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{31, 5, 32}));
    QCOMPARE(QCursor::pos(), onButton + QPoint(0, 21));
    QCOMPARE(down->mapToGlobal(down->rect().center()), QCursor::pos());
    down->click();
    QCOMPARE(QCursor::pos(), onButton + QPoint(0, 42));
    down->click(); // the bottom row: nothing moves
    QCOMPARE(QCursor::pos(), onButton + QPoint(0, 42));
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{31, 32, 5}));
}

// Row 1 is shown by the board's template row, and closing hides that widget without deleting it:
// the pointer taken here is still used after the close and must be the same after reopening.
// scrollRange() changes by 21 for each row, 84 with four rows and 63 with three.
void TestMainForm::closeAndReopenTemplateRow()
{
    auto window = makeWindow();
    valutaItem(*window, 1)->trigger();
    BoardRow* templateRow = namedChild<RatesBoard>(*window, "Panel5")->templateRow();
    QCOMPARE(boardRow(*window, 1), templateRow);
    QVERIFY(templateRow->isVisible());
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{1, 5, 31, 32}));
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("&Валюты (4 из 135)"));
    QCOMPARE(namedChild<RatesBoard>(*window, "Panel5")->scrollRange(), 4 * 21);

    QTest::mouseClick(rowButton(*window, 1, "sb2"), Qt::LeftButton);
    QVERIFY(!templateRow->isVisible());
    QVERIFY(!valutaItem(*window, 1)->isChecked());
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("&Валюты (3 из 135)"));
    QCOMPARE(namedChild<RatesBoard>(*window, "Panel5")->scrollRange(), 3 * 21);

    valutaItem(*window, 1)->trigger();
    QCOMPARE(boardRow(*window, 1), templateRow);
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{1, 5, 31, 32}));
}

// Switching a currency on asks for that currency alone: the range starts and ends on the day in
// the date box, and the code is that of row 1. The start was offline and init() emptied the log,
// so first() is this request.
void TestMainForm::switchingOnFetchesRate()
{
    auto window = makeWindow();
    valutaItem(*window, 1)->trigger();
    QCOMPARE(rateEdit(*window, 1)->value(), 21.0);
    QCOMPARE(m_service->requests().first(),
             QStringLiteral(
                 "/scripts/XML_dynamic.asp?date_req1=15/03/2024&date_req2=15/03/2024&VAL_NM_RQ=R01010"));
}

void TestMainForm::switchingOnWithoutDateStaysOffline()
{
    auto window = makeWindow();
    // A widget gets the keyboard focus only once its window is active, so the wait comes before
    // setFocus().
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    namedChild<DateEdit>(*window, "edDate")->setFocus();
    QTest::keyClick(namedChild<DateEdit>(*window, "edDate"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(namedChild<DateEdit>(*window, "edDate"), Qt::Key_Delete);
    QVERIFY(!namedChild<DateEdit>(*window, "edDate")->date().isValid());
    // With the box emptied there is no day to ask for: the row still opens and is counted in the
    // caption, but its rate stays marked as not received.
    valutaItem(*window, 1)->trigger();
    QVERIFY(m_service->requests().isEmpty());
    QVERIFY(boardRow(*window, 1)->isVisible());
    QCOMPARE(rateEdit(*window, 1)->text(), QStringLiteral("(не получен)"));
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("&Валюты (4 из 135)"));
}

void TestMainForm::archiveButtonShowsArchivePage()
{
    auto window = makeWindow();
    QTest::mouseClick(rowButton(*window, 32, "sb"), Qt::LeftButton);
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->currentWidget(),
             namedChild<QWidget>(*window, "tsArchive"));
    QCOMPARE(namedChild<QComboBox>(*window, "cbValuta")->currentText(), QStringLiteral("Евро"));
    QCOMPARE(namedChild<QPushButton>(*window, "btOk")->text(), QStringLiteral("&Сохранить"));
}

void TestMainForm::actionButtonWithoutDate()
{
    auto window = makeWindow();
    namedChild<DateEdit>(*window, "edDate")->setDate(QDate());
    QString message;
    // Armed before the click: the box opens while click() is running, and the text is compared as
    // soon as the call comes back.
    ModalAnswers::acceptMessageBox(&message);
    namedChild<QPushButton>(*window, "btOk")->click();
    QCOMPARE(message, QStringLiteral("Не введена дата"));
    QVERIFY(m_service->requests().isEmpty());
    QCOMPARE(window->focusWidget(), namedChild<DateEdit>(*window, "edDate"));
}

void TestMainForm::failedRefreshIsShownAndWindowGoesOn()
{
    auto window = makeWindow();
    // A service behind a proxy that wants credentials; the user refuses to give them.
    RatesService proxy({QStringLiteral("--mode"), QStringLiteral("proxy")});
    QVERIFY(proxy.isRunning());
    proxy.publish();
    QString shown;
    int asked = 0;
    // Both answers are set up before the click, one for the request for credentials and one for
    // the message that follows the refusal.
    ModalAnswers::refuseCredentials(window.get(), &asked);
    ModalAnswers::acceptNextMessageBox(window.get(), &shown);
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    // Put back before the checks, so that neither the second click nor the tests after a failed
    // check meet the proxy.
    m_service->publish();
    QTRY_COMPARE(shown, QStringLiteral("Невозможно установить соединение."));
    QVERIFY(window->findChild<QLabel*>("lbRatesStatus")
                ->text()
                .contains("прокси-сервер требует пароль, его ввод отменён"));

    // The window goes on: the next click fetches the rates.
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QVERIFY(!m_service->requests().isEmpty());
    QCOMPARE(rateEdit(*window, 31)->value(), 28.6123);
}

void TestMainForm::statusLineTellsWhatTheRefreshFound()
{
    auto window = makeWindow();
    auto* status = window->findChild<QLabel*>("lbRatesStatus");
    QVERIFY(status);
    QWidget* line = window->findChild<QWidget*>("StatusLine");
    // Along the bottom, under the pages and the download progress.
    QCOMPARE(line->geometry().bottom(), window->rect().bottom());
    // The time is worked out from the timer's own remaining interval: at 10:20 with 3,600,000 ms
    // left the line ends in 11:20. The format drops the seconds.
    QCOMPARE(status->text(),
             QStringLiteral("Курсы на 15.03.2024 не получены: в архиве их нет, а сервис не запрашивался. "
                            "Следующая попытка в %1")
                 .arg(QTime::currentTime()
                          .addMSecs(namedChild<QTimer>(*window, "tmUpdate")->remainingTime())
                          .toString("HH:mm")));

    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Курсы ЦБ РФ на 15.03.2024"));
    QVERIFY(namedChild<QSystemTrayIcon>(*window, "TrayIcon")
                ->toolTip()
                .endsWith(QStringLiteral("\nКурсы ЦБ РФ на 15.03.2024")));

    namedChild<DateEdit>(*window, "edDate")->setFocus();
    namedChild<DateEdit>(*window, "edDate")->selectAll();
    QTest::keyClicks(namedChild<DateEdit>(*window, "edDate"), day(today.addDays(1)));
    // Enter in the date box sets off the refresh, as the action button does. 16.03.2024 has no
    // rates, so the line names both the day of the rates shown and the day asked for.
    QTest::keyClick(namedChild<DateEdit>(*window, "edDate"), Qt::Key_Return);
    QCOMPARE(status->text(), QStringLiteral("Курсы ЦБ РФ на 15.03.2024 — новых на 16.03.2024 нет"));

    // Nothing answers: the reason, with the host.
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    // Ten days back is 05.03.2024, before the only day this sandbox's archive holds by now, so no
    // older rate can stand in and the failure itself is reported.
    namedChild<DateEdit>(*window, "edDate")->selectAll();
    QTest::keyClicks(namedChild<DateEdit>(*window, "edDate"), day(today.addDays(-10)));
    QTest::keyClick(namedChild<DateEdit>(*window, "edDate"), Qt::Key_Return);
    m_service->publish();
    QCOMPARE(
        status->text(),
        QStringLiteral("Курсы на 05.03.2024 не получены: нет ответа от сервера 127.0.0.1:9: нет соединения"));
    QVERIFY(namedChild<QSystemTrayIcon>(*window, "TrayIcon")->toolTip().contains(status->text()));
}

void TestMainForm::statusLineNamesTheLineFault_data()
{
    // {host} and {port} in the reasons stand for values known only once the service of the row is
    // running; the test fills them in.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("over 32 MB") << QStringList{"--mode", "huge"}
                                << "ответ сервера {host} больше 32 МБ, документ курсов не бывает так велик";
    QTest::newRow("403") << QStringList{"--mode", "status403"}
                         << "сервер {host} отказал в доступе (код 403): запрос остановила защита сервиса";
    QTest::newRow("redirect to another host")
        << QStringList{"--mode", "redirect-away"}
        << "сервер {host} перенаправил запрос на «http://localhost:{port}/moved/scripts/XML_daily.asp?"
           "date_req=15/03/2024»; по перенаправлению на другой сервер или без шифрования программа не идёт";
}

void TestMainForm::statusLineNamesTheLineFault()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    RatesService faulty(arguments);
    QVERIFY(faulty.isRunning());
    faulty.publish();
    auto window = makeWindow();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    m_service->publish();
    const QString port = QString::number(faulty.port());
    const QString status = window->findChild<QLabel*>("lbRatesStatus")->text();
    // {host} is replaced by address and port together, {port} by the number alone. Only the start
    // is compared, as the line can go on with the time of the next attempt.
    QVERIFY2(status.startsWith(QStringLiteral("Курсы на 15.03.2024 не получены: ") +
                               reason.replace(QLatin1String("{host}"), QStringLiteral("127.0.0.1:") + port)
                                   .replace(QLatin1String("{port}"), port)),
             qPrintable(status));
}

void TestMainForm::statusLineTellsArchiveNotUsable()
{
    const QString table = m_sandbox->filePath(QStringLiteral("Valuta.DBF"));
    // Written before the window is made, so that its start already meets the unusable table. The
    // last check makes sure that the file is neither replaced nor emptied.
    writeAll(table, "not a table");
    auto window = makeWindow();
    auto* archive = window->findChild<QLabel*>("lbArchiveStatus");
    QVERIFY(archive->isVisible());
    QVERIFY2(archive->text().startsWith(QStringLiteral("Архив: ")), qPrintable(archive->text()));
    QVERIFY(namedChild<QSystemTrayIcon>(*window, "TrayIcon")->toolTip().contains(archive->text()));
    // The file stays as it was.
    QCOMPARE(readAll(table), QByteArray("not a table"));
}

// The time of the next hourly attempt comes and goes with the switch, not at the next refresh.
void TestMainForm::statusLineFollowsTheHourlySwitch()
{
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* status = window->findChild<QLabel*>("lbRatesStatus");
    auto* pmValuta = namedChild<PickMenu>(*window, "pmValuta");
    auto* tmUpdate = namedChild<QTimer>(*window, "tmUpdate");
    const QString found =
        QStringLiteral("Курсы на 15.03.2024 не получены: в архиве их нет, а сервис не запрашивался");
    // Works the switch as a user does: opens the menu with its button, then clicks in the middle
    // of the entry. Opening and closing are both waited for, so that the second use starts from a
    // closed menu.
    const auto clickHourlySwitch = [&] {
        QTest::mouseClick(namedChild<QPushButton>(*window, "btValuta"), Qt::LeftButton);
        QTRY_VERIFY(pmValuta->isVisible());
        QTest::mouseClick(pmValuta, Qt::LeftButton, {},
                          pmValuta->actionGeometry(namedChild<QAction>(*pmValuta, "miAutoUpdate")).center());
        QTRY_VERIFY(!pmValuta->isVisible());
    };
    QVERIFY(status->text().startsWith(found + QStringLiteral(". Следующая попытка в ")));

    clickHourlySwitch();
    QVERIFY(!namedChild<QAction>(*pmValuta, "miAutoUpdate")->isChecked());
    // The test asks for no refresh in between, so the sentence about the next attempt has to go
    // away by the switch alone, while the rest of the line stays word for word, in the tray
    // tooltip too.
    QCOMPARE(status->text(), found);
    QVERIFY(namedChild<QSystemTrayIcon>(*window, "TrayIcon")->toolTip().endsWith(u'\n' + found));

    clickHourlySwitch();
    QVERIFY(namedChild<QAction>(*pmValuta, "miAutoUpdate")->isChecked());
    QCOMPARE(status->text(),
             found + QStringLiteral(". Следующая попытка в %1")
                         .arg(QTime::currentTime().addMSecs(tmUpdate->remainingTime()).toString("HH:mm")));
}

void TestMainForm::pagesSetActionCaption()
{
    auto window = makeWindow();
    const QStringList captions{"&Получить курсы", "&Пересчитать", "&Сохранить", "&Посетить сайт"};
    // Page 0 comes last because the window opens on it: setting the same index at once would
    // change nothing, whereas here the return to it is tested.
    for (int page : {1, 2, 3, 0}) {
        namedChild<QTabWidget>(*window, "pc")->setCurrentIndex(page);
        QCOMPARE(namedChild<QPushButton>(*window, "btOk")->text(), captions[page]);
    }
}

// The end of the inner block destroys the first window, and its settings are in the store by then;
// the second window is made from the same sandbox. Row 1 was opened and row 32 moved above row 31,
// which gives {1, 5, 32, 31}.
void TestMainForm::settingsSurviveRestart()
{
    {
        auto window = makeWindow();
        valutaItem(*window, 1)->trigger();
        QTest::mouseClick(rowButton(*window, 32, "sb3"), Qt::LeftButton);
        namedChild<QAction>(*window, "miRunner")->setChecked(false);
        window->resize(600, 400);
        window->findChild<ConverterPage*>()->setValutas(CatalogueIndex(31), CatalogueIndex(32));
    }
    auto window = makeWindow();
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{1, 5, 32, 31}));
    QVERIFY(!namedChild<QAction>(*window, "miRunner")->isChecked());
    QCOMPARE(window->size(), QSize(600, 400));
    QCOMPARE(window->findChild<ConverterPage*>()->fromValuta().row(), 31);
    QCOMPARE(window->findChild<ConverterPage*>()->intoValuta().row(), 32);
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("&Валюты (4 из 135)"));
}

void TestMainForm::archivePageFollowsTheArchive()
{
    // With "/g" the start-up refresh asks the service and stores today's rates, which gives the
    // dollar its one archive record below.
    auto window = makeWindow({QStringLiteral("/g")});
    // The first visit makes the page and loads the first currency of the list, which has no rates
    // yet.
    QVERIFY(!namedChild<ArchivePage>(*window, "tsArchive"));
    // Until the first visit another widget carries this name, so the lookup by the type
    // ArchivePage finds nothing; afterwards the real page answers to it.
    namedChild<QTabWidget>(*window, "pc")->setCurrentWidget(namedChild<QWidget>(*window, "tsArchive"));
    ArchivePage* page = namedChild<ArchivePage>(*window, "tsArchive");
    QVERIFY(page);
    QVERIFY(page->isListOpen());
    QCOMPARE(page->panelText(1), QStringLiteral("Записей: 0"));

    // The dollar's archive button: the start-up stored today's rate.
    namedChild<QTabWidget>(*window, "pc")->setCurrentWidget(namedChild<QWidget>(*window, "tsCurs"));
    QTest::mouseClick(rowButton(*window, 31, "sb"), Qt::LeftButton);
    QCOMPARE(page->valutaIndex(), CatalogueIndex(31));
    QCOMPARE(namedChild<MemoryTableModel>(*page, "taArchive")->rowCount(), 1);

    // A rate of the dollar stored by a refresh closes the list; showing the page reloads it.
    namedChild<QTabWidget>(*window, "pc")->setCurrentWidget(namedChild<QWidget>(*window, "tsCurs"));
    namedChild<DateEdit>(*window, "edDate")->setDate(today.addDays(-1));
    // Stores the rate of 14.03.2024, so the list holds two records once it is loaded again, and
    // the cursor then stands on the day the date box shows.
    namedChild<QPushButton>(*window, "btOk")->click();
    QVERIFY(!page->isListOpen());
    namedChild<QTabWidget>(*window, "pc")->setCurrentWidget(namedChild<QWidget>(*window, "tsArchive"));
    QCOMPARE(namedChild<MemoryTableModel>(*page, "taArchive")->rowCount(), 2);
    QCOMPARE(namedChild<MemoryTableModel>(*page, "taArchive")
                 ->value(namedChild<DataGrid>(*page, "dbArchive")->currentRow(), 0)
                 .toDate(),
             today.addDays(-1));

    // The date typed in the date box moves the cursor on the archive page.
    namedChild<DateEdit>(*window, "edDate")->setText(day(today));
    QCOMPARE(namedChild<MemoryTableModel>(*page, "taArchive")
                 ->value(namedChild<DataGrid>(*page, "dbArchive")->currentRow(), 0)
                 .toDate(),
             today);
    namedChild<DateEdit>(*window, "edDate")->setText(day(today.addDays(-1)));
    QCOMPARE(namedChild<MemoryTableModel>(*page, "taArchive")
                 ->value(namedChild<DataGrid>(*page, "dbArchive")->currentRow(), 0)
                 .toDate(),
             today.addDays(-1));
}

void TestMainForm::actionButtonSavesArchive()
{
    auto window = makeWindow({QStringLiteral("/g")});
    QTest::mouseClick(rowButton(*window, 31, "sb"), Qt::LeftButton);
    namedChild<DateEdit>(*window, "edDate")->setDate(QDate());
    ModalAnswers::FileDialogSeen seen;
    // The name is given without an extension, and the file is written as kurs.txt. Its lines are
    // parted by CR LF, with a tab between the columns and no line break after the last record.
    ModalAnswers::answerFileDialog(1, m_sandbox->filePath(QStringLiteral("kurs")), &seen);
    namedChild<QPushButton>(*window, "btOk")->click();
    QVERIFY(seen.shown);
    QCOMPARE(QString::fromUtf8(readAll(m_sandbox->filePath(QStringLiteral("kurs.txt")))),
             QStringLiteral("Дата\tКурс\r\n15.03.2024\t28,6123 р."));
}

void TestMainForm::enterPressesFocusedButton_data()
{
    // An underscore and a number in a name give the catalogue index of the row the button sits in,
    // so sb3_32 belongs to the euro's row.
    QTest::addColumn<QString>("button");
    QTest::newRow("Выход") << QStringLiteral("Button2");
    QTest::newRow("Свернуть") << QStringLiteral("Button1");
    QTest::newRow("Настройка") << QStringLiteral("btValuta");
    QTest::newRow("row archive") << QStringLiteral("sb_31");
    QTest::newRow("row close") << QStringLiteral("sb2_32");
    QTest::newRow("row up") << QStringLiteral("sb3_32");
}

void TestMainForm::enterPressesFocusedButton()
{
    QFETCH(QString, button);
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* target = window->findChild<QAbstractButton*>(button);
    QVERIFY(target);
    QSignalSpy pressed(target, &QAbstractButton::clicked);
    // btOk is watched as well, because Enter must go to the button with the focus and not to the
    // window's action button.
    QSignalSpy actionPressed(namedChild<QPushButton>(*window, "btOk"), &QAbstractButton::clicked);
    QVERIFY(KeyboardWalk::tabTo(*window, button));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // btValuta opens this menu; for the other buttons it is closed already and the call changes
    // nothing.
    namedChild<PickMenu>(*window, "pmValuta")->close();
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(actionPressed.count(), 0);
    // The action button would have fetched today's rates.
    QVERIFY(m_service->requests().isEmpty());
}

void TestMainForm::tabFollowsBoardOrder()
{
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(rowButton(*window, 32, "sb3"), Qt::LeftButton);
    QCOMPARE(rowOrderOnScreen(*window), (QList<int>{5, 32, 31}));
    // From the top row's first button, Tab walks every control of each row, row by row.
    QVERIFY(KeyboardWalk::tabTo(*window, QStringLiteral("sb3_5")));
    QList<int> rowsVisited;
    // Three rows of six controls make 18 presses. A row is noted only when it differs from the
    // last one noted, so six stops in row 5 give one entry, and a Tab that strayed back to an
    // earlier row would add a fourth. Focus outside the rows fails the cast.
    for (int presses = 0; presses < 3 * 6; ++presses) {
        const auto* row = qobject_cast<BoardRow*>(QApplication::focusWidget()->parentWidget());
        QVERIFY(row);
        if (rowsVisited.isEmpty() || rowsVisited.last() != row->index().row())
            rowsVisited.append(row->index().row());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(rowsVisited, (QList<int>{5, 32, 31}));
}

// Alt and a caption's underlined letter, as a Russian keyboard sends them.
void TestMainForm::mnemonicsReachPagesAndButtons_data()
{
    QTest::addColumn<int>("letter");
    QTest::addColumn<int>("page");       // the page in front afterwards
    QTest::addColumn<QString>("button"); // pressed, or empty
    QTest::newRow("Калькулятор") << int(u'К') << 1 << QString();
    QTest::newRow("Архив") << int(u'А') << 2 << QString();
    QTest::newRow("Инфо") << int(u'И') << 3 << QString();
    QTest::newRow("Валюты") << int(u'В') << 0 << QString();
    QTest::newRow("Получить курсы") << int(u'П') << 0 << QStringLiteral("btOk");
    QTest::newRow("Настройка") << int(u'Н') << 0 << QStringLiteral("btValuta");
    QTest::newRow("Свернуть") << int(u'Е') << 0 << QStringLiteral("Button1");
    QTest::newRow("Выход") << int(u'Х') << 0 << QStringLiteral("Button2");
}

void TestMainForm::mnemonicsReachPagesAndButtons()
{
    QFETCH(int, letter);
    QFETCH(int, page);
    QFETCH(QString, button);
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* pc = namedChild<QTabWidget>(*window, "pc");
    // Away from the page first, so that coming to it shows.
    pc->setCurrentIndex(page == 1 ? 2 : 1);
    // Pressing a button leaves the page as it is, so those rows start on page 0, where the action
    // button has the caption "Получить курсы" with its letter П.
    if (page == 0 && !button.isEmpty())
        pc->setCurrentIndex(0);
    std::unique_ptr<QSignalSpy> pressed;
    if (!button.isEmpty())
        pressed = std::make_unique<QSignalSpy>(window->findChild<QAbstractButton*>(button),
                                               &QAbstractButton::clicked);
    // Where a pressed button opens a menu, the menu is closed again.
    QTimer::singleShot(400, window.get(), [&window] { namedChild<PickMenu>(*window, "pmValuta")->close(); });
    const QChar upper = QChar(letter).toUpper();
    // For a Cyrillic letter the key code is its Unicode value: К is sent as key 0x41A with the
    // text "к" and Alt held.
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(upper.unicode()),
                        QString(upper.toLower()), Qt::AltModifier);
    QCOMPARE(pc->currentIndex(), page);
    if (pressed)
        QTRY_COMPARE(pressed->count(), 1);
}

// F5 fetches the board's rates of the date shown whatever page is in front; Ctrl+Q quits as
// "Выход" does.
void TestMainForm::refreshAndQuitKeys()
{
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    namedChild<QTabWidget>(*window, "pc")->setCurrentIndex(2);
    QCOMPARE(rateEdit(*window, 31)->text(), QStringLiteral("(не получен)"));
    // Page 2 is the archive, where the action button would save; F5 refreshes the board behind it
    // and leaves the page in front.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(rateEdit(*window, 31)->value(), 28.6123);
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->currentIndex(), 2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
}

// Makes a QApplication, which widgets need, and then runs the test slots one after another. The
// .moc include below is needed because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
