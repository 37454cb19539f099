/*
 * Drives the calculator page inside the main window, by mouse and keys where the user's way
 * matters and by setters elsewhere, and reads the outcome from the result fields, their tooltips
 * and the list of requests the rates service received. One service with a fixed table of rates
 * lives for the whole run. Each test, and each data row, gets a fresh settings folder and a new
 * window, so its first conversion has to fetch rates and a later one can find them in the archive.
 * The expected sums follow from the table in initTestCase, so a changed rate there changes them
 * too.
 */
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "TextRoom.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "catalogue/Catalogue.h"
#include "converter/ConverterPage.h"
#include "system/clock/Clock.h"
#include "widgets/CalendarPopup.h"
#include "widgets/CurrencyEdit.h"
#include "widgets/DateEdit.h"
#include "widgets/PageTabBar.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

const QDate today(2024, 3, 15);
const QDate yesterday = today.addDays(-1);
// These are positions in the catalogue, not currency codes. initTestCase compares each with its
// ValutaId, so a reordered catalogue stops the run there instead of giving puzzling sums later.
constexpr int aud = 1;  // never quoted by the service below
constexpr int gbp = 5;  // quoted at 0 today
constexpr int jod = 38; // quoted monthly, also in 2024
constexpr int usd = 31;
constexpr int eur = 32;

// Serves both as the key of a day in the service's table and as the text typed into the date
// field.
QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The calculator page inside the real main window: settings and archive in a temporary folder,
// today fixed, rates from the local rates service and then from the archive.
class TestConverterPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void conversions_data();
    void conversions();
    void unknownOnEitherSide_data();
    void unknownOnEitherSide();
    void targetKeepsChoiceOrFallsBack();
    void pickThroughAccessibilityConverts_data();
    void pickThroughAccessibilityConverts();
    void programmaticChangesConvertNothing();
    void everyKeystrokeConverts();
    void userChangeWithoutDate();
    void calendarPickConverts();
    void refusedCredentialsKeepTheResult();
    void decimalsButtons();
    void markupFields();
    void largeSumsShownWhole_data();
    void largeSumsShownWhole();
    void settingsSurviveRestart();

private:
    // Also stands for a restart of the program: called a second time in a test, it replaces the
    // window but keeps the folder.
    void makeWindow();
    // Looked up anew on each call, since makeWindow replaces the window and a kept pointer would
    // then dangle.
    ConverterPage* page() const { return m_window->findChild<ConverterPage*>(); }
    template <class T> T* control(const char* name) const { return namedChild<T>(*page(), name); }
    // Picks a currency in a list as the user does: through its drop-down list.
    void pick(QComboBox* list, int valuta);
    // Accepts the message box the next action shows and returns its text.
    QString messageOf(const std::function<void()>& action);

    // Declared before the window, so that it is destroyed after it: the window writes its settings
    // into this folder as it goes.
    std::unique_ptr<UserSandbox> m_sandbox;
    // Made once in initTestCase and shared by the tests, which is why they clear its list of
    // requests.
    std::unique_ptr<RatesService> m_service;
    std::unique_ptr<TfmMain> m_window;
};

// Sets what the later tests take for granted: the Russian locale, with its decimal comma and
// no-break space between thousands, the fixed day and the running service. A failure here keeps
// the other tests from running.
void TestConverterPage::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(today);
    QCOMPARE(valutaInfo(CatalogueIndex(jod)).ValutaId, 400);
    QVERIFY(valutaInfo(CatalogueIndex(jod)).Monthly);
    QCOMPARE(valutaInfo(CatalogueIndex(usd)).ValutaId, 840);
    QCOMPARE(valutaInfo(CatalogueIndex(eur)).ValutaId, 978);
    QCOMPARE(valutaInfo(CatalogueIndex(gbp)).ValutaId, 826);
    QCOMPARE(valutaInfo(CatalogueIndex(aud)).ValutaId, 36);
    // The Jordanian dinar is quoted on the last day of February, the dollar on that day too.
    const QJsonObject rates{{day(QDate(2024, 3, 1)), QJsonObject{{"R01235", QJsonArray{"1", "73,5803"}}}},
                            {day(QDate(2024, 2, 29)), QJsonObject{{"R01285", QJsonArray{"1", "12,0000"}},
                                                                  {"R01235", QJsonArray{"1", "24,0000"}}}},
                            {day(yesterday), QJsonObject{{"R01235", QJsonArray{"1", "25,5000"}},
                                                         {"R01239", QJsonArray{"1", "27,0000"}}}},
                            {day(today), QJsonObject{{"R01235", QJsonArray{"1", "25,0000"}},
                                                     {"R01239", QJsonArray{"1", "27,1234"}},
                                                     {"R01035", QJsonArray{"1", "0,0000"}}}}};
    // The rates are texts with a decimal comma. The dollar differs on each of the four days
    // (73,5803, 24, 25,5 and 25), so a sum shows which day's rate was used.
    m_service = std::make_unique<RatesService>(rates);
    QVERIFY(m_service->isRunning());
    // Makes this service the one the program asks. refusedCredentialsKeepTheResult puts another in
    // its place for a while and then calls this again.
    m_service->publish();
}

