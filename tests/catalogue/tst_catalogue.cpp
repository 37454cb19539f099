/*
 * Tests the currency catalogue and what is built on it: menu groups, board slots, the rule for
 * monthly rates, service identifiers and the file that keeps the service's list. ServiceListItem
 * values made by item() and listed() go, partly through merge(), into setListedValuta(), which
 * adds rows, and ServiceQuoting::setListItems(), which supplies switch dates and identifiers. Both
 * change state shared by the whole process, so cleanup() empties them after each test. ValutaSlots
 * must be built after the rows are set, because its count follows valutaCount().
 */
#include "catalogue/Catalogue.h"
#include "catalogue/MenuGroups.h"
#include "catalogue/ServiceListFile.h"
#include "catalogue/ServiceQuoting.h"
#include "catalogue/ValutaSlots.h"

#include <QBuffer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Scans for the first row with this archive key and gives index -1 when there is none, so a caller
// that mistypes a key gets an index that stands for no row.
CatalogueIndex indexOfValutaId(int valutaId)
{
    for (const CatalogueIndex index : valutaIndices()) {
        if (valutaInfo(index).ValutaId == valutaId)
            return index;
    }
    return CatalogueIndex(-1);
}

QList<CatalogueIndex> catalogueIndices(std::initializer_list<int> rows)
{
    QList<CatalogueIndex> indices;
    for (const int row : rows)
        indices.append(CatalogueIndex(row));
    return indices;
}

// Fills only the fields that matter for monthly rules and identifiers; letter code and name stay
// empty. Without a date, since is a null QDate.
ServiceListItem item(const QString& id, const QString& parent, int isoNum, bool daily, QDate since = {})
{
    ServiceListItem result;
    result.id = id;
    result.parentCode = parent;
    result.isoNumCode = isoNum;
    result.daily = daily;
    result.since = since;
    return result;
}

// An item of the service's list with its codes and name, as the kept copy holds it.
ServiceListItem listed(const QString& id, int isoNum, const QString& code, const QString& name,
                       bool daily = true)
{
    // The parent code is the identifier without its trailing letter: "R01665A" gives "R01665".
    // Only a daily item gets a since date; a monthly one keeps it null.
    ServiceListItem result = item(id, id.left(6), isoNum, daily, daily ? QDate(2025, 6, 1) : QDate());
    result.isoCharCode = code;
    result.name = name;
    return result;
}

// The result points into the list passed in, so that list must outlive it and stay unchanged. It
// is null when no group starts with the letter.
const MenuGroup* groupOf(const QList<MenuGroup>& groups, QChar initial)
{
    for (const MenuGroup& group : groups) {
        // Only the first character is compared, as a caption is the letter followed by dots. The
        // caption must not be empty.
        if (group.caption.at(0) == initial)
            return &group;
    }
    return nullptr;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void rows_data();
    void rows();
    void keysAreUnique();
    void letterCodes_data();
    void letterCodes();
    void serviceIdsOfToday_data();
    void serviceIdsOfToday();
    void namesAreGroupedByInitialInRussianOrder();
    void menuGroups();
    void firstRunSlots();
    void repairOrder_data();
    void repairOrder();
    void valutaByOrderTakesLowestIndex();
    void monthlyRuleByDate_data();
    void monthlyRuleByDate();
    void listTeachesWhatTableLacks();
    void mergeKeepsWhatAnswerLacks();
    void listFileRoundTrip();
    void listFileRejectsOtherText_data();
    void listFileRejectsOtherText();
    void listedRows_data();
    void listedRows();
    void listedRowsKeepTheirPlaceAsTheListGrows();
    void listedRowsStopWhereBoardPositionsEnd();
};

