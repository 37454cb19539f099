#include "ArchiveFixture.h"
#include "MainWindowParts.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "TestPaths.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "app/PickMenu.h"
#include "app/TrayController.h"
#include "catalogue/Catalogue.h"
#include "formats/format/FormatFloat.h"
#include "system/clock/Clock.h"
#include "ticker/RunnerForm.h"
#include "widgets/CurrencyEdit.h"
#include "widgets/DateEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

namespace {

const int pound = 5;
const int dollar = 31;
const int euro = 32;

QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

bool isGrey(const QColor& colour)
{
    return colour.red() == colour.green() && colour.green() == colour.blue() && colour.red() <= 128 &&
           colour.red() > 90;
}

// The change line of a rate's hint, as the board writes it: "+0,1123", "-0,25".
QString changeLine(double rate, double previous)
{
    return QStringLiteral("Изменение ") + (rate > previous ? QStringLiteral("+") : QString()) +
           FormatFloat(QStringLiteral(",0.00######"), rate - previous);
}

QStringList tickerPieces(TfmRunner& ticker)
{
    ticker.grab();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&ticker);
    if (!accessible)
        return {QStringLiteral("no accessible interface")};
    return accessible->text(QAccessible::Description).split(QStringLiteral(" | "), Qt::SkipEmptyParts);
}

QStringList documentRequests(const QStringList& requests, const char* document)
{
    QStringList found;
    for (const QString& request : requests) {
        if (request.contains(QLatin1String(document)))
            found.append(request);
    }
    return found;
}

} // namespace

// The board, the status line, the ticker and the tray through a real calendar: weekends, the New
// Year holidays, tomorrow's rates before and after the bank publishes them. The real main window
// in a sandbox, today fixed, the local service with the bank's calendar and its own clock.
class TestRateInForce : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void throughTheNewYearHolidays();
    void changeAgainstThePreviousQuotation_data();
    void changeAgainstThePreviousQuotation();
    void dailyDocumentOutweighsTheMonthlyRule();
    void serviceNeverRewritesTheArchive();
    void currencyNoLongerQuoted();
    void refusedCredentialsLeaveTheArchive();
    void unreadableAnswerLeavesTheArchive();
    void tomorrowOnceTheBankHasSetIt();

private:
    std::unique_ptr<TfmMain> makeWindow();
    // A day of the user's life: today's date in the program and the bank's clock in Moscow.
    void liveOn(QDate today, QTime moscowTime);
    void typeDate(TfmMain& window, QDate date);
    void writeSettings(const QStringList& values);
    QString status(const TfmMain& window) const;

    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<RatesService> m_service;
};

void TestRateInForce::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestRateInForce::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
    m_service =
        std::make_unique<RatesService>(QStringList{QStringLiteral("--unlisted"), QStringLiteral("R01090")});
    QVERIFY(m_service->isRunning());
    m_service->publish();
}

void TestRateInForce::cleanup()
{
    m_service.reset();
    m_sandbox.reset();
    Clock::setToday(QDate());
}

std::unique_ptr<TfmMain> TestRateInForce::makeWindow()
{
    auto window = std::make_unique<TfmMain>(QStringList{}, m_sandbox->path());
    window->showAsStarted();
    return window;
}

void TestRateInForce::liveOn(QDate today, QTime moscowTime)
{
    Clock::setToday(today);
    m_service->setNow(QDateTime(today, moscowTime));
    m_service->resetRequests();
}

void TestRateInForce::typeDate(TfmMain& window, QDate date)
{
    auto* edit = namedChild<DateEdit>(window, "edDate");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, day(date));
    QTest::keyClick(edit, Qt::Key_Return);
}

void TestRateInForce::writeSettings(const QStringList& values)
{
    QVERIFY(QDir(m_sandbox->path()).mkpath(QStringLiteral("config/Kervalon")));
    QFile file(m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\r\n" +
                values.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
                   .toUtf8());
}

QString TestRateInForce::status(const TfmMain& window) const
{
    return window.findChild<QLabel*>(QStringLiteral("lbRatesStatus"))->text();
}

