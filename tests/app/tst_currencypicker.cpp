#include "MainWindowParts.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "board/CurrencyPicker.h"
#include "catalogue/ServiceListFile.h"
#include "system/clock/Clock.h"
#include "ticker/RunnerForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

const int gbp = valutaIndexOfCode(QStringLiteral("GBP"))->row();
const int usd = valutaIndexOfCode(QStringLiteral("USD"))->row();
const int eur = valutaIndexOfCode(QStringLiteral("EUR"))->row();
const int cny = valutaIndexOfCode(QStringLiteral("CNY"))->row();
const int chf = valutaIndexOfCode(QStringLiteral("CHF"))->row();

// The service's list as the program keeps it: the currencies the service quotes today. The
// German mark and the Belarusian rouble of 2000 are not among them.
const char* const KeptList = "fetched\t2024-03-15\n"
                             "R01035\tR01035\t826\tGBP\t1\t2020-01-01\tФунт стерлингов\n"
                             "R01090B\tR01090\t933\tBYN\t1\t2020-01-01\tБелорусский рубль\n"
                             "R01235\tR01235\t840\tUSD\t1\t2020-01-01\tДоллар США\n"
                             "R01239\tR01239\t978\tEUR\t1\t2020-01-01\tЕвро\n"
                             "R01375\tR01375\t156\tCNY\t1\t2020-01-01\tКитайский юань\n"
                             "R01775\tR01775\t756\tCHF\t1\t2020-01-01\tШвейцарский франк\n";

// Types a text key by key, letters of any alphabet included.
void type(QWidget* widget, const QString& text)
{
    for (const QChar letter : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter), Qt::NoModifier);
}

// The lines of the picker's list that are shown.
QStringList shownLines(const CurrencyPicker& picker)
{
    QStringList lines;
    const auto* list = namedChild<QListWidget>(picker, "lbValuta");
    for (int row = 0; row < list->count(); ++row)
        if (!list->item(row)->isHidden())
            lines.append(list->item(row)->text());
    return lines;
}

} // namespace

// The currency picker of the board, reached with Ctrl+F or the board's context menu, inside the
// real main window with the local rates service and a kept copy of the service's list.
class TestCurrencyPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void searchFinds_data();
    void searchFinds();
    void checkBoxesWatchSeveral();
    void contextMenuOpensPicker();

private:
    std::unique_ptr<RatesService> m_service;
    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<TfmMain> m_window;
};

void TestCurrencyPicker::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(QDate(2024, 3, 15));
    m_service = std::make_unique<RatesService>(
        QJsonObject{{QStringLiteral("15.03.2024"), QJsonObject{{"R01035", QJsonArray{"1", "116,0000"}},
                                                               {"R01235", QJsonArray{"1", "91,0000"}},
                                                               {"R01239", QJsonArray{"1", "99,0000"}},
                                                               {"R01375", QJsonArray{"1", "12,5000"}},
                                                               {"R01775", QJsonArray{"1", "101,2500"}}}}});
    QVERIFY(m_service->isRunning());
    m_service->publish();
}

void TestCurrencyPicker::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
    const QString kept = ServiceListFile::defaultFileName();
    QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(KeptList);
    file.close();
    m_window = std::make_unique<TfmMain>(QStringList(), m_sandbox->path());
    m_window->showAsStarted();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestCurrencyPicker::cleanup()
{
    m_window.reset();
    m_sandbox.reset();
}

void TestCurrencyPicker::searchFinds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("hidden");
    const QString dollar = QStringLiteral("Доллар США — USD, 840");
    const QString euro = QStringLiteral("Евро — EUR, 978");
    QTest::newRow("letter code") << "USD" << QStringList{dollar} << euro;
    QTest::newRow("letter code, small letters") << "usd" << QStringList{dollar} << euro;
    QTest::newRow("start of a letter code") << "eu" << QStringList{euro} << dollar;
    QTest::newRow("digit code") << "840" << QStringList{dollar} << euro;
    QTest::newRow("part of a name, any case") << "сша" << QStringList{dollar} << euro;
    // Two currencies of one name, told apart by their codes; the one the service dropped is marked.
    QTest::newRow("shared name") << "белорусский"
                                 << QStringList{QStringLiteral("Белорусский рубль — BYN, 933"),
                                                QStringLiteral(
                                                    "Белорусский рубль — BYR, 974 (не котируется)")}
                                 << dollar;
    QTest::newRow("no longer quoted")
        << "DEM" << QStringList{QStringLiteral("Немецкая марка — DEM, 280 (не котируется)")} << dollar;
}