void TestCatalogue::rows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("valutaId");
    QTest::addColumn<int>("serviceCode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("monthly");

    QTest::newRow("rouble") << 0 << 810 << 810 << "Рубль" << false;
    QTest::newRow("first") << 1 << 36 << 1010 << "Австралийский доллар" << false;
    QTest::newRow("pound") << 5 << 826 << 1035 << "Английский фунт" << false;
    // Service codes do not rise with the index, since the original rows stand by the initial of
    // their name: row 20 has 1815 while row 49 has 1375.
    QTest::newRow("korean won out of order") << 20 << 410 << 1815 << "Вон Республики Корея" << true;
    QTest::newRow("dollar") << 31 << 840 << 1235 << "Доллар США" << false;
    QTest::newRow("euro") << 32 << 978 << 1239 << "Евро" << false;
    QTest::newRow("yuan") << 49 << 156 << 1375 << "Китайский юань" << true;
    // Keys 0 here and -1 at row 97 belong to real rows, and keysAreUnique() counts them like the
    // others.
    QTest::newRow("congo id zero") << 51 << 0 << 1383 << "Конголезский франк" << true;
    QTest::newRow("sdr") << 88 << 960 << 1589 << "СДР" << false;
    QTest::newRow("tajik id minus one") << 97 << -1 << 1670 << "Таджикский сомони" << true;
    QTest::newRow("french franc") << 112 << 250 << 1750 << "Французкий франк" << false;
    QTest::newRow("last original") << 122 << 392 << 1820 << "Японская йена" << false;
    QTest::newRow("manat of today") << 123 << 944 << 1020 << "Азербайджанский манат" << true;
    QTest::newRow("belarusian rouble of today") << 124 << 933 << 1090 << "Белорусский рубль" << false;
    QTest::newRow("last") << 135 << 710 << 1810 << "Южноафриканский рэнд" << true;
}

void TestCatalogue::rows()
{
    QFETCH(int, index);
    const TValutaInfo& info = valutaInfo(CatalogueIndex(index));
    QFETCH(int, valutaId);
    QCOMPARE(info.ValutaId, valutaId);
    QFETCH(int, serviceCode);
    QCOMPARE(info.ServiceCode, serviceCode);
    QFETCH(QString, name);
    QCOMPARE(valutaName(CatalogueIndex(index)), name);
    QFETCH(bool, monthly);
    QCOMPARE(info.Monthly, monthly);
}

void TestCatalogue::letterCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("valutaId");
    QTest::newRow("USD") << "USD" << 840;
    QTest::newRow("lower case") << "eur" << 978;
    QTest::newRow("mixed case") << "GbP" << 826;
    QTest::newRow("rouble") << "RUB" << 810;
    // The old and new manat are separate rows, 31 and 944, and each is reached by its own code
    // only.
    QTest::newRow("old manat") << "AZM" << 31;
    QTest::newRow("new manat") << "azn" << 944;
    QTest::newRow("mark") << "DEM" << 280;
    QTest::newRow("unknown") << "XYZ" << -1;
    QTest::newRow("empty") << "" << -1;
    // A code must match in full: "USDX" does not find the dollar by its first three letters.
    QTest::newRow("longer") << "USDX" << -1;
}

void TestCatalogue::letterCodes()
{
    // Every row has a letter code of its own, and scripts name a currency by it in any case.
    QSet<QString> codes;
    for (int index = 0; index < valutaCount(); ++index) {
        const QString code = QString::fromLatin1(valutaInfo(CatalogueIndex(index)).CharCode);
        QCOMPARE(code.size(), 3);
        codes.insert(code);
    }
    // A set drops repeats, so its size equals the row count only if no two rows share a code.
    QCOMPARE(codes.size(), valutaCount());
    QFETCH(QString, code);
    QFETCH(int, valutaId);
    const std::optional<CatalogueIndex> index = valutaIndexOfCode(code);
    // An empty optional is turned into -1, the value the data gives for codes that must not be
    // found.
    QCOMPARE(index ? valutaInfo(*index).ValutaId : -1, valutaId);
}

void TestCatalogue::keysAreUnique()
{
    // Archive keys and setting names are unique over every row; a service identifier is unique
    // over the original rows, and a later row shares one only with an older form of its currency.
    QSet<int> ids;
    QSet<QString> originalIds;
    int monthly = 0;
    for (int index = 0; index < valutaCount(); ++index) {
        ids.insert(valutaInfo(CatalogueIndex(index)).ValutaId);
        // Row 122 is the last original one. Later rows may repeat a service identifier, so they
        // stay out of both the identifier set and the count of monthly rows.
        if (index <= 122) {
            originalIds.insert(valutaServiceId(CatalogueIndex(index)));
            monthly += valutaInfo(CatalogueIndex(index)).Monthly ? 1 : 0;
        }
    }
    QCOMPARE(ids.size(), valutaCount());
    // Rows 0 to 122 make 123, so a smaller set would mean that two of them share an identifier.
    QCOMPARE(originalIds.size(), 123);
    QCOMPARE(monthly, 103);
    for (int index = 123; index < valutaCount(); ++index) {
        QCOMPARE(QByteArray(valutaInfo(CatalogueIndex(index)).CharCode).size(), 3);
        for (const CatalogueIndex older : catalogueRange(1, 123)) {
            // Two rows may have the same identifier only if they also have the same name; pairs
            // with different identifiers are not compared.
            if (valutaServiceId(older) == valutaServiceId(CatalogueIndex(index)))
                QCOMPARE(valutaName(older), valutaName(CatalogueIndex(index)));
        }
    }
}