// The folder has to exist first, because makeWindow hands its path to the window.
void TestConverterPage::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
    makeWindow();
}

// The reverse order of init: the window still saves into the folder while it is being destroyed.
void TestConverterPage::cleanup()
{
    m_window.reset();
    m_sandbox.reset();
}

void TestConverterPage::makeWindow()
{
    m_window.reset(); // the window before saves its settings first
    // Without the reset above, this assignment would build the new window before destroying the
    // old one, and it would read the settings before they were saved.
    m_window = std::make_unique<TfmMain>(QStringList{}, m_sandbox->path());
    m_window->showAsStarted();
    m_window->activateWindow();
    // Key presses and focus checks depend on an active window, so the page is not touched before
    // the window system reports it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The calculator's page tab, clicked as the user opens the page.
    auto* tabs = namedChild<PageTabBar>(*m_window, "pcTabs");
    // The tab is found by its page widget, so the order of the tabs may change without breaking
    // the tests.
    const int tab =
        namedChild<QTabWidget>(*m_window, "pc")->indexOf(namedChild<QWidget>(*m_window, "tsCalc"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QCOMPARE(namedChild<QTabWidget>(*m_window, "pc")->currentIndex(), tab);
    // Cleared last, so that requests() holds only what is asked once the page is open.
    m_service->resetRequests();
}

// A failed check in here returns from pick alone; the failure is recorded, but the calling test
// carries on with its next line.
void TestConverterPage::pick(QComboBox* list, int valuta)
{
    // The row is searched by its data because it need not equal the catalogue position: the target
    // list leaves out the source's currency.
    const int position = list->findData(valuta);
    QVERIFY(position >= 0);
    list->setFocus();
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    // What the window system says of the opened list arrives before the user's next key: left
    // for later, it would make the closed list the active window.
    QCoreApplication::processEvents();
    // This only marks the row; the Return key below is what picks it and sets off the conversion.
    list->view()->setCurrentIndex(list->model()->index(position, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
    QTRY_VERIFY(!list->view()->isVisible());
    QCOMPARE(ConverterPage::selectedValuta(list), valuta);
}

// The answer is arranged before the action runs, because a modal box holds the action up until
// somebody closes it. The text goes into a local variable, so the box must be shown and closed
// before the action returns.
QString TestConverterPage::messageOf(const std::function<void()>& action)
{
    QString message;
    ModalAnswers::acceptMessageBox(&message);
    action();
    return message;
}

// Today the dollar is 25 roubles and the euro 27,1234; yesterday the dollar was 25,5. So 1000
// roubles make 1000 / 25 = 40 dollars, and 100 euros make 2712,34 / 25 = 108,4936. Fields show at
// least two decimals, even when the sum is rounded to fewer.
void TestConverterPage::conversions_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("into");
    QTest::addColumn<double>("sum");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("markup");
    QTest::addColumn<QString>("into_shown");
    QTest::addColumn<QString>("summa_shown");
    QTest::addColumn<QString>("hint");

    const QString onToday = QStringLiteral("Сумма на 15.03.2024");
    const QString onYesterday = QStringLiteral("Сумма на 14.03.2024");
    QTest::newRow("roubles to dollars") << RoubleIndex.row() << usd << 1000.0 << today << 4 << 0.0 << "40,00"
                                        << "40,00" << onToday;
    // 25,5 rounded to no decimals gives 26, still shown with two places.
    QTest::newRow("dollar to roubles, no decimals")
        << usd << RoubleIndex.row() << 1.0 << yesterday << 0 << 0.0 << "26,00"
        << "26,00" << onYesterday;
    QTest::newRow("euros to dollars") << eur << usd << 100.0 << today << 4 << 0.0 << "108,4936"
                                      << "108,4936" << onToday;
    // The markup is added to the converted sum: 40 plus 10 % is 44, while the field for the plain
    // result keeps 40. At -100 %, the lowest markup, nothing is left.
    QTest::newRow("markup 10 %") << RoubleIndex.row() << usd << 1000.0 << today << 4 << 10.0 << "40,00"
                                 << "44,00" << onToday;
    QTest::newRow("markup -100 %") << RoubleIndex.row() << usd << 1000.0 << today << 4 << -100.0 << "40,00"
                                   << "0,00" << onToday;
    // 26 (not 25.5) plus 10 % is 28.6, shown without decimals as 29.
    QTest::newRow("markup on the rounded sum")
        << usd << RoubleIndex.row() << 1.0 << yesterday << 0 << 10.0 << "26,00"
        << "29,00" << onYesterday;
    // Both currencies are taken at the dinar's day: 10 × 12 / 24 = 5. With today's dollar at 25
    // the result would be 4,80, so the sum as well as the hint shows which day was used.
    QTest::newRow("monthly source moves the target's date")
        << jod << usd << 10.0 << today << 4 << 0.0 << "5,00"
        << "5,00" << QStringLiteral("Сумма на 29.02.2024");
}

// Sets the page up through its setters, which start no conversion, and then presses the button
// twice. The folder is new for each row, so the first press must ask the service and the second
// must manage without it.
void TestConverterPage::conversions()
{
    QFETCH(int, from);
    QFETCH(int, into);
    QFETCH(double, sum);
    QFETCH(QDate, date);
    QFETCH(int, decimals);
    QFETCH(double, markup);
    QFETCH(QString, into_shown);
    QFETCH(QString, summa_shown);
    QFETCH(QString, hint);

    page()->setValutas(CatalogueIndex(from), CatalogueIndex(into));
    control<CurrencyEdit>("edFrom")->setValue(sum);
    page()->setSummaDecimals(decimals);
    page()->setMarkup(markup);
    namedChild<DateEdit>(*m_window, "edDate")->setDate(date);
    QCOMPARE(namedChild<QPushButton>(*m_window, "btOk")->text(), QStringLiteral("&Пересчитать"));

    // First from the service, then from the archive that stored the rates.
    for (const bool online : {true, false}) {
        // Put back to 0 so that the second round cannot pass on the text left by the first.
        control<CurrencyEdit>("edInto")->setValue(0.0);
        namedChild<QPushButton>(*m_window, "btOk")->click();
        QCOMPARE(control<CurrencyEdit>("edInto")->text(), into_shown);
        QCOMPARE(control<CurrencyEdit>("edInto")->toolTip(), hint);
        QCOMPARE(control<CurrencyEdit>("edSumma")->toolTip(), hint);
        QCOMPARE(control<CurrencyEdit>("edInto")->accessibleDescription(), hint);
        // With no markup the total's text is not compared; its hint is checked all the same.
        if (markup != 0.0)
            QCOMPARE(control<CurrencyEdit>("edSumma")->text(), summa_shown);
        // Requests are expected in the first round and none in the second, which proves that the
        // archive answered it.
        QCOMPARE(m_service->requests().isEmpty(), !online);
        m_service->resetRequests();
    }
}

// A rate of 0 has to count as no rate at all. Taken as a number it would turn the result into 0 on
// the source's side and divide by 0 on the target's.
void TestConverterPage::unknownOnEitherSide_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("into");
    QTest::newRow("source not quoted") << aud << usd;
    QTest::newRow("target not quoted") << usd << aud;
    QTest::newRow("source quoted at 0") << gbp << usd;
    QTest::newRow("target quoted at 0") << usd << gbp;
}

void TestConverterPage::unknownOnEitherSide()
{
    QFETCH(int, from);
    QFETCH(int, into);

    // A known result first, which the failed conversion must replace.
    ConverterPage::selectValuta(control<QComboBox>("cbInto"), CatalogueIndex(usd));
    // The markup gives the total a value other than 0, so the check after the failed conversion
    // shows that this field was replaced as well.
    page()->setMarkup(10.0);
    namedChild<QPushButton>(*m_window, "btOk")->click();
    QCOMPARE(control<CurrencyEdit>("edInto")->toolTip(), QStringLiteral("Сумма на 15.03.2024"));
    QVERIFY(control<CurrencyEdit>("edSumma")->value() != 0.0);

    page()->setValutas(CatalogueIndex(from), CatalogueIndex(into));
    namedChild<QPushButton>(*m_window, "btOk")->click();
    // Both fields must give up the old result entirely: a text in place of the number, a value of
    // 0 behind it and no hint of a date.
    for (CurrencyEdit* result : {control<CurrencyEdit>("edInto"), control<CurrencyEdit>("edSumma")}) {
        QCOMPARE(result->text(), QStringLiteral("(неизвестно)"));
        QCOMPARE(result->value(), 0.0);
        QVERIFY(result->toolTip().isEmpty());
    }
}

// Walks through the rule that the target list never offers the source's currency. A target that is
// still on offer is kept; one that the source has just taken is replaced by the rouble, or by the
// first currency after it when the rouble itself is the source.
void TestConverterPage::targetKeepsChoiceOrFallsBack()
{
    QComboBox* cbFrom = control<QComboBox>("cbFrom");
    QComboBox* cbInto = control<QComboBox>("cbInto");
    // The target goes first, so that the source's change to the dollar finds a choice worth
    // keeping.
    pick(cbInto, eur);
    pick(cbFrom, usd);
    QCOMPARE(ConverterPage::selectedValuta(cbInto), eur);
    QCOMPARE(cbInto->count(), valutaCount() - 1);
    QCOMPARE(cbInto->findData(usd), -1);
    QCOMPARE(cbInto->itemText(0), valutaName(RoubleIndex));
    // Each pick of the user converted at once.
    QCOMPARE(control<CurrencyEdit>("edInto")->toolTip(), QStringLiteral("Сумма на 15.03.2024"));

    // The source takes the target's currency: the target falls back to the rouble.
    pick(cbFrom, eur);
    QCOMPARE(ConverterPage::selectedValuta(cbInto), RoubleIndex.row());
    // The dollar is no longer the source, so it is on offer again.
    QVERIFY(cbInto->findData(usd) >= 0);

    // Now the rouble is the source: the first currency after it.
    pick(cbFrom, RoubleIndex.row());
    QCOMPARE(ConverterPage::selectedValuta(cbInto), 1);
    QCOMPARE(cbInto->findData(RoubleIndex.row()), -1);
}

// The sum to convert is 1 from the start. As the source, the euro gives 27,1234 / 25 = 1,084936
// dollars; as the target, one rouble gives 1 / 27,1234, about 0,03687 euros.
void TestConverterPage::pickThroughAccessibilityConverts_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("open");
    QTest::addColumn<double>("converted");
    // The euro at 27,1234 roubles and the dollar at 25 today.
    QTest::newRow("source, list closed") << "cbFrom" << false << 27.1234 / 25.0;
    QTest::newRow("target, list closed") << "cbInto" << false << 1.0 / 27.1234;
    QTest::newRow("target, list open") << "cbInto" << true << 1.0 / 27.1234;
}

// A screen reader or voice control picks an item of the drop-down list with the item's toggle
// action: the list takes it as the user's pick, and the page converts as after a mouse pick.
void TestConverterPage::pickThroughAccessibilityConverts()
{
    QFETCH(QString, list);
    QFETCH(bool, open);
    QFETCH(double, converted);
    auto* combo = namedChild<QComboBox>(*m_window, list.toLatin1().constData());
    // The target first selected has no rate, so the source's rows need a quoted one. It is picked
    // before the spies exist, which keeps this pick out of their counts.
    if (combo == control<QComboBox>("cbFrom"))
        pick(control<QComboBox>("cbInto"), usd);
    QSignalSpy action(page(), &ConverterPage::actionRequested);
    QSignalSpy activated(combo, &QComboBox::activated);
    if (open) {
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(combo->view()->isVisible());
    }
    // The first child of a combo box's accessible interface is its list, which can be reached even
    // while the drop-down is closed.
    QAccessibleInterface* items = QAccessible::queryAccessibleInterface(combo)->child(0);
    QVERIFY(items);
    QAccessibleInterface* item = nullptr;
    // The item is found by the name a screen reader would speak, and the loop ends at the first
    // match.
    for (int i = 0; i < items->childCount() && !item; ++i) {
        if (items->child(i)->text(QAccessible::Name) == valutaName(CatalogueIndex(eur)))
            item = items->child(i);
    }
    QVERIFY(item && item->actionInterface());
    item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

    // The pick may be finished by the event loop after doAction returns, so the checks wait for
    // it.
    QTRY_COMPARE(ConverterPage::selectedValuta(combo), eur);
    QTRY_VERIFY(!combo->view()->isVisible());
    // Exactly one: a pick reported twice would convert twice.
    QCOMPARE(action.count(), 1);
    // Other windows follow the pick's signal, as after a click.
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toInt(), combo->findData(eur));
    QCOMPARE(control<CurrencyEdit>("edInto")->toolTip(), QStringLiteral("Сумма на 15.03.2024"));
    // The field holds the sum rounded to 4 decimals, 1,0849 for 1,084936, so it may be off by up
    // to 0,00005; the tolerance leaves room for that.
    QVERIFY2(std::abs(control<CurrencyEdit>("edInto")->value() - converted) < 1e-4,
             qPrintable(control<CurrencyEdit>("edInto")->text()));
    // Moving through the open list (the pointer over it, the cursor keys) marks an item without
    // picking it.
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QCoreApplication::processEvents();
    combo->view()->setCurrentIndex(combo->model()->index(combo->findData(usd), 0));
    QCoreApplication::processEvents();
    QCOMPARE(ConverterPage::selectedValuta(combo), eur);
    QVERIFY(combo->view()->isVisible());
    combo->hidePopup();
    // Closing the list without a pick must not convert either, so the count is still that of the
    // one real pick.
    QCOMPARE(action.count(), 1);
}