// The last quotation of the year serves the holidays; the board says from when, and why nothing
// newer is there: not asked, not reachable, none newer. After the publication hour tomorrow's
// rates come.
void TestRateInForce::throughTheNewYearHolidays()
{
    const QDate lastOfTheYear(2026, 12, 31);
    const QDate monday(2027, 1, 11);
    double december = 0;
    liveOn(lastOfTheYear, QTime(16, 0));
    {
        auto window = makeWindow();
        QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
        QCOMPARE(status(*window), QStringLiteral("Курсы ЦБ РФ на 31.12.2026"));
        december = rateEdit(*window, dollar)->value();
        QVERIFY(december > 0);
    }

    // The first working day after the holidays, started without "/g", before the bank publishes.
    liveOn(monday, QTime(10, 0));
    auto window = makeWindow();
    CurrencyEdit* usd = rateEdit(*window, dollar);
    QCOMPARE(usd->value(), december);
    QCOMPARE(usd->toolTip(), QStringLiteral("Курс на 31.12.2026\nПоследний курс в архиве"));
    QVERIFY(isGrey(usd->palette().color(QPalette::Text)));
    QVERIFY2(status(*window).startsWith(QStringLiteral(
                 "Курсы ЦБ РФ на 31.12.2026 — последние в архиве; на 11.01.2027 сервис не запрашивался")),
             qPrintable(status(*window)));
    QVERIFY(namedChild<QSystemTrayIcon>(*window, "TrayIcon")->toolTip().contains(status(*window)));
    QVERIFY(window->runner());
    QVERIFY(tickerPieces(*window->runner())
                .contains(valutaName(CatalogueIndex(dollar)) + u' ' +
                          FormatFloat(QStringLiteral(",0.00######"), december)));
    QVERIFY(m_service->requests().isEmpty());

    // Out of reach: the same rates, and the line says why nothing newer came.
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    m_service->publish();
    QCOMPARE(usd->value(), december);
    QVERIFY2(status(*window).startsWith(
                 QStringLiteral("Курсы ЦБ РФ на 31.12.2026 — последние в архиве; на "
                                "11.01.2027 не получены: нет ответа от сервера 127.0.0.1:9")),
             qPrintable(status(*window)));

    // The service answers with its last quotation: one daily document, no request per currency.
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(status(*window), QStringLiteral("Курсы ЦБ РФ на 31.12.2026 — новых на 11.01.2027 нет"));
    QCOMPARE(usd->toolTip(), QStringLiteral("Курс на 31.12.2026"));
    QCOMPARE(documentRequests(m_service->requests(), "XML_daily"),
             QStringList{QStringLiteral("/scripts/XML_daily.asp?date_req=11/01/2027")});
    QCOMPARE(documentRequests(m_service->requests(), "XML_dynamic"), QStringList());

    // Tomorrow before the publication hour: the last quotation, grey.
    typeDate(*window, monday.addDays(1));
    QCOMPARE(usd->toolTip(), QStringLiteral("Курс на 31.12.2026"));
    QVERIFY(isGrey(usd->palette().color(QPalette::Text)));

    // After it: tomorrow's rates, measured against the last quotation of the year.
    m_service->setNow(QDateTime(monday, QTime(15, 31)));
    typeDate(*window, monday.addDays(1));
    const double january = usd->value();
    QVERIFY(january != december);
    QCOMPARE(usd->toolTip(), QStringLiteral("Курс на 12.01.2027\n") + changeLine(january, december));
    QCOMPARE(status(*window), QStringLiteral("Курсы ЦБ РФ на 12.01.2027"));
}

void TestRateInForce::changeAgainstThePreviousQuotation_data()
{
    QTest::addColumn<QDate>("previous");
    QTest::addColumn<QDate>("quotation");
    QTest::addColumn<bool>("measured");
    QTest::newRow("the first day after the holidays") << QDate(2026, 12, 31) << QDate(2027, 1, 12) << true;
    QTest::newRow("Tuesday against Saturday") << QDate(2027, 1, 16) << QDate(2027, 1, 19) << true;
    // No quotation of a daily currency is this far apart: the earlier one is not the previous.
    QTest::newRow("beyond the longest gap") << QDate(2026, 12, 1) << QDate(2026, 12, 18) << false;
}