void TestCatalogue::serviceIdsOfToday_data()
{
    QTest::addColumn<int>("valutaId");
    QTest::addColumn<QString>("serviceId");
    QTest::addColumn<QString>("charCode");
    QTest::newRow("AZN") << 944 << "R01020A"
                         << "AZN";
    // Where a currency was replaced, a trailing letter can tell the new form from the old: BYN has
    // R01090B, while BYR, checked below, keeps R01090.
    QTest::newRow("BYN") << 933 << "R01090B"
                         << "BYN";
    QTest::newRow("BGN") << 975 << "R01100"
                         << "BGN";
    QTest::newRow("BRL") << 986 << "R01115"
                         << "BRL";
    QTest::newRow("GEL") << 981 << "R01210"
                         << "GEL";
    QTest::newRow("PLN") << 985 << "R01565"
                         << "PLN";
    QTest::newRow("RON") << 946 << "R01585F"
                         << "RON";
    QTest::newRow("TJS") << 972 << "R01670"
                         << "TJS";
    QTest::newRow("TRY") << 949 << "R01700J"
                         << "TRY";
    QTest::newRow("TMT") << 934 << "R01710A"
                         << "TMT";
    QTest::newRow("UZS") << 860 << "R01717"
                         << "UZS";
    QTest::newRow("RSD") << 941 << "R01805F"
                         << "RSD";
    QTest::newRow("ZAR") << 710 << "R01810"
                         << "ZAR";
    QTest::newRow("old belarusian rouble stays") << 974 << "R01090"
                                                 << "BYR";
    QTest::newRow("old turkish lira stays") << 792 << "R01700"
                                            << "TRL";
}

void TestCatalogue::serviceIdsOfToday()
{
    QFETCH(int, valutaId);
    // Starting from -1 lets the check after the loop tell that no row was found. That check also
    // refuses row 0, the rouble.
    CatalogueIndex found(-1);
    for (const CatalogueIndex index : valutaIndices()) {
        if (valutaInfo(index).ValutaId == valutaId)
            found = index;
    }
    QVERIFY(found.row() > 0);
    QFETCH(QString, serviceId);
    QCOMPARE(valutaServiceId(found), serviceId);
    QFETCH(QString, charCode);
    QCOMPARE(QString::fromLatin1(valutaInfo(found).CharCode), charCode);
}

// Walks the original rows and adds an initial to seen only when it differs from the previous one.
// An initial that comes back after another letter is then already in seen and fails the first
// check, and one that goes backwards fails the second. Later rows are left out because they are
// appended after row 122 whatever their name.
void TestCatalogue::namesAreGroupedByInitialInRussianOrder()
{
    QString seen;
    for (int index = 1; index <= 122; ++index) {
        const QChar initial = valutaName(CatalogueIndex(index)).at(0);
        if (seen.isEmpty() || seen.back() != initial) {
            QVERIFY2(!seen.contains(initial), qPrintable(valutaName(CatalogueIndex(index))));
            // Comparing code points is enough here, because the capitals А to Я stand in
            // alphabetical order in Unicode. Only Ё lies outside that run.
            QVERIFY(seen.isEmpty() || seen.back() < initial);
            seen += initial;
        }
    }
    QCOMPARE(seen, QStringLiteral("АБВГДЕЗИЙКЛМНОПРСТУФХЧШЭЮЯ"));
}

