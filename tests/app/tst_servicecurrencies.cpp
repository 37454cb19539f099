#include "ArchiveFixture.h"
#include "FileBytes.h"
#include "MainWindowParts.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "TestPaths.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "app/MainSettings.h"
#include "app/PickMenu.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceListFile.h"
#include "formats/registry/Registry.h"
#include "rates/ServicePaths.h"
#include "system/clock/Clock.h"
#include "widgets/CurrencyEdit.h"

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

// A currency of the service's list that the built-in table lacks.
ServiceListItem surinameDollar()
{
    ServiceListItem item;
    item.id = QStringLiteral("R01665A");
    item.parentCode = QStringLiteral("R01665");
    item.isoNumCode = 968;
    item.isoCharCode = QStringLiteral("SRD");
    item.name = QStringLiteral("Суринамский доллар");
    item.daily = true;
    item.since = QDate(2023, 11, 1);
    return item;
}

QString boardCaption(const QWidget& window)
{
    return namedChild<QTabWidget>(window, "pc")->tabText(0);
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
    void listedCurrencyJoinsTheBoard();
    void badListAddsAndRemovesNothing_data();
    void badListAddsAndRemovesNothing();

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
    // A currency the built-in table lacks is quoted too.
    const QJsonObject extra{{"02.11.2023", QJsonObject{{"R01030", QJsonArray{"100", "58,1234"}},
                                                       {"R01665A", QJsonArray{"1", "2,4123"}}}}};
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
    m_service->publish();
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
    QAction* manat = valutaItem(*window, indexOfValutaId(944).row());
    QCOMPARE(manat->text(), QStringLiteral("Азербайджанский манат\tAZN"));
    auto* group = qobject_cast<QMenu*>(manat->parent());
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("А..."));
    QCOMPARE(group->actions().indexOf(manat), group->actions().indexOf(valutaItem(*window, 2)) + 1);
    // The user switches on every currency of the document that is not on the board yet, then
    // refreshes the board.
    for (const Quote& quote : quotes) {
        const int index = indexOfValutaId(quote.numCode).row();
        QVERIFY2(index > 0, qPrintable(quote.id));
        if (!valutaItem(*window, index)->isChecked())
            valutaItem(*window, index)->trigger();
    }
    QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("&Валюты (43 из 135)"));
    m_service->resetRequests();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);

    for (const Quote& quote : quotes) {
        const int index = indexOfValutaId(quote.numCode).row();
        CurrencyEdit* edit = rateEdit(*window, index);
        QVERIFY2(edit, qPrintable(quote.id));
        QVERIFY2(edit->toolTip().startsWith(QStringLiteral("Курс на 02.11.2023")),
                 qPrintable(quote.id + u' ' + edit->toolTip()));
        QVERIFY2(qAbs(edit->value() - quote.rate) < 1e-9, qPrintable(quote.id));
    }
    // Every rate request named the document's day, none a month's turn; the document served
    // every currency, so the list was not needed.
    const QStringList requests = m_service->requests();
    QVERIFY(!requests.contains(ServicePaths::currencyList(false)));
    for (const QString& request : requests)
        QVERIFY2(request.contains(QStringLiteral("date_req1=02/11/2023&date_req2=02/11/2023")) ||
                     request.contains(QStringLiteral("date_req=02/11/2023")),
                 qPrintable(request));
}