void TestRateInForce::changeAgainstThePreviousQuotation()
{
    QFETCH(QDate, previous);
    QFETCH(QDate, quotation);
    QFETCH(bool, measured);
    liveOn(quotation, QTime(10, 0));
    auto window = makeWindow();
    typeDate(*window, previous);
    const double before = rateEdit(*window, euro)->value();
    QCOMPARE(rateEdit(*window, euro)->toolTip().section(u'\n', 0, 0),
             QStringLiteral("Курс на ") + day(previous));
    typeDate(*window, quotation);
    const double rate = rateEdit(*window, euro)->value();
    QVERIFY(rate != before);
    QCOMPARE(rateEdit(*window, euro)->toolTip(),
             QStringLiteral("Курс на ") + day(quotation) +
                 (measured ? u'\n' + changeLine(rate, before) : QString()));
    const QColor colour = rateEdit(*window, euro)->palette().color(QPalette::Text);
    if (measured)
        QCOMPARE(colour.green() > colour.red(), rate > before);
    // The ticker compares the same two quotations, once the board shows today.
    if (measured) {
        QVERIFY(window->runner());
        QVERIFY(tickerPieces(*window->runner())
                    .contains(valutaName(CatalogueIndex(euro)) + u' ' +
                              FormatFloat(QStringLiteral(",0.00######"), rate) + QStringLiteral(" (") +
                              changeLine(rate, before).mid(10) + u')'));
    }
}

// 22.05.2021: the built-in date puts the Hong Kong dollar under the monthly rule, but the day's
// daily document quotes it: that rate, under that date, from the one document of the round.
void TestRateInForce::dailyDocumentOutweighsTheMonthlyRule()
{
    const QDate saturday(2021, 5, 22);
    m_service = std::make_unique<RatesService>(
        QJsonObject{{"29.04.2021", QJsonObject{{"R01200", QJsonArray{"10", "96,1234"}}}},
                    {"21.05.2021", QJsonObject{{"R01200", QJsonArray{"10", "94,5000"}}}},
                    {"22.05.2021", QJsonObject{{"R01235", QJsonArray{"1", "73,5803"}},
                                               {"R01239", QJsonArray{"1", "89,7020"}},
                                               {"R01035", QJsonArray{"1", "104,1440"}},
                                               {"R01200", QJsonArray{"10", "94,7532"}}}}},
        QStringList{QStringLiteral("--currency-codes"),
                    TestPaths::sourceDir() + QStringLiteral("/tests/data/cbr/currency-codes.tsv")});
    QVERIFY(m_service->isRunning());
    m_service->publish();
    writeSettings({QStringLiteral("\"Visible344\"=dword:00000001")});
    Clock::setToday(saturday);
    auto window = makeWindow();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    const int hkd = indexOfValutaId(344).row();
    QCOMPARE(rateEdit(*window, hkd)->value(), 9.47532);
    QCOMPARE(rateEdit(*window, hkd)->toolTip(), QStringLiteral("Курс на 22.05.2021"));
    QCOMPARE(rateEdit(*window, dollar)->value(), 73.5803);
    // The daily document alone: it serves every watched currency, so neither a request per
    // currency nor the service's list is needed.
    QCOMPARE(m_service->requests(),
             QStringList{QStringLiteral("/scripts/XML_daily.asp?date_req=22/05/2021")});

    // The next round of the day finds everything in the archive and asks nothing.
    m_service->resetRequests();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(m_service->requests(), QStringList());
    QCOMPARE(rateEdit(*window, hkd)->toolTip(), QStringLiteral("Курс на 22.05.2021"));

    // With the day before in the archive, the change is measured against it, as for any daily
    // quotation.
    typeDate(*window, saturday.addDays(-1));
    typeDate(*window, saturday);
    QCOMPARE(rateEdit(*window, hkd)->toolTip(), QStringLiteral("Курс на 22.05.2021\nИзменение +0,02532"));
}