void TestCatalogue::menuGroups()
{
    const QList<MenuGroup> groups = buildMenuGroups();
    // The same number of groups as initials found in the original rows, so the rows from 123 on
    // open no new group.
    QCOMPARE(groups.size(), 26);
    QCOMPARE(groups.first().caption, QStringLiteral("А..."));
    QCOMPARE(groups.last().caption, QStringLiteral("Я..."));
    int items = 0;
    for (int i = 0; i < groups.size(); ++i) {
        // Exactly one group carries the column break, the one at index 11, whose caption is
        // checked after the loop.
        QCOMPARE(groups[i].columnBreak, i == 11);
        items += int(groups[i].indices.size());
    }
    QCOMPARE(groups[11].caption, QStringLiteral("М..."));
    QCOMPARE(groups[0].indices.first(), CatalogueIndex(1));
    QCOMPARE(groups[0].indices.last(), CatalogueIndex(9));
    // The items add up to one less than the catalogue's rows, whose row 0 is the rouble itself.
    QCOMPARE(items, valutaCount() - 1);
    // Later rows stand in the group of their initial, by name, after an older form of the same
    // name: the new manat follows the old one, the new Turkmen manat joins the group Н.
    QCOMPARE(groups[0].indices.mid(0, 4), catalogueIndices({1, 2, 123, 3}));
    QCOMPARE(groups[1].indices.mid(0, 4), catalogueIndices({10, 11, 124, 12}));
    const MenuGroup& n = groups[12];
    QCOMPARE(n.caption, QStringLiteral("Н..."));
    // Row 132 was appended long after 79 but stands before it, which shows that the group is
    // ordered by name and not by index.
    QCOMPARE(n.indices, catalogueIndices({74, 75, 76, 77, 78, 132, 79}));
    QCOMPARE(groups[groups.size() - 2].indices, catalogueIndices({121, 135}));
}

// Pins the state of a freshly built ValutaSlots, on which the other tests build: three currencies
// visible, each position equal to the index, and no rate date yet.
void TestCatalogue::firstRunSlots()
{
    const ValutaSlots valuta;
    QCOMPARE(valuta.visibleCount(), 3);
    // Together with the count of 3 this shows that no other currency is visible.
    QVERIFY(valuta[CatalogueIndex(5)].Visible && valuta[CatalogueIndex(31)].Visible &&
            valuta[CatalogueIndex(32)].Visible);
    // Starts at 1 because board positions do, so the position of row 0 is not looked at.
    for (int index = 1; index < valutaCount(); ++index)
        QCOMPARE(int(valuta[CatalogueIndex(index)].Order), index);
    QVERIFY(!valuta[CatalogueIndex(1)].TodayCursDate.isValid());
}

void TestCatalogue::repairOrder_data()
{
    QTest::addColumn<QList<int>>("changes"); // pairs of index, order
    QTest::addColumn<bool>("repaired");
    QTest::newRow("catalogue order") << QList<int>{} << false;
    // Row 1 gets position 122 and row 122 gets position 1. Each position is still used once, so
    // there is nothing to repair.
    QTest::newRow("valid swap stays") << QList<int>{1, 122, 122, 1} << false;
    // Row 1 takes position 2, which row 2 already holds, and position 1 is left without a
    // currency.
    QTest::newRow("duplicate position") << QList<int>{1, 2} << true;
    QTest::newRow("zero") << QList<int>{7, 0} << true;
    // The last built-in row is 135, and so is the last position; 136 is the first value out of
    // range.
    QTest::newRow("above the last position") << QList<int>{7, 136} << true;
}

void TestCatalogue::repairOrder()
{
    QFETCH(QList<int>, changes);
    ValutaSlots valuta;
    // A visible currency beyond the default three shows that a repair leaves Visible as it was and
    // does not rebuild the slots from their defaults.
    valuta[CatalogueIndex(40)].Visible = true;
    // Reads the list in pairs. The bound i + 1 keeps the second read inside the list, and the
    // empty list gives no pass at all.
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
        valuta[CatalogueIndex(changes[i])].Order = static_cast<quint8>(changes[i + 1]);
    // repairOrder() changes the slots in place, so a copy is needed to compare with afterwards.
    const ValutaSlots before = valuta;
    QFETCH(bool, repaired);
    QCOMPARE(valuta.repairOrder(), repaired);
    for (int index = 1; index < valutaCount(); ++index) {
        // One bad position resets the whole order to the catalogue's: for the pair 1, 2 each row
        // must end at its own index, not just row 1. Without a repair each position must be what
        // it was.
        QCOMPARE(int(valuta[CatalogueIndex(index)].Order),
                 repaired ? index : int(before[CatalogueIndex(index)].Order));
        QCOMPARE(valuta[CatalogueIndex(index)].Visible, before[CatalogueIndex(index)].Visible);
    }
}

