/*
 * Checks how the service's currency list is read, fetched again only when stale, and kept when an
 * answer is bad. The fetching tests load a copy file into a ServiceCurrencyList and call
 * refreshIfStale with a fixed date, so nothing depends on the clock. Outcomes are read back
 * through the item list in ServiceQuoting, which the whole process shares, and through the copy
 * file on disk. init() therefore clears that list and makes a new folder before each test row.
 */
#include "RatesService.h"
#include "TestPaths.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceListFile.h"
#include "catalogue/ServiceQuoting.h"
#include "rates/CurrencyListDocument.h"
#include "rates/ServiceClient.h"
#include "rates/ServiceCurrencyList.h"
#include "rates/ServicePaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDate today(2023, 11, 2);
const int dinar = 4; // "Алжирский динар", R01030: monthly, no built-in switch date

// The bad-answer rows pass html, truncated or status404 as the mode; the other tests keep normal.
QStringList serviceArguments(const QString& mode = QStringLiteral("normal"))
{
    return {QStringLiteral("--daily-document"), TestPaths::data(QStringLiteral("cbr/daily-02.11.2023.xml")),
            QStringLiteral("--currency-codes"), TestPaths::data(QStringLiteral("cbr/currency-codes.tsv")),
            QStringLiteral("--mode"),           mode};
}

// The result points into the given list, so it must not be used once that list changes or goes
// away; nullptr means no item has the id.
const ServiceListItem* find(const QList<ServiceListItem>& items, const QString& id)
{
    for (const ServiceListItem& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

} // namespace

// The program's copy of the service's currency list against the local rates service.
class TestServiceCurrencyList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void readsListDocument_data();
    void readsListDocument();
    void firstFetchKeepsBothLists();
    void oncePerDay();
    void badAnswerKeepsLastGoodCopy_data();
    void badAnswerKeepsLastGoodCopy();

private:
    // Follows m_dir, so the path changes with every init().
    QString copyFile() const { return m_dir->filePath(QStringLiteral("Kervalon/ServiceCurrencies.txt")); }

    // Lives as long as the test object, while m_dir is replaced for each row.
    QTemporaryDir m_temp;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by all tests, so limits set in one stay in force for those that run after it.
    ServiceClient m_client{{}};
};

void TestServiceCurrencyList::initTestCase()
{
    // QTemporaryDir takes its place from TMPDIR, so the folders init() makes land inside m_temp.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
}

void TestServiceCurrencyList::init()
{
    // Replacing the pointer deletes the previous folder together with its copy file, so no row
    // starts from another's copy.
    m_dir = std::make_unique<QTemporaryDir>();
    ServiceQuoting::setListItems({});
}

void TestServiceCurrencyList::readsListDocument_data()
{
    QTest::addColumn<QString>("body"); // what follows the XML declaration
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("expected"); // per item: id, parent, ISO number, letter code, name
    // The parent code is padded with four spaces here but expected as R01020, so the padding has
    // to be trimmed.
    const QString manat = QStringLiteral(
        "<Item ID=\"R01020A\"><Name>Азербайджанский манат</Name><EngName>Azerbaijan Manat</EngName>"
        "<Nominal>1</Nominal><ParentCode>R01020    </ParentCode><ISO_Num_Code>944</ISO_Num_Code>"
        "<ISO_Char_Code>AZN</ISO_Char_Code></Item>");
    const QStringList manatFields{"R01020A", "R01020", "944", "AZN", "Азербайджанский манат"};
    QTest::newRow("an item") << "<Valuta name=\"Foreign Currency Market Lib\">" + manat + "</Valuta>" << true
                             << manatFields;
    QTest::newRow("empty list") << "<Valuta name=\"Foreign Currency Market Lib\"/>" << true << QStringList{};
    // An empty or absent ISO number becomes 0, and 036 is read as decimal 36, not as octal 30. Two
    // items give ten expected fields, with empty strings for what the second one lacks.
    QTest::newRow("item without codes, ISO number with zeros")
        << "<Valuta><Item ID=\"R01436\"><Name>Литовский талон</Name><ParentCode>R01435</ParentCode>"
           "<ISO_Num_Code/><ISO_Char_Code/></Item><Item ID=\"R01010\"><ISO_Num_Code>036</ISO_Num_Code>"
           "</Item></Valuta>"
        << true << QStringList{"R01436", "R01435", "0", "", "Литовский талон", "R01010", "", "36", "", ""};
    // One is a path, one has two letters after the digits, one starts with another letter. The
    // manat after them must still be read, so a bad identifier drops its item and not the list.
    QTest::newRow("identifiers not of the service's form are skipped")
        << "<Valuta><Item ID=\"../x\"/><Item ID=\"R01020AB\"></Item><Item ID=\"X01020\"></Item>" + manat +
               "</Valuta>"
        << true << manatFields;
    QTest::newRow("another root") << "<ValCurs>Error in parameters</ValCurs>" << false << QStringList{};
    // The manat item is complete, yet the whole document is refused: a partial list must not pass
    // for a full one.
    QTest::newRow("cut short") << "<Valuta>" + manat << false << QStringList{};
    QTest::newRow("challenge page") << "<html><body>Подождите</body></html>" << false << QStringList{};
}