// An answer that falls on a date the archive holds leaves the record as it is and is reported;
// an answer too old to be the service's last quotation for the date is refused.
void TestRateInForce::serviceNeverRewritesTheArchive()
{
    const QDate first(2025, 4, 1);
    m_service = std::make_unique<RatesService>(
        QJsonObject{{"01.04.2025", QJsonObject{{"R01235", QJsonArray{"1", "85,4963"}}}}});
    QVERIFY(m_service->isRunning());
    m_service->publish();
    Clock::setToday(QDate(2025, 4, 30));
    auto window = makeWindow();
    typeDate(*window, first);
    QCOMPARE(rateEdit(*window, dollar)->value(), 85.4963);

    // A document re-dated to that day on the way, with another figure.
    m_service = std::make_unique<RatesService>(
        QJsonObject{{"01.04.2025", QJsonObject{{"R01235", QJsonArray{"1", "1,0000"}}}}},
        QStringList{QStringLiteral("--redate"), QStringLiteral("01.04.2025")});
    QVERIFY(m_service->isRunning());
    m_service->publish();
    typeDate(*window, first.addDays(1));
    QCOMPARE(rateEdit(*window, dollar)->value(), 85.4963);
    QVERIFY2(status(*window).contains(QStringLiteral(
                 "Курс «Доллар США» на 01.04.2025: сервис ответил 1,00, в архиве 85,4963; архив не изменён")),
             qPrintable(status(*window)));

    // The same document for a date nineteen days later cannot be its last quotation.
    typeDate(*window, first.addDays(19));
    QCOMPARE(rateEdit(*window, dollar)->text(), QStringLiteral("(не получен)"));
    QVERIFY2(
        status(*window).contains(QStringLiteral("Курс «Доллар США» на 20.04.2025 не принят: ответ сервиса "
                                                "датирован 01.04.2025")),
        qPrintable(status(*window)));

    // The archive still holds the one record, with its own rate.
    typeDate(*window, first);
    QCOMPARE(rateEdit(*window, dollar)->value(), 85.4963);
}

// The service's list no longer names the Belarusian rouble of 2000: the board says so, no
// request goes for it, and the pick menu marks it and tells it from its namesake by code.
void TestRateInForce::currencyNoLongerQuoted()
{
    const int byr = indexOfValutaId(974).row();
    const int byn = indexOfValutaId(933).row();
    writeSettings({QStringLiteral("\"Visible974\"=dword:00000001")});
    liveOn(QDate(2027, 1, 19), QTime(10, 0));
    {
        auto window = makeWindow();
        QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
        QCOMPARE(rateEdit(*window, byr)->text(), QStringLiteral("(не котируется)"));
        QCOMPARE(rateEdit(*window, byr)->toolTip(),
                 QStringLiteral("Сервис больше не котирует эту валюту\nВ архиве её курсов нет"));
        QCOMPARE(status(*window).section(QStringLiteral(". "), 0, 0),
                 QStringLiteral("Курсы ЦБ РФ на 19.01.2027; 1 из 4 больше не котируются"));
        for (const QString& request : m_service->requests())
            QVERIFY2(!request.contains(QLatin1String("R01090")), qPrintable(request));
    }

    // The next start knows the list from its kept copy; the archive still holds an old rate.
    {
        ArchiveTable archive;
        QVERIFY(archive.open(m_sandbox->path()));
        QVERIFY(storeRate(archive, 974, QDate(2016, 6, 30), 2.95));
    }
    m_service->resetRequests();
    auto window = makeWindow();
    QCOMPARE(rateEdit(*window, byr)->toolTip(),
             QStringLiteral(
                 "Сервис больше не котирует эту валюту\nПоследний курс в архиве: 2,95 р. на 30.06.2016"));
    QCOMPARE(valutaItem(*window, byr)->text(), QStringLiteral("Белорусский рубль (не котируется)\tBYR"));
    QCOMPARE(valutaItem(*window, byn)->text(), QStringLiteral("Белорусский рубль (не котируется)\tBYN"));
    QCOMPARE(rateEdit(*window, byr)->text(), QStringLiteral("(не котируется)"));
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(m_service->requests(), QStringList());
}