void TestCatalogue::valutaByOrderTakesLowestIndex()
{
    ValutaSlots valuta;
    valuta[CatalogueIndex(9)].Order = 3;
    // Rows 3 and 9 both hold position 3 now, and the lower index wins.
    QCOMPARE(valuta.ValutaByOrder(3).row(), 3);
    // Row 9 has left position 9 and no other row took it, so the lookup gives row 0.
    QCOMPARE(valuta.ValutaByOrder(9).row(), 0);
    QCOMPARE(valuta.ValutaByOrder(1).row(), 1);
}

void TestCatalogue::monthlyRuleByDate_data()
{
    QTest::addColumn<int>("valutaId");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("monthly");
    QTest::newRow("dram in 2007") << 51 << QDate(2007, 3, 15) << true;
    QTest::newRow("dram in May 2023") << 51 << QDate(2023, 5, 22) << false;
    QTest::newRow("yuan in 2007") << 156 << QDate(2007, 3, 15) << true;
    QTest::newRow("yuan the day before its switch") << 156 << QDate(2010, 1, 31) << true;
    // The switch date itself already counts as daily; the last monthly day is the one before, 31
    // January 2010.
    QTest::newRow("yuan from its switch") << 156 << QDate(2010, 2, 1) << false;
    QTest::newRow("hong kong dollar in November 2023") << 344 << QDate(2023, 11, 2) << false;
    QTest::newRow("hong kong dollar in 2007") << 344 << QDate(2007, 3, 15) << true;
    // Key 616 follows the switch of the zloty the service quotes, although key 985 is another row.
    QTest::newRow("old zloty row follows the service's zloty") << 616 << QDate(2023, 11, 2) << false;
    QTest::newRow("new zloty row in 2007") << 985 << QDate(2007, 3, 15) << true;
    // A monthly row without a switch date stays monthly however late the date is.
    QTest::newRow("jordanian dinar never switched") << 400 << QDate(2024, 3, 15) << true;
    QTest::newRow("dollar always daily") << 840 << QDate(2007, 3, 15) << false;
}

void TestCatalogue::monthlyRuleByDate()
{
    // With an empty list only the built-in flags and switch dates decide, so the expected values
    // do not depend on what a list has taught.
    ServiceQuoting::setListItems({});
    QFETCH(int, valutaId);
    QFETCH(QDate, date);
    QFETCH(bool, monthly);
    QCOMPARE(ServiceQuoting::monthlyOn(indexOfValutaId(valutaId), date), monthly);
}

// Shows what the service's list may add to the built-in table, and from which day: a switch date
// for a row that has none and a newer identifier for a known currency. Both take effect on the
// item's since date and not before it.
void TestCatalogue::listTeachesWhatTableLacks()
{
    const CatalogueIndex dinar = indexOfValutaId(12); // Algerian dinar, R01030, no built-in switch date
    const CatalogueIndex sar = indexOfValutaId(682);  // Saudi riyal, R01580
    const QDate learned(2025, 6, 1);
    ServiceQuoting::setListItems({item("R01030", "R01030", 12, true, learned),
                                  item("R01580C", "R01580", 682, true, learned),
                                  item("R01580", "R01580", 682, false),
                                  // A built-in switch date is not moved by the list.
                                  item("R01375", "R01375", 156, true, learned),
                                  // An item of another parent or code is not a new identifier.
                                  item("R01030B", "R01031", 12, true, learned)});
    // The dinar is monthly on 31 May 2025 and daily from 1 June, the day the list gives.
    QVERIFY(ServiceQuoting::monthlyOn(dinar, learned.addDays(-1)));
    QVERIFY(!ServiceQuoting::monthlyOn(dinar, learned));
    // R01030B names R01031 as its parent, so the dinar keeps R01030 although the ISO number 12
    // agrees.
    QCOMPARE(ServiceQuoting::serviceIdOn(dinar, learned), QStringLiteral("R01030"));
    QCOMPARE(ServiceQuoting::serviceIdOn(sar, learned.addDays(-1)), QStringLiteral("R01580"));
    // Two items carry the ISO number 682 and the parent R01580. The daily one, R01580C, gives the
    // identifier from its since date on; earlier dates keep R01580.
    QCOMPARE(ServiceQuoting::serviceIdOn(sar, learned), QStringLiteral("R01580C"));
    QVERIFY(!ServiceQuoting::monthlyOn(sar, learned));
    // The list dates the yuan's switch to 2025, yet in February 2010 it must already be daily.
    QVERIFY(!ServiceQuoting::monthlyOn(CatalogueIndex(indexOfValutaId(156)), QDate(2010, 2, 1)));
    // A new call replaces the earlier list and does not add to it, so what was learned is gone at
    // once.
    ServiceQuoting::setListItems({});
    QVERIFY(ServiceQuoting::monthlyOn(dinar, learned));
    QCOMPARE(ServiceQuoting::serviceIdOn(sar, learned), QStringLiteral("R01580"));
}