void TestServiceCurrencyList::readsListDocument()
{
    QFETCH(QString, body);
    // The bytes must be in the encoding the declaration names, or the Cyrillic names would not
    // come back as written.
    QStringEncoder encoder("windows-1251");
    const QByteArray document =
        encoder(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") + body);
    const QString fileName = m_temp.filePath(QStringLiteral("list.xml"));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document);
    // Closing flushes the document to disk before it is read again by name.
    file.close();

    const std::optional<QList<ServiceListItem>> items = ReadCurrencyList(fileName, true);
    QFETCH(bool, read);
    QCOMPARE(items.has_value(), read);
    QStringList fields;
    // An unreadable document counts as no items here; the check of has_value() above tells it from
    // an empty list.
    for (const ServiceListItem& item : items.value_or(QList<ServiceListItem>{})) {
        QVERIFY(item.daily);
        fields << item.id << item.parentCode << QString::number(item.isoNumCode) << item.isoCharCode
               << item.name;
    }
    QFETCH(QStringList, expected);
    QCOMPARE(fields, expected);
}

void TestServiceCurrencyList::firstFetchKeepsBothLists()
{
    RatesService service(serviceArguments());
    QVERIFY(service.isRunning());
    service.publish();
    ServiceCurrencyList list(m_client);
    // The folder is new and holds no copy yet, so loading leaves the list empty.
    list.load(copyFile());
    QVERIFY(ServiceQuoting::listItems().isEmpty());
    QVERIFY2(list.refreshIfStale(today).found(), qPrintable(list.errorString()));
    // One refresh makes exactly two requests, the daily list first.
    QCOMPARE(service.requests(),
             (QStringList{ServicePaths::currencyList(true), ServicePaths::currencyList(false)}));

    // Every item of both lists, the daily ones marked from today.
    const QList<ServiceListItem>& items = ServiceQuoting::listItems();
    QCOMPARE(items.size(), 83);
    const ServiceListItem* manat = find(items, QStringLiteral("R01020A"));
    QVERIFY(manat);
    QVERIFY(manat->daily);
    QCOMPARE(manat->since, today);
    QCOMPARE(manat->parentCode, QStringLiteral("R01020"));
    QCOMPARE(manat->isoNumCode, 944);
    QCOMPARE(manat->isoCharCode, QStringLiteral("AZN"));
    QCOMPARE(manat->name, QStringLiteral("Азербайджанский манат"));
    const ServiceListItem* dinarItem = find(items, QStringLiteral("R01030"));
    QVERIFY(dinarItem && !dinarItem->daily);

    // The copy beside the settings serves the next start.
    ServiceQuoting::setListItems({});
    ServiceListFile copy;
    QVERIFY(copy.load(copyFile()));
    QCOMPARE(copy.fetched, today);
    QCOMPARE(copy.items.size(), 83);
}