// Behind a proxy that wants credentials, a user who refuses them once still sees what the
// archive holds; a refresh asks once, and a date the archive holds whole asks no one.
void TestRateInForce::refusedCredentialsLeaveTheArchive()
{
    const QDate lastOfTheYear(2026, 12, 31);
    liveOn(lastOfTheYear, QTime(16, 0));
    double december = 0;
    {
        auto window = makeWindow();
        QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
        december = rateEdit(*window, dollar)->value();
        typeDate(*window, QDate(2026, 12, 30));
    }
    Clock::setToday(QDate(2027, 1, 11));
    RatesService proxy({QStringLiteral("--mode"), QStringLiteral("proxy"), QStringLiteral("--now"),
                        QStringLiteral("2027-01-11T10:00")});
    QVERIFY(proxy.isRunning());
    proxy.publish();
    auto window = makeWindow();
    int asked = 0;
    // What the board shows while the credentials are asked; the first asking is at start.
    QString shownWhileAsked;
    ModalAnswers::refuseCredentials(window.get(), &asked, [&] {
        if (asked == 2)
            shownWhileAsked = rateEdit(*window, dollar)->toolTip();
    });
    QString shown;
    ModalAnswers::answerNextMessageBox(QMessageBox::Ok, &shown);
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QTRY_COMPARE(shown, QStringLiteral("Невозможно установить соединение."));
    QCOMPARE(asked, 1);
    for (const int index : {pound, dollar, euro})
        QCOMPARE(rateEdit(*window, index)->toolTip(),
                 QStringLiteral("Курс на 31.12.2026\nПоследний курс в архиве"));
    QCOMPARE(rateEdit(*window, dollar)->value(), december);
    QVERIFY2(status(*window).startsWith(
                 QStringLiteral("Курсы ЦБ РФ на 31.12.2026 — последние в архиве; на 11.01.2027 "
                                "не получены: прокси-сервер требует пароль, его ввод отменён")),
             qPrintable(status(*window)));

    // Another day the archive lacks: while the credentials are asked, the board already shows
    // what the archive holds for it, not the day shown before.
    typeDate(*window, QDate(2026, 12, 30));
    QCOMPARE(rateEdit(*window, dollar)->toolTip().section(u'\n', 0, 0), QStringLiteral("Курс на 30.12.2026"));
    ModalAnswers::answerNextMessageBox(QMessageBox::Ok, &shown);
    typeDate(*window, QDate(2027, 1, 12));
    QTRY_COMPARE(asked, 2);
    QCOMPARE(shownWhileAsked, QStringLiteral("Курс на 31.12.2026\nПоследний курс в архиве"));

    // The archive holds the last day of the year whole: nothing to ask, no one asked.
    proxy.resetRequests();
    typeDate(*window, lastOfTheYear);
    QCOMPARE(asked, 2);
    QCOMPARE(proxy.requests(), QStringList());
    QCOMPARE(rateEdit(*window, dollar)->toolTip().section(u'\n', 0, 0), QStringLiteral("Курс на 31.12.2026"));
}