// Counterpart of the tests that act as the user: the setters and an unfinished date must leave the
// page as it was, with no signal, no request and no result.
void TestConverterPage::programmaticChangesConvertNothing()
{
    QSignalSpy action(page(), &ConverterPage::actionRequested);
    page()->setValutas(CatalogueIndex(usd), CatalogueIndex(eur));
    control<CurrencyEdit>("edFrom")->setValue(100.0);
    page()->setSummaDecimals(2);
    page()->setMarkup(5.0);
    // A date typed into the date field converts nothing either.
    namedChild<DateEdit>(*m_window, "edDate")->setFocus();
    // Home puts the cursor on the day, so typing 14 turns 15.03.2024 into the day before. No
    // Return follows; in refusedCredentialsKeepTheResult that key is what converts a typed date.
    QTest::keyClick(namedChild<DateEdit>(*m_window, "edDate"), Qt::Key_Home);
    QTest::keyClicks(namedChild<DateEdit>(*m_window, "edDate"), QStringLiteral("14"));
    QCOMPARE(namedChild<DateEdit>(*m_window, "edDate")->date(), yesterday);

    QCOMPARE(action.count(), 0);
    QVERIFY(m_service->requests().isEmpty());
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("0,00"));
    QVERIFY(control<CurrencyEdit>("edInto")->toolTip().isEmpty());
}