void TestServiceCurrencyList::oncePerDay()
{
    // The service quotes the Algerian dinar daily now; the built-in table cannot know it.
    RatesService service(QJsonObject{{"02.11.2023", QJsonObject{{"R01030", QJsonArray{"100", "56,0"}}}}},
                         serviceArguments());
    QVERIFY(service.isRunning());
    service.publish();
    ServiceCurrencyList list(m_client);
    list.load(copyFile());
    // No list is loaded yet, so the built-in table decides, and it has the dinar as monthly.
    QVERIFY(ServiceQuoting::monthlyOn(CatalogueIndex(dinar), today));
    QVERIFY(list.refreshIfStale(today).found());
    QVERIFY(!ServiceQuoting::monthlyOn(CatalogueIndex(dinar), today));
    // The item counts as daily from the day it was first seen so: on 02.11.2023 it is daily, on
    // 01.11.2023 still monthly.
    QVERIFY(ServiceQuoting::monthlyOn(CatalogueIndex(dinar), today.addDays(-1)));

    // Not again the same day, nor on the next start that day.
    service.resetRequests();
    QVERIFY(!list.refreshIfStale(today).found());
    ServiceCurrencyList restarted(m_client);
    restarted.load(copyFile());
    QVERIFY(!ServiceQuoting::monthlyOn(CatalogueIndex(dinar), today));
    QVERIFY(!restarted.refreshIfStale(today).found());
    QVERIFY(service.requests().isEmpty());

    // The next day it is fetched again, and the dinar keeps the day it turned daily.
    QVERIFY(restarted.refreshIfStale(today.addDays(1)).found());
    QCOMPARE(service.requests().size(), 2);
    // The fetch of 03.11.2023 must carry the earlier date over: since stays 02.11.2023 and does
    // not move to the day of the new fetch.
    QCOMPARE(find(ServiceQuoting::listItems(), QStringLiteral("R01030"))->since, today);
}

void TestServiceCurrencyList::badAnswerKeepsLastGoodCopy_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("no network") << QString();
    QTest::newRow("challenge page") << "html";
    QTest::newRow("cut short") << "truncated";
    QTest::newRow("not found") << "status404";
}

void TestServiceCurrencyList::badAnswerKeepsLastGoodCopy()
{
    // A copy of yesterday that knows a newer identifier of the Saudi riyal.
    ServiceListFile good;
    // A copy fetched yesterday is stale today, which makes the refresh below really ask.
    good.fetched = today.addDays(-1);
    ServiceListItem riyal;
    riyal.id = QStringLiteral("R01580C");
    riyal.parentCode = QStringLiteral("R01580");
    riyal.isoNumCode = 682;
    riyal.daily = true;
    riyal.since = QDate(2023, 10, 1);
    good.items = {riyal};
    // Nothing here makes the Kervalon folder in the new m_dir; the save is relied on for that.
    QVERIFY(good.save(copyFile()));
    QFile before(copyFile());
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = before.readAll();
    before.close();

    QFETCH(QString, mode);
    // Declared outside the branch so that the service still runs when the refresh asks it.
    std::unique_ptr<RatesService> service;
    if (mode.isEmpty()) {
        // Takes the place of publish(): this row starts no service and points the client at a
        // local port expected to refuse.
        qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    } else {
        service = std::make_unique<RatesService>(serviceArguments(mode));
        QVERIFY(service->isRunning());
        service->publish();
    }
    m_client.setLimits({std::chrono::seconds(5), std::chrono::seconds(5)});
    ServiceCurrencyList list(m_client);
    list.load(copyFile());
    // Looked up by ISO number 682, so the test does not depend on the order of the table; 0 means
    // not found, as the search starts at 1.
    const int sar = [] {
        for (int index = 1; index < valutaCount(); ++index) {
            if (valutaInfo(CatalogueIndex(index)).ValutaId == 682)
                return index;
        }
        return 0;
    }();
    // Shows that the copy is in force before the refresh, so the same check afterwards proves that
    // the failure left it alone.
    QCOMPARE(ServiceQuoting::serviceIdOn(CatalogueIndex(sar), today), QStringLiteral("R01580C"));
    QVERIFY(!list.refreshIfStale(today).found());
    QVERIFY(!list.errorString().isEmpty());
    QCOMPARE(ServiceQuoting::serviceIdOn(CatalogueIndex(sar), today), QStringLiteral("R01580C"));
    QFile after(copyFile());
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Comparing bytes also catches a rewrite that keeps the item but changes the fetch date.
    QCOMPARE(after.readAll(), goodBytes);
}

QTEST_MAIN(TestServiceCurrencyList)
#include "tst_servicecurrencylist.moc"