void TestCatalogue::mergeKeepsWhatAnswerLacks()
{
    const QDate first(2025, 1, 10);
    const QDate today(2025, 6, 1);
    const QList<ServiceListItem> known{item("R01030", "R01030", 12, true, first),
                                       item("R01080", "R01080", 48, false),
                                       item("R01105", "R01105", 68, false)};
    // The answer's items carry no since date. merge() has to supply it, from the known item or
    // from today.
    const QList<ServiceListItem> answer{item("R01030", "R01030", 12, true),
                                        item("R01080", "R01080", 48, true)};
    const QList<ServiceListItem> merged = ServiceQuoting::merge(known, answer, today);
    // The result holds the known items in their old order, including R01105, which the answer does
    // not name. Rows made from the list depend on that order for their index.
    QCOMPARE(merged.size(), 3);
    QCOMPARE(merged[0].since, first); // still daily: the day first seen stays
    QVERIFY(merged[1].daily);
    QCOMPARE(merged[1].since, today);                 // turned daily now
    QCOMPARE(merged[2].id, QStringLiteral("R01105")); // missing from the answer, kept
}

void TestCatalogue::listFileRoundTrip()
{
    QTemporaryDir dir;
    ServiceListFile copy;
    copy.fetched = QDate(2025, 6, 1);
    ServiceListItem manat = item("R01020A", "R01020", 944, true, QDate(2025, 5, 2));
    manat.isoCharCode = QStringLiteral("AZN");
    // The tab is put here on purpose: fields in the file are separated by tabs, so one inside a
    // name would shift the fields if it were written as it is. It comes back as a space.
    manat.name = QStringLiteral("Азербайджанский\tманат");
    // The second item covers the sparse case: no ISO number, no letter code or name, no since
    // date, and a parent that differs from its identifier.
    copy.items = {manat, item("R01436", "R01435", 0, false)};
    // The folder "sub" does not exist in the new temporary directory, so save() has to create it.
    const QString fileName = dir.filePath(QStringLiteral("sub/ServiceCurrencies.txt"));
    QVERIFY2(copy.save(fileName), qPrintable(copy.errorString()));

    ServiceListFile read;
    QVERIFY(read.load(fileName));
    QCOMPARE(read.fetched, copy.fetched);
    QCOMPARE(read.items.size(), 2);
    QCOMPARE(read.items[0].id, QStringLiteral("R01020A"));
    QCOMPARE(read.items[0].parentCode, QStringLiteral("R01020"));
    QCOMPARE(read.items[0].isoNumCode, 944);
    QCOMPARE(read.items[0].isoCharCode, QStringLiteral("AZN"));
    QCOMPARE(read.items[0].name, QStringLiteral("Азербайджанский манат"));
    QVERIFY(read.items[0].daily);
    QCOMPARE(read.items[0].since, QDate(2025, 5, 2));
    QCOMPARE(read.items[1].isoNumCode, 0);
    QVERIFY(!read.items[1].daily);
}

void TestCatalogue::listFileRejectsOtherText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("empty") << QByteArray() << false << QStringList{};
    // The line itself is well formed and is accepted further down; without the header before it
    // the whole text is refused.
    QTest::newRow("no header") << QByteArray("R01030\tR01030\t12\tDZD\t1\t2025-06-01\tДинар\n") << false
                               << QStringList{};
    // Month 13 gives no valid date, and a header without one counts as no header.
    QTest::newRow("bad date in header") << QByteArray("fetched\t2025-13-01\n") << false << QStringList{};
    // A line has seven fields: identifier, parent, ISO number, letter code, daily flag, since date
    // and name. Skipped are R01080 for a number that is not one, R01105 for being daily without a
    // date, "../etc" for not being an identifier, and R01115 for having only three fields. Bad
    // lines do not make the read fail, so R01030 and R01200 remain.
    QTest::newRow("bad lines skipped") << QByteArray("fetched\t2025-06-01\n"
                                                     "R01030\tR01030\t12\tDZD\t1\t2025-06-01\tДинар\n"
                                                     "R01080\tR01080\tx\tBHD\t0\t\tДинар\n"
                                                     "R01105\tR01105\t68\tBOB\t1\t\tБоливиано\n"
                                                     "../etc\tR01105\t68\tBOB\t0\t\tБоливиано\n"
                                                     "R01115\tR01115\t986\n"
                                                     "R01200\tR01200\t344\tHKD\t0\t\tДоллар\n")
                                       << true << QStringList{"R01030", "R01200"};
}