// Follows the result as the sum is typed, at 25 roubles to the dollar: 1 gives 0,04, then 1000
// gives 40, and with the last digit erased 100 gives 4.
void TestConverterPage::everyKeystrokeConverts()
{
    CurrencyEdit* edFrom = control<CurrencyEdit>("edFrom");
    // The target selected at first has no rate, so a quoted one is picked before any sum can be
    // shown.
    QCOMPARE(ConverterPage::selectedValuta(control<QComboBox>("cbInto")), aud);
    pick(control<QComboBox>("cbInto"), usd);
    edFrom->setFocus();
    // Everything is selected so that the next digit replaces the old sum instead of joining it.
    QTest::keyClick(edFrom, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edFrom, Qt::Key_1);
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("0,04"));
    QTest::keyClicks(edFrom, QStringLiteral("000"));
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("40,00"));
    QTest::keyClick(edFrom, Qt::Key_Backspace);
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("4,00"));
}

void TestConverterPage::userChangeWithoutDate()
{
    pick(control<QComboBox>("cbInto"), usd);
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("0,04"));
    // The pick above fetched rates; its requests are dropped so that the last check speaks of the
    // key press alone.
    m_service->resetRequests();
    namedChild<DateEdit>(*m_window, "edDate")->setDate(QDate());
    control<CurrencyEdit>("edFrom")->setFocus();
    const QString message =
        messageOf([this] { QTest::keyClick(control<CurrencyEdit>("edFrom"), Qt::Key_5); });
    // Without a date the page asks for one and moves the focus to the date field. The typed 5
    // stays, and the result is still that of 1 rouble; a conversion would have shown 0,20.
    QCOMPARE(message, QStringLiteral("Не введена дата"));
    QCOMPARE(m_window->focusWidget(), namedChild<DateEdit>(*m_window, "edDate"));
    QCOMPARE(control<CurrencyEdit>("edFrom")->value(), 5.0);
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("0,04"));
    QVERIFY(m_service->requests().isEmpty());
}