// An answer whose quotation date is not a date ends the refresh's questions to the service as a
// refused password does: every row still shows what the archive holds, the error box says what
// was wrong, and the status line names it as the reason.
void TestRateInForce::unreadableAnswerLeavesTheArchive()
{
    const QDate lastOfTheYear(2026, 12, 31);
    liveOn(lastOfTheYear, QTime(16, 0));
    {
        auto window = makeWindow();
        QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    }
    Clock::setToday(QDate(2027, 1, 11));
    // Nothing quoted daily, so every rate is asked for in a dynamic request, whose answer is bad.
    RatesService bad(QJsonObject(), {QStringLiteral("--mode"), QStringLiteral("baddate")});
    QVERIFY(bad.isRunning());
    bad.publish();
    auto window = makeWindow();
    QString shown;
    ModalAnswers::answerNextMessageBox(QMessageBox::Ok, &shown);
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QTRY_COMPARE(shown, QStringLiteral("«31.02.2007» не является правильной датой."));
    for (const int index : {pound, dollar, euro})
        QCOMPARE(rateEdit(*window, index)->toolTip(),
                 QStringLiteral("Курс на 31.12.2026\nПоследний курс в архиве"));
    QVERIFY2(status(*window).startsWith(
                 QStringLiteral("Курсы ЦБ РФ на 31.12.2026 — последние в архиве; на 11.01.2027 "
                                "не получены: «31.02.2007» не является правильной датой.")),
             qPrintable(status(*window)));
    // One bad answer is enough: the other rates are not asked for.
    QCOMPARE(bad.requests().filter(QStringLiteral("XML_dynamic")).size(), 1);
}

// "Показывать курсы на завтра": the refresh of today also asks whether the bank has set
// tomorrow's rates; the hourly update goes on asking until they come, then moves the board on to
// them and stops. Switched off, today's rates end the hourly update as before.
void TestRateInForce::tomorrowOnceTheBankHasSetIt()
{
    const QDate tuesday(2027, 1, 19);
    const QDate wednesday = tuesday.addDays(1);
    liveOn(tuesday, QTime(11, 0));
    auto window = makeWindow();
    auto* edDate = namedChild<DateEdit>(*window, "edDate");
    auto* tmUpdate = namedChild<QTimer>(*window, "tmUpdate");
    CurrencyEdit* usd = rateEdit(*window, dollar);

    // Off, the default: today's rates, and nothing more is asked.
    QVERIFY(!namedChild<QAction>(*window, "miTomorrow")->isChecked());
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    const double today = usd->value();
    QCOMPARE(usd->toolTip().section(u'\n', 0, 0), QStringLiteral("Курс на 19.01.2027"));
    QCOMPARE(documentRequests(m_service->requests(), "XML_daily"),
             QStringList{QStringLiteral("/scripts/XML_daily.asp?date_req=19/01/2027")});
    QVERIFY(!tmUpdate->isActive());

    // On, before the publication hour: one more request, the board stays on today and the hourly
    // update goes on.
    clickSettingsItem(*window, "miTomorrow");
    QVERIFY(namedChild<QAction>(*window, "miTomorrow")->isChecked());
    clickSettingsItem(*window, "miAutoUpdate"); // off and on again: the hour starts anew
    clickSettingsItem(*window, "miAutoUpdate");
    m_service->resetRequests();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(edDate->date(), tuesday);
    QCOMPARE(usd->value(), today);
    QCOMPARE(documentRequests(m_service->requests(), "XML_daily"),
             QStringList{QStringLiteral("/scripts/XML_daily.asp?date_req=20/01/2027")});
    QCOMPARE(documentRequests(m_service->requests(), "XML_dynamic"), QStringList());
    QVERIFY(tmUpdate->isActive());

    // The hour after the bank has set them: the board moves on to tomorrow, each rate with its
    // change against today's, and the hourly update has done its job.
    m_service->setNow(QDateTime(tuesday, QTime(16, 0)));
    QVERIFY(QMetaObject::invokeMethod(tmUpdate, "timeout"));
    QCOMPARE(edDate->date(), wednesday);
    const double tomorrow = usd->value();
    QVERIFY(tomorrow != today);
    QCOMPARE(usd->toolTip(), QStringLiteral("Курс на 20.01.2027\n") + changeLine(tomorrow, today));
    QCOMPARE(status(*window), QStringLiteral("Курсы ЦБ РФ на 20.01.2027"));
    QVERIFY(!tmUpdate->isActive());

    // The switch is kept with the settings.
    window.reset();
    window = makeWindow();
    QVERIFY(namedChild<QAction>(*window, "miTomorrow")->isChecked());
}

QTEST_MAIN(TestRateInForce)
#include "tst_rateinforce.moc"