void TestCatalogue::listFileRejectsOtherText()
{
    QFETCH(QByteArray, text);
    // The buffer reads straight from text, which therefore has to stay alive and unchanged while
    // it is open.
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    ServiceListFile copy;
    QFETCH(bool, read);
    QCOMPARE(copy.read(buffer), read);
    QStringList found;
    for (const ServiceListItem& listed : copy.items)
        found.append(listed.id);
    QFETCH(QStringList, ids);
    // The list is compared after a failed read too, so refused text must leave items empty.
    QCOMPARE(found, ids);
}

// Qt Test calls this after each test function, and after each data row of one. A listed row left
// behind would change valutaCount() and the indices the next test expects.
void TestCatalogue::cleanup()
{
    setListedValuta({});
    ServiceQuoting::setListItems({});
}

void TestCatalogue::listedRows_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("isoNum");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("added");
    // The spaces around the name are meant: the row must end up with the trimmed name.
    QTest::newRow("new currency") << "R01665A" << 968 << "SRD"
                                  << " Суринамский доллар " << true;
    // R01235 is the dollar's identifier, so no row is added although the ISO number 132 is new.
    QTest::newRow("identifier of a row") << "R01235" << 132 << "CVE"
                                         << "Эскудо" << false;
    // The trailing letter does not make an identifier new: R01580 is the Saudi riyal's, and
    // R01580C counts as the same currency.
    QTest::newRow("another letter of a row's identifier") << "R01580C" << 132 << "CVE"
                                                          << "Эскудо" << false;
    // The opposite case: the identifier is new, but 840 is already the dollar's key.
    QTest::newRow("ISO code of a row") << "R01890" << 840 << "USD"
                                       << "Доллар" << false;
    QTest::newRow("no ISO numeric code") << "R01436" << 0 << ""
                                         << "Литовский талон" << false;
    QTest::newRow("ISO code beyond three digits") << "R01890" << 1132 << "CVE"
                                                  << "Эскудо" << false;
    QTest::newRow("no letter code") << "R01890" << 132 << ""
                                    << "Эскудо" << false;
    // A name of spaces only is empty once trimmed and counts as none.
    QTest::newRow("no name") << "R01890" << 132 << "CVE"
                             << "  " << false;
    // The form is R, five digits and at most one letter, as in R01665A. Here only four digits come
    // before the letter.
    QTest::newRow("not the service's form") << "R0189A" << 132 << "CVE"
                                            << "Эскудо" << false;
}

void TestCatalogue::listedRows()
{
    QFETCH(QString, id);
    QFETCH(int, isoNum);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, added);
    setListedValuta({listed(id, isoNum, code, name)});
    QCOMPARE(valutaCount(), BuiltInValutaCount + (added ? 1 : 0));
    // Built after setListedValuta() so that it has a slot for the added row as well.
    ValutaSlots valuta;
    QCOMPARE(valuta.count(), valutaCount());
    // Added rows must fit the default order, so that a fresh set of slots needs no repair.
    QVERIFY(!valuta.repairOrder());
    if (!added)
        return;
    // Listed rows follow the built-in ones, so the first of them has the built-in count as its
    // index.
    const CatalogueIndex index(BuiltInValutaCount);
    QCOMPARE(valutaInfo(index).ValutaId, isoNum);
    QCOMPARE(valutaServiceId(index), id);
    QCOMPARE(valutaName(index), name.trimmed());
    QCOMPARE(QString::fromLatin1(valutaInfo(index).CharCode), code);
    // listed() makes a daily item by default, and the row takes its Monthly flag from that.
    QVERIFY(!valutaInfo(index).Monthly);
    QVERIFY(valutaIndexOfCode(code.toLower()) == index);
    QCOMPARE(int(valuta[index].Order), index.row());
    QVERIFY(!valuta[index].Visible);
}