// A day picked in the calendar converts at once, without the button or the Return key.
void TestConverterPage::calendarPickConverts()
{
    ConverterPage::selectValuta(control<QComboBox>("cbInto"), CatalogueIndex(usd));
    namedChild<DateEdit>(*m_window, "edDate")->showCalendar();
    QTRY_VERIFY(namedChild<DateEdit>(*m_window, "edDate")->calendar()->isVisible());
    auto* dayView = namedChild<DateEdit>(*m_window, "edDate")->calendar()->findChild<QTableView*>();
    // One day back from today, then taken with Return. Yesterday's dollar was 25,5, so 1 rouble
    // gives 0,0392.
    QTest::keyClick(dayView, Qt::Key_Left);
    QTest::keyClick(dayView, Qt::Key_Return);
    QCOMPARE(namedChild<DateEdit>(*m_window, "edDate")->date(), yesterday);
    QCOMPARE(control<CurrencyEdit>("edInto")->toolTip(), QStringLiteral("Сумма на 14.03.2024"));
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("0,0392"));
}

// A conversion whose rates the proxy's password stands in front of, and the user refuses it: the
// error box says so and the result shown before stays.
void TestConverterPage::refusedCredentialsKeepTheResult()
{
    ConverterPage::selectValuta(control<QComboBox>("cbInto"), CatalogueIndex(usd));
    namedChild<QPushButton>(*m_window, "btOk")->click();
    QCOMPARE(control<CurrencyEdit>("edInto")->toolTip(), QStringLiteral("Сумма на 15.03.2024"));
    const QString before = control<CurrencyEdit>("edInto")->text();

    // A second service, started in proxy mode, takes the place of the shared one once it is
    // published. It lives only as long as this function.
    RatesService proxy({QStringLiteral("--mode"), QStringLiteral("proxy")});
    QVERIFY(proxy.isRunning());
    proxy.publish();
    int asked = 0;
    // Both answers are arranged before the date is typed, since the dialogs appear while the
    // conversion is under way.
    ModalAnswers::refuseCredentials(m_window.get(), &asked);
    QString shown;
    ModalAnswers::answerNextMessageBox(QMessageBox::Ok, &shown);
    auto* edit = namedChild<DateEdit>(*m_window, "edDate");
    edit->setFocus();
    edit->selectAll();
    // Yesterday is typed because today's rates are archived by now and would be found without
    // asking the proxy.
    QTest::keyClicks(edit, day(yesterday));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(shown, QStringLiteral("Невозможно установить соединение."));
    // The shared service is put back before the remaining comparisons, as a failure in one of them
    // leaves the function and later tests would then meet the proxy.
    m_service->publish();
    // One refusal is enough: the user is not asked again for the same conversion.
    QCOMPARE(asked, 1);
    QCOMPARE(control<CurrencyEdit>("edInto")->toolTip(), QStringLiteral("Сумма на 15.03.2024"));
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), before);
}