void TestCurrencyPicker::searchFinds()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, hidden);
    QStringList lines;
    QStringList everyLine;
    ModalAnswers::whenModal<CurrencyPicker>([&](CurrencyPicker* picker) {
        QVERIFY(QTest::qWaitForWindowActive(picker));
        // The picker opens with the keyboard in its search field, however slow the machine.
        auto* search = namedChild<QLineEdit>(*picker, "edSearch");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(search));
        everyLine = shownLines(*picker);
        type(search, typed);
        lines = shownLines(*picker);
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(everyLine.size(), valutaCount() - 1);
    for (const QString& line : std::as_const(shown))
        QVERIFY2(lines.contains(line), qPrintable(lines.join(u'|')));
    QVERIFY2(!lines.contains(hidden), qPrintable(lines.join(u'|')));
}

// Two currencies checked and one cleared from the keyboard in one visit: the board shows their
// rows at their places with today's rates, as the pick menu would.
void TestCurrencyPicker::checkBoxesWatchSeveral()
{
    QCOMPARE(rowOrderOnScreen(*m_window), (QList<int>{gbp, usd, eur}));
    // Today's rates first, and with them the ticker.
    QTest::mouseClick(namedChild<QPushButton>(*m_window, "btOk"), Qt::LeftButton);
    QVERIFY(m_window->runner());
    // The ticker is on screen before the picker opens, so that its first showing cannot take
    // the keyboard from the picker on a slow machine.
    QVERIFY(QTest::qWaitForWindowExposed(m_window->runner()));
    QCoreApplication::processEvents();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    ModalAnswers::whenModal<CurrencyPicker>([](CurrencyPicker* picker) {
        QVERIFY(QTest::qWaitForWindowActive(picker));
        auto* search = namedChild<QLineEdit>(*picker, "edSearch");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(search));
        auto* list = namedChild<QListWidget>(*picker, "lbValuta");
        for (const char* code : {"chf", "cny", "usd"}) {
            QTest::mouseClick(search, Qt::LeftButton);
            QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(search, QString::fromLatin1(code));
            QTest::keyClick(search, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), list);
            QTest::keyClick(list, Qt::Key_Space);
        }
        QTest::mouseClick(namedChild<QPushButton>(*picker, "btClose"), Qt::LeftButton);
    });
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(rowOrderOnScreen(*m_window), (QList<int>{gbp, eur, cny, chf}));
    QCOMPARE(rateEdit(*m_window, cny)->value(), 12.5);
    QCOMPARE(rateEdit(*m_window, chf)->value(), 101.25);
    QVERIFY(valutaItem(*m_window, cny)->isChecked());
    QVERIFY(valutaItem(*m_window, chf)->isChecked());
    QVERIFY(!valutaItem(*m_window, usd)->isChecked());
    QCOMPARE(namedChild<QTabWidget>(*m_window, "pc")->tabText(0),
             QStringLiteral("&Валюты (4 из %1)").arg(valutaCount() - 1));
}

void TestCurrencyPicker::contextMenuOpensPicker()
{
    auto* board = namedChild<QScrollArea>(*m_window, "paAll");
    bool offered = false;
    bool opened = false;
    QTimer menuWatch;
    menuWatch.setInterval(10);
    connect(&menuWatch, &QTimer::timeout, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuWatch.stop();
        offered =
            menu->actions().value(0) && menu->actions().value(0)->text() == QStringLiteral("Выбрать валюты…");
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    menuWatch.start();
    ModalAnswers::whenModal<CurrencyPicker>([&](CurrencyPicker* picker) {
        QVERIFY(QTest::qWaitForWindowActive(picker));
        // The keyboard reaches the search field once the window system has done activating the
        // dialog; the closing menu's own focus change may still be on its way on a busy machine.
        opened = QTest::qWaitFor(
            [picker] { return QApplication::focusWidget() == namedChild<QLineEdit>(*picker, "edSearch"); },
            10000);
        picker->reject();
    });
    // Through the window, as the window system delivers a click, so that it makes the context menu.
    const QPoint below =
        board->viewport()->mapTo(m_window.get(), QPoint(20, board->viewport()->height() - 10));
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, below);
    QTRY_VERIFY(opened);
    QVERIFY(offered);
}

QTEST_MAIN(TestCurrencyPicker)
#include "tst_currencypicker.moc"