// Board settings refer to rows by index, so a currency must not move when the service's list
// grows. The test goes through two starts of the program with a merge between them and uses the
// indices dollar and kyat from the first start again after the second.
void TestCatalogue::listedRowsKeepTheirPlaceAsTheListGrows()
{
    const QList<ServiceListItem> known{listed("R01665A", 968, "SRD", "Суринамский доллар"),
                                       listed("R02005", 104, "MMK", "Кьят", false),
                                       // The same currency again under another identifier.
                                       listed("R01890", 968, "SRD", "Суринамский доллар")};
    setListedValuta(known);
    // Three items give two rows: the third repeats the ISO number 968, which the first has already
    // taken.
    QCOMPARE(valutaCount(), BuiltInValutaCount + 2);
    const CatalogueIndex dollar(BuiltInValutaCount);
    const CatalogueIndex kyat(BuiltInValutaCount + 1);
    QCOMPARE(valutaInfo(kyat).ValutaId, 104);

    // A later answer names the kyat daily, and a currency whose identifier sorts before the others.
    const QDate today(2025, 7, 1);
    // The kyat was known as monthly, so merge() dates its switch to today. R01178 is new and goes
    // to the end of the list, although it sorts first.
    const QList<ServiceListItem> grown = ServiceQuoting::merge(
        known, {listed("R01178", 132, "CVE", "Эскудо Кабо-Верде"), listed("R02005", 104, "MMK", "Кьят")},
        today);
    // Listed as monthly when its row was made, the kyat keeps the monthly rule until that day.
    ServiceQuoting::setListItems(grown);
    QVERIFY(ServiceQuoting::monthlyOn(kyat, today.addDays(-1)));
    QVERIFY(!ServiceQuoting::monthlyOn(kyat, today));

    // At the next start the new currency comes last; the others keep their index.
    setListedValuta(grown);
    QCOMPARE(valutaCount(), BuiltInValutaCount + 3);
    QCOMPARE(valutaInfo(dollar).ValutaId, 968);
    QCOMPARE(valutaInfo(kyat).ValutaId, 104);
    const CatalogueIndex escudo(BuiltInValutaCount + 2);
    QCOMPARE(valutaServiceId(escudo), QStringLiteral("R01178"));
    // The escudo was daily when first listed, so its row has no monthly period at all, not even
    // for dates long before its since date.
    QVERIFY(!ServiceQuoting::monthlyOn(escudo, QDate(2007, 3, 15)));

    // Each stands in the letter group of its name, by name.
    const QList<MenuGroup> groups = buildMenuGroups();
    QVERIFY(groupOf(groups, u'К')->indices.contains(kyat));
    // The escudo has the highest index of the three but comes first, because the group is ordered
    // by name.
    QVERIFY(groupOf(groups, u'Э')->indices ==
            (QList<CatalogueIndex>{escudo, indexOfValutaId(233), indexOfValutaId(230)}));
    const QList<CatalogueIndex> s = groupOf(groups, u'С')->indices;
    QCOMPARE(s.indexOf(dollar), s.indexOf(indexOfValutaId(736)) + 1); // after "Суданский динар"
}

// Offers far more currencies than the board has positions for and checks that rows are added up to
// MaxValutaCount and no further.
void TestCatalogue::listedRowsStopWhereBoardPositionsEnd()
{
    QSet<int> taken;
    for (int index = 0; index < BuiltInValutaCount; ++index)
        taken.insert(valutaInfo(CatalogueIndex(index)).ValutaId);
    QList<ServiceListItem> items;
    // The two counters run apart: code passes over the numbers of built-in rows, while number
    // rises only with an item added. The identifiers therefore run R02000, R02001 and so on
    // without gaps, and stay within five digits.
    for (int code = 1, number = 2000; code < 1000; ++code) {
        if (!taken.contains(code))
            items.append(listed(QStringLiteral("R0%1").arg(number++), code, "XXA", "Валюта"));
    }
    // Guards the test itself: with fewer items the limit would not be reached and the next check
    // would prove nothing.
    QVERIFY(items.size() > MaxValutaCount);
    setListedValuta(items);
    QCOMPARE(valutaCount(), MaxValutaCount);
    // Every currency has a board position of its own.
    ValutaSlots valuta;
    QVERIFY(!valuta.repairOrder());
    // Row 0 counts towards MaxValutaCount but positions start at 1, so the last position is
    // MaxValutaCount - 1, held by the last row.
    QCOMPARE(valuta.ValutaByOrder(MaxValutaCount - 1).row(), MaxValutaCount - 1);
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