void TestConverterPage::decimalsButtons()
{
    QCOMPARE(control<QToolButton>("sbUp")->toolTip(),
             QStringLiteral("Увеличить количество знаков\nпосле запятой"));
    QCOMPARE(control<QToolButton>("sbDown")->toolTip(),
             QStringLiteral("Уменьшить количество знаков\nпосле запятой"));
    page()->setValutas(CatalogueIndex(eur), RoubleIndex);
    namedChild<QPushButton>(*m_window, "btOk")->click();
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("27,1234"));
    // Created after the button's conversion, so that it counts only what the two arrow buttons
    // cause.
    QSignalSpy action(page(), &ConverterPage::actionRequested);

    QTest::mouseClick(control<QToolButton>("sbUp"), Qt::LeftButton); // already 4
    QCOMPARE(page()->summaDecimals(), 4);
    QCOMPARE(action.count(), 0);

    // 27,1234 is rounded to 3, 2, 1 and 0 places in turn. The last two round to 27,1 and 27 and
    // are filled up to two shown decimals.
    const QStringList down{"27,123", "27,12", "27,10", "27,00"};
    for (const QString& shown : down) {
        QTest::mouseClick(control<QToolButton>("sbDown"), Qt::LeftButton);
        QCOMPARE(control<CurrencyEdit>("edInto")->text(), shown);
    }
    QCOMPARE(page()->summaDecimals(), 0);
    // One conversion for each press that changed the number of places; the presses at either
    // limit, 4 and 0, add none.
    QCOMPARE(action.count(), 4);
    QTest::mouseClick(control<QToolButton>("sbDown"), Qt::LeftButton); // already 0
    QCOMPARE(page()->summaDecimals(), 0);
    QCOMPARE(action.count(), 4);

    // One place more converts again from the rates, not from the rounded 27.
    QTest::mouseClick(control<QToolButton>("sbUp"), Qt::LeftButton);
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("27,10"));
    // Both results keep the same number of places.
    QCOMPARE(control<CurrencyEdit>("edInto")->decimalPlaces(),
             control<CurrencyEdit>("edSumma")->decimalPlaces());
}

