#include "app/MainForm.h"
#include "app/MainSettings.h"
#include "app/PickMenu.h"
#include "ArchiveFixture.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceListFile.h"
#include "MainWindowParts.h"
#include "NamedChild.h"
#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CurrencyEdit.h"
#include "rates/ServicePaths.h"
#include "RatesService.h"
#include "TestPaths.h"
#include "UserSandbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The date of the service's real daily document that the local service serves.
const QDate documentDate(2023, 11, 2);

struct Quote
{
    QString id;
    int numCode = 0;
    double rate = 0;
};

// The quotations of the real document, read here without the program's own reader.
QList<Quote> documentQuotes()
{
    QFile file(TestPaths::data(QStringLiteral("cbr/daily-02.11.2023.xml")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<Quote> quotes;
    int nominal = 1;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1StringView("Valute")) {
            quotes.append({xml.attributes().value(QLatin1StringView("ID")).toString(), 0, 0});
        } else if (xml.name() == QLatin1StringView("NumCode")) {
            quotes.last().numCode = xml.readElementText().toInt();
        } else if (xml.name() == QLatin1StringView("Nominal")) {
            nominal = xml.readElementText().toInt();
        } else if (xml.name() == QLatin1StringView("Value")) {
            quotes.last().rate = xml.readElementText().replace(u',', u'.').toDouble() / nominal;
        }
    }
    return quotes;
}

} // namespace

// Today's currencies against the local service serving a real daily document of 2023 and the
// service's currency list.
class TestServiceCurrencies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyCurrencyOfTheDocumentOnTheBoard();
    void firstRefreshOfTheDayLearnsTheList();
    void existingUserKeepsCurrenciesAndOrder();

private:
    std::unique_ptr<TfmMain> makeWindow();

    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<RatesService> m_service;
};

void TestServiceCurrencies::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(documentDate);
    // Beside the document, the Algerian dinar is quoted daily: only the service's list says so.
    const QJsonObject extra{{"02.11.2023", QJsonObject{{"R01030", QJsonArray{"100", "58,1234"}}}}};
    m_service = std::make_unique<RatesService>(
        extra, QStringList{QStringLiteral("--daily-document"),
                           TestPaths::data(QStringLiteral("cbr/daily-02.11.2023.xml")),
                           QStringLiteral("--currency-codes"),
                           TestPaths::data(QStringLiteral("cbr/currency-codes.tsv"))});
    QVERIFY(m_service->isRunning());
    m_service->publish();
}

void TestServiceCurrencies::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
    m_service->resetRequests();
}

void TestServiceCurrencies::cleanup()
{
    m_sandbox.reset();
}

std::unique_ptr<TfmMain> TestServiceCurrencies::makeWindow()
{
    auto window = std::make_unique<TfmMain>(QStringList{}, m_sandbox->path());
    window->showAsStarted();
    return window;
}

void TestServiceCurrencies::everyCurrencyOfTheDocumentOnTheBoard()
{
    const QList<Quote> quotes = documentQuotes();
    QCOMPARE(quotes.size(), 43);
    auto window = makeWindow();
    // The manat of today stands in the pick menu's group А beside the older one, with its code.
    QAction* manat = valutaItem(*window, indexOfValutaId(944));
    QCOMPARE(manat->text(), QStringLiteral("Азербайджанский манат\tAZN"));
    auto* group = qobject_cast<QMenu*>(manat->parent());
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("А..."));
    QCOMPARE(group->actions().indexOf(manat), group->actions().indexOf(valutaItem(*window, 2)) + 1);
    // The user switches on every currency of the document that is not on the board yet, then
    // refreshes the board.
    for (const Quote& quote : quotes) {
        const int index = indexOfValutaId(quote.numCode);
        QVERIFY2(index > 0, qPrintable(quote.id));
        if (!valutaItem(*window, index)->isChecked())
            valutaItem(*window, index)->trigger();
    }
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("Валюты (43 из 135)"));
    m_service->resetRequests();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);

    for (const Quote& quote : quotes) {
        const int index = indexOfValutaId(quote.numCode);
        CurrencyEdit* edit = rateEdit(*window, index);
        QVERIFY2(edit, qPrintable(quote.id));
        QVERIFY2(edit->toolTip().startsWith(QStringLiteral("Курс на 02.11.2023")),
                 qPrintable(quote.id + u' ' + edit->toolTip()));
        QVERIFY2(qAbs(edit->value() - quote.rate) < 1e-9, qPrintable(quote.id));
    }
    // The list came first; every rate request named the document's day, none a month's turn.
    const QStringList requests = m_service->requests();
    QCOMPARE(requests.mid(0, 2),
             (QStringList{ServicePaths::currencyList(true), ServicePaths::currencyList(false)}));
    for (const QString& request : requests.mid(2))
        QVERIFY2(request.contains(QStringLiteral("date_req1=02/11/2023&date_req2=02/11/2023")) ||
                     request.contains(QStringLiteral("date_req=02/11/2023")),
                 qPrintable(request));
}