void TestServiceCurrencies::firstRefreshOfTheDayLearnsTheList()
{
    auto window = makeWindow();
    const int dinar = indexOfValutaId(12).row();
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
            const int id = valutaInfo(CatalogueIndex(index)).ValutaId;
            QVERIFY(
                registry.WriteInteger(QStringLiteral("Visible%1").arg(id), watched.contains(index) ? 1 : 0));
            QVERIFY(registry.WriteInteger(QStringLiteral("Order%1").arg(id), quint32(123 - index)));
        }
        QVERIFY(registry.CloseKey());
    }
    {
        auto window = makeWindow();
        // The watched ones are checked in the pick menu and stand on the board in their order.
        for (int index = 1; index < valutaCount(); ++index)
            QCOMPARE(valutaItem(*window, index)->isChecked(), watched.contains(index));
        QCOMPARE(rowOrderOnScreen(*window), (QList<int>{103, 49, 31, 11, 8}));
        QCOMPARE(namedChild<QTabWidget>(*window, "pc")->tabText(0), QStringLiteral("&Валюты (5 из 135)"));
        QVERIFY(valutaItem(*window, 11)->isChecked());
        QVERIFY(!valutaItem(*window, 124)->isChecked());
    }
    // Saved back under the same names, the new currencies beside them: what the window held.
    Registry registry;
    QVERIFY(registry.OpenKey(QString::fromLatin1(MainSettings::Key), false));
    for (int index = 1; index < valutaCount(); ++index) {
        const int id = valutaInfo(CatalogueIndex(index)).ValutaId;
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

void TestServiceCurrencies::listedCurrencyJoinsTheBoard()
{
    // The kept copy of today's list names a currency that the built-in table lacks.
    ServiceListFile kept;
    kept.fetched = documentDate;
    kept.items = {surinameDollar()};
    QVERIFY(kept.save(ServiceListFile::defaultFileName()));
    const int dollar = BuiltInValutaCount;
    {
        auto window = makeWindow();
        QCOMPARE(boardCaption(*window), QStringLiteral("&Валюты (3 из 136)"));
        QAction* item = valutaItem(*window, dollar);
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Суринамский доллар\tSRD"));
        auto* group = qobject_cast<QMenu*>(item->parent());
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("С..."));
        QVERIFY(!item->isChecked());

        m_service->resetRequests();
        item->trigger();
        QCOMPARE(boardCaption(*window), QStringLiteral("&Валюты (4 из 136)"));
        QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
        QCOMPARE(m_service->requests().filter(QStringLiteral("VAL_NM_RQ=R01665A")).size(), 1);
        CurrencyEdit* edit = rateEdit(*window, dollar);
        QVERIFY(edit);
        QCOMPARE(edit->value(), 2.4123);
        QVERIFY2(edit->toolTip().startsWith(QStringLiteral("Курс на 02.11.2023")),
                 qPrintable(edit->toolTip()));
    }
    // Its settings are named by its ISO code, as every currency's.
    {
        Registry registry;
        QVERIFY(registry.OpenKey(QString::fromLatin1(MainSettings::Key), false));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Visible968")), std::optional<quint32>(1));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Order968")), std::optional<quint32>(dollar));
    }
    // The next start offers it watched, with the rate the archive kept.
    m_service->resetRequests();
    auto window = makeWindow();
    QVERIFY(valutaItem(*window, dollar)->isChecked());
    QCOMPARE(boardCaption(*window), QStringLiteral("&Валюты (4 из 136)"));
    QCOMPARE(rateEdit(*window, dollar)->value(), 2.4123);
    QVERIFY(m_service->requests().isEmpty());
}

void TestServiceCurrencies::badListAddsAndRemovesNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("answer cut short") << "truncated";
    QTest::newRow("challenge page for an answer") << "html";
    QTest::newRow("kept copy cut short") << QString();
}

void TestServiceCurrencies::badListAddsAndRemovesNothing()
{
    // A user who watches a currency of the list; the kept copy is a day old.
    ServiceListFile kept;
    kept.fetched = documentDate.addDays(-1);
    kept.items = {surinameDollar()};
    const QString keptFile = ServiceListFile::defaultFileName();
    QVERIFY(kept.save(keptFile));
    const QByteArray keptBytes = readAll(keptFile);
    {
        Registry registry;
        QVERIFY(registry.OpenKey(QString::fromLatin1(MainSettings::Key), true));
        QVERIFY(registry.WriteInteger(QStringLiteral("Visible968"), 1));
        QVERIFY(registry.WriteInteger(QStringLiteral("Order968"), 136));
        QVERIFY(registry.CloseKey());
    }

    QFETCH(QString, mode);
    if (mode.isEmpty()) {
        // Cut short within its first line.
        QFile damaged(keptFile);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(keptBytes.left(5));
        damaged.close();
        auto window = makeWindow();
        QCOMPARE(boardCaption(*window), QStringLiteral("&Валюты (3 из 135)"));
    } else {
        // The service's list names currencies the copy lacks, but its answer cannot be read.
        RatesService service({QStringLiteral("--mode"), mode, QStringLiteral("--currency-codes"),
                              TestPaths::data(QStringLiteral("cbr/currency-codes.tsv"))});
        QVERIFY(service.isRunning());
        service.publish();
        auto window = makeWindow();
        QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
        QVERIFY(service.requests().contains(ServicePaths::currencyList(true)));
        QCOMPARE(readAll(keptFile), keptBytes);
    }
    // The setting of the currency stays for when the list names it again.
    {
        Registry registry;
        QVERIFY(registry.OpenKey(QString::fromLatin1(MainSettings::Key), false));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Visible968")), std::optional<quint32>(1));
    }
    QVERIFY(kept.save(keptFile));
    auto window = makeWindow();
    QCOMPARE(boardCaption(*window), QStringLiteral("&Валюты (4 из 136)"));
    QVERIFY(valutaItem(*window, BuiltInValutaCount)->isChecked());
    QCOMPARE(indexOfValutaId(104).row(), -1); // the kyat of the unread answer
}

QTEST_MAIN(TestServiceCurrencies)
#include "tst_servicecurrencies.moc"