// The three markup fields stay hidden until the box is ticked. The total is then worked out from a
// result of 1000 / 25 = 40 dollars and follows each key typed into the markup.
void TestConverterPage::markupFields()
{
    QCheckBox* cbDelta = control<QCheckBox>("cbDelta");
    QVERIFY(!cbDelta->isChecked());
    QVERIFY(control<CurrencyEdit>("edDelta")->isHidden());
    QVERIFY(control<QLabel>("laDelta")->isHidden());
    QVERIFY(control<CurrencyEdit>("edSumma")->isHidden());
    QCOMPARE(control<QLabel>("laDelta")->text(), QStringLiteral("Итого с наценкой:"));

    ConverterPage::selectValuta(control<QComboBox>("cbInto"), CatalogueIndex(usd));
    control<CurrencyEdit>("edFrom")->setValue(1000.0);
    namedChild<QPushButton>(*m_window, "btOk")->click();
    QTest::mouseClick(cbDelta, Qt::LeftButton);
    QVERIFY(cbDelta->isChecked());
    QVERIFY(control<CurrencyEdit>("edDelta")->isVisible());
    QVERIFY(control<QLabel>("laDelta")->isVisible());
    QVERIFY(control<CurrencyEdit>("edSumma")->isVisible());
    // Ticking the box also moves the focus to the markup, so the user can type it straight away.
    QTRY_COMPARE(QApplication::focusWidget(), control<CurrencyEdit>("edDelta"));

    // A markup typed beyond 100 % is held within the bounds.
    QTest::keyClick(control<CurrencyEdit>("edDelta"), Qt::Key_A, Qt::ControlModifier);
    // Each key is judged on its own: 1 and 15 are accepted, 150 would pass 100 and the last 0 is
    // refused. That leaves 15, and 40 plus 15 % is 46.
    QTest::keyClicks(control<CurrencyEdit>("edDelta"), QStringLiteral("150"));
    QCOMPARE(control<CurrencyEdit>("edDelta")->value(), 15.0);
    QCOMPARE(control<CurrencyEdit>("edSumma")->value(), 46.0);
    QTest::keyClick(control<CurrencyEdit>("edDelta"), Qt::Key_A, Qt::ControlModifier);
    // Here -100 is reached before the extra 0 is refused, so the total is 0.
    QTest::keyClicks(control<CurrencyEdit>("edDelta"), QStringLiteral("-1000"));
    QCOMPARE(control<CurrencyEdit>("edDelta")->value(), -100.0);
    QCOMPARE(control<CurrencyEdit>("edSumma")->value(), 0.0);
    // Leaving the field is what shows its text in full, with the percent sign.
    control<CurrencyEdit>("edFrom")->setFocus();
    QCOMPARE(control<CurrencyEdit>("edDelta")->text(), QStringLiteral("-100 %"));

    QTest::mouseClick(cbDelta, Qt::LeftButton);
    QVERIFY(control<CurrencyEdit>("edDelta")->isHidden());
    QVERIFY(control<CurrencyEdit>("edSumma")->isHidden());
    // With the box cleared the page reports no markup, even though -100 was typed before.
    QCOMPARE(page()->markup(), 0.0);
}

// The dollar of 1 March, 73,5803, with a markup of 2,5 %: 1 250 000 × 73,5803 = 91 975 375, and
// 1,025 times that is 94 274 759,375. The total shows its third decimal because up to 4 are kept.
void TestConverterPage::largeSumsShownWhole_data()
{
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("into_shown");
    QTest::addColumn<QString>("summa_shown");
    QTest::newRow("1 250 000 dollars") << "1250000"
                                       << "91 975 375,00"
                                       << "94 274 759,375";
    QTest::newRow("a thousand million dollars") << "1000000000"
                                                << "73 580 300 000,00"
                                                << "75 419 807 500,00";
}