void TestServiceCurrencies::firstRefreshOfTheDayLearnsTheList()
{
    auto window = makeWindow();
    const int dinar = indexOfValutaId(12);
    // Switched on before the list is known, the dinar follows the monthly rule and finds nothing.
    valutaItem(*window, dinar)->trigger();
    QCOMPARE(rateEdit(*window, dinar)->text(), QStringLiteral("(не получен)"));
    QVERIFY(!QFile::exists(ServiceListFile::defaultFileName()));

    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QCOMPARE(rateEdit(*window, dinar)->value(), 0.581234);
    QVERIFY(rateEdit(*window, dinar)->toolTip().startsWith(QStringLiteral("Курс на 02.11.2023")));
    ServiceListFile copy;
    QVERIFY(copy.load(ServiceListFile::defaultFileName()));
    QCOMPARE(copy.fetched, documentDate);

    // Not fetched again that day.
    m_service->resetRequests();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    QVERIFY(!m_service->requests().contains(ServicePaths::currencyList(false)));
}

void TestServiceCurrencies::existingUserKeepsCurrenciesAndOrder()
{
    // Settings written before the catalogue grew: values for the 122 original currencies only,
    // in reverse order, five of them watched, the old Belarusian rouble and Turkish lira among them.
    const QList<int> watched{8, 11, 31, 49, 103};
    {
        Registry registry;
        QVERIFY(registry.OpenKey(QString::fromLatin1(MainSettings::Key), true));
        for (int index = 1; index <= 122; ++index) {
            const int id = valutaInfo(index).ValutaId;
            QVERIFY(
                registry.WriteInteger(QStringLiteral("Visible%1").arg(id), watched.contains(index) ? 1 : 0));
            QVERIFY(registry.WriteInteger(QStringLiteral("Order%1").arg(id), quint32(123 - index)));
        }
        QVERIFY(registry.CloseKey());
    }
    {
        auto window = makeWindow();
        // The watched ones are checked in the pick menu and stand on the board in their order.
        for (int index = 1; index < ValutaCount; ++index)
            QCOMPARE(valutaItem(*window, index)->isChecked(), watched.contains(index));
        QCOMPARE(rowOrderOnScreen(*window), (QList<int>{103, 49, 31, 11, 8}));
        QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("Валюты (5 из 135)"));
        QVERIFY(valutaItem(*window, 11)->isChecked());
        QVERIFY(!valutaItem(*window, 124)->isChecked());
    }
    // Saved back under the same names, the new currencies beside them: what the window held.
    Registry registry;
    QVERIFY(registry.OpenKey(QString::fromLatin1(MainSettings::Key), false));
    for (int index = 1; index < ValutaCount; ++index) {
        const int id = valutaInfo(index).ValutaId;
        QCOMPARE(registry.ReadInteger(QStringLiteral("Visible%1").arg(id)),
                 std::optional<quint32>(watched.contains(index) ? 1 : 0));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Order%1").arg(id)),
                 std::optional<quint32>(index <= 122 ? 123 - index : index));
    }
    QCOMPARE(registry.ReadInteger(QStringLiteral("Order974")), std::optional<quint32>(123 - 11));
    QCOMPARE(registry.ReadInteger(QStringLiteral("Visible974")), std::optional<quint32>(1));
    QCOMPARE(registry.ReadInteger(QStringLiteral("Order-1")), std::optional<quint32>(123 - 97));
    QCOMPARE(registry.ReadInteger(QStringLiteral("Visible933")), std::optional<quint32>(0));
    QCOMPARE(registry.ReadInteger(QStringLiteral("Order933")), std::optional<quint32>(124));
}

QTEST_MAIN(TestServiceCurrencies)
#include "tst_servicecurrencies.moc"