// Sums of any size show whole in every field, the window making room for them.
void TestConverterPage::largeSumsShownWhole()
{
    QFETCH(QString, sum);
    QFETCH(QString, into_shown);
    QFETCH(QString, summa_shown);
    // The source has to change first: while the rouble is the source, the target list does not
    // offer it.
    pick(control<QComboBox>("cbFrom"), usd);
    pick(control<QComboBox>("cbInto"), RoubleIndex.row());
    auto* edDate = namedChild<DateEdit>(*m_window, "edDate");
    QTest::mouseClick(edDate, Qt::LeftButton);
    QTest::keyClick(edDate, Qt::Key_A, Qt::ControlModifier);
    // Digits alone are enough, as the date field keeps its own dots.
    QTest::keyClicks(edDate, QStringLiteral("01032024"));
    QCOMPARE(edDate->date(), QDate(2024, 3, 1));
    QTest::mouseClick(control<CurrencyEdit>("edFrom"), Qt::LeftButton);
    QTest::keyClick(control<CurrencyEdit>("edFrom"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control<CurrencyEdit>("edFrom"), sum);
    QTest::mouseClick(control<QCheckBox>("cbDelta"), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), control<CurrencyEdit>("edDelta"));
    QTest::keyClick(control<CurrencyEdit>("edDelta"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control<CurrencyEdit>("edDelta"), QStringLiteral("2,5"));
    // Takes the focus away from the markup, so that it is measured with its percent sign, the
    // longer of its two forms.
    QTest::mouseClick(control<CurrencyEdit>("edFrom"), Qt::LeftButton);
    // Thousands are set apart by the locale's no-break space.
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), into_shown.replace(u' ', QChar::Nbsp));
    QCOMPARE(control<CurrencyEdit>("edSumma")->text(), summa_shown.replace(u' ', QChar::Nbsp));
    // Lets the pending layout events run, so that the sizes measured below are the final ones.
    QTest::qWait(0);
    for (CurrencyEdit* field : {control<CurrencyEdit>("edFrom"), control<CurrencyEdit>("edInto"),
                                control<CurrencyEdit>("edDelta"), control<CurrencyEdit>("edSumma")}) {
        // The text as drawn in the field's own font must fit the room inside its frame.
        QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) <= lineEditRoom(*field),
                 qPrintable(field->objectName() + u' ' + field->text()));
        // The field's place is converted to the window's coordinates; it must lie wholly inside,
        // not just be wide enough.
        const QRect onWindow(field->mapTo(m_window.get(), QPoint()), field->size());
        QVERIFY2(m_window->rect().contains(onWindow), qPrintable(field->objectName()));
    }
}

// Changes each setting as the user would, then replaces the window over the same folder and reads
// the settings back from the new page.
void TestConverterPage::settingsSurviveRestart()
{
    pick(control<QComboBox>("cbFrom"), usd);
    pick(control<QComboBox>("cbInto"), eur);
    // One press from the 4 places at the start gives the 3 expected below.
    QTest::mouseClick(control<QToolButton>("sbDown"), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>("cbDelta"), Qt::LeftButton);
    QTest::keyClick(control<CurrencyEdit>("edDelta"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control<CurrencyEdit>("edDelta"), QStringLiteral("12,5"));

    makeWindow();
    // The old controls are gone with the old window, so each one is looked up again.
    QCOMPARE(ConverterPage::selectedValuta(control<QComboBox>("cbFrom")), usd);
    QCOMPARE(ConverterPage::selectedValuta(control<QComboBox>("cbInto")), eur);
    // The restored target list has to leave out the restored source, just as after a pick.
    QCOMPARE(control<QComboBox>("cbInto")->findData(usd), -1);
    QCOMPARE(page()->summaDecimals(), 3);
    QCOMPARE(control<CurrencyEdit>("edSumma")->decimalPlaces(), 3);
    QVERIFY(control<QCheckBox>("cbDelta")->isChecked());
    QVERIFY(control<CurrencyEdit>("edDelta")->isVisible());
    QCOMPARE(control<CurrencyEdit>("edDelta")->value(), 12.5);
    // The start converts nothing.
    QCOMPARE(control<CurrencyEdit>("edInto")->text(), QStringLiteral("0,00"));
    QVERIFY(control<CurrencyEdit>("edInto")->toolTip().isEmpty());
    QVERIFY(m_service->requests().isEmpty());

    // Switched off, the markup is stored as 0 and stays off.
    control<QCheckBox>("cbDelta")->setChecked(false);
    makeWindow();
    QVERIFY(!control<QCheckBox>("cbDelta")->isChecked());
    QVERIFY(control<CurrencyEdit>("edDelta")->isHidden());
    QCOMPARE(ConverterPage::selectedValuta(control<QComboBox>("cbInto")), eur);
}

// Widgets, focus and accessibility need a full QApplication, unlike the tests of the series
// writer.
QTEST_MAIN(TestConverterPage)
#include "tst_converterpage.moc"
