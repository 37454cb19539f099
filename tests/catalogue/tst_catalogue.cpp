#include "Catalogue.h"
#include "MenuGroups.h"
#include "ValutaSlots.h"

#include <QSet>
#include <QTest>

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void keysAreUnique();
    void namesAreGroupedByInitialInRussianOrder();
    void menuGroups();
    void firstRunSlots();
    void repairOrder_data();
    void repairOrder();
    void valutaByOrderTakesLowestIndex();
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
    QTest::newRow("korean won out of order") << 20 << 410 << 1815 << "Вон Республики Корея" << true;
    QTest::newRow("dollar") << 31 << 840 << 1235 << "Доллар США" << false;
    QTest::newRow("euro") << 32 << 978 << 1239 << "Евро" << false;
    QTest::newRow("yuan") << 49 << 156 << 1375 << "Китайский юань" << true;
    QTest::newRow("congo id zero") << 51 << 0 << 1383 << "Конголезский франк" << true;
    QTest::newRow("sdr") << 88 << 960 << 1589 << "СДР" << false;
    QTest::newRow("tajik id minus one") << 97 << -1 << 1670 << "Таджикский сомони" << true;
    QTest::newRow("french franc") << 112 << 250 << 1750 << "Французкий франк" << false;
    QTest::newRow("last") << 122 << 392 << 1820 << "Японская йена" << false;
}

void TestCatalogue::rows()
{
    QFETCH(int, index);
    const TValutaInfo& info = valutaInfo(index);
    QFETCH(int, valutaId);
    QCOMPARE(info.ValutaId, valutaId);
    QFETCH(int, serviceCode);
    QCOMPARE(info.ServiceCode, serviceCode);
    QFETCH(QString, name);
    QCOMPARE(valutaName(index), name);
    QFETCH(bool, monthly);
    QCOMPARE(info.Monthly, monthly);
}

void TestCatalogue::keysAreUnique()
{
    QSet<int> ids, codes;
    int monthly = 0;
    for (int index = 0; index < ValutaCount; ++index) {
        ids.insert(valutaInfo(index).ValutaId);
        codes.insert(valutaInfo(index).ServiceCode);
        monthly += valutaInfo(index).Monthly ? 1 : 0;
    }
    QCOMPARE(ids.size(), ValutaCount);
    QCOMPARE(codes.size(), ValutaCount);
    QCOMPARE(monthly, 103);
}

void TestCatalogue::namesAreGroupedByInitialInRussianOrder()
{
    QString seen;
    for (int index = 1; index < ValutaCount; ++index) {
        const QChar initial = valutaName(index).at(0);
        if (seen.isEmpty() || seen.back() != initial) {
            QVERIFY2(!seen.contains(initial), qPrintable(valutaName(index)));
            QVERIFY(seen.isEmpty() || seen.back() < initial);
            seen += initial;
        }
    }
    QCOMPARE(seen, QStringLiteral("АБВГДЕЗИЙКЛМНОПРСТУФХЧШЭЮЯ"));
}

void TestCatalogue::menuGroups()
{
    const QList<MenuGroup> groups = buildMenuGroups();
    QCOMPARE(groups.size(), 26);
    QCOMPARE(groups.first().caption, QStringLiteral("А..."));
    QCOMPARE(groups.last().caption, QStringLiteral("Я..."));
    int items = 0;
    for (int i = 0; i < groups.size(); ++i) {
        QCOMPARE(groups[i].columnBreak, i == 11);
        items += int(groups[i].indices.size());
    }
    QCOMPARE(groups[11].caption, QStringLiteral("М..."));
    QCOMPARE(groups[0].indices.first(), 1);
    QCOMPARE(groups[0].indices.last(), 9);
    QCOMPARE(items, 122);
}

void TestCatalogue::firstRunSlots()
{
    const ValutaSlots valuta;
    QCOMPARE(valuta.visibleCount(), 3);
    QVERIFY(valuta[5].Visible && valuta[31].Visible && valuta[32].Visible);
    for (int index = 1; index < ValutaCount; ++index)
        QCOMPARE(int(valuta[index].Order), index);
    QVERIFY(!valuta[1].TodayCursDate.isValid());
}

void TestCatalogue::repairOrder_data()
{
    QTest::addColumn<QList<int>>("changes"); // pairs of index, order
    QTest::addColumn<bool>("repaired");
    QTest::newRow("catalogue order") << QList<int>{} << false;
    QTest::newRow("valid swap stays") << QList<int>{1, 122, 122, 1} << false;
    QTest::newRow("duplicate position") << QList<int>{1, 2} << true;
    QTest::newRow("zero") << QList<int>{7, 0} << true;
    QTest::newRow("above 122") << QList<int>{7, 200} << true;
}

void TestCatalogue::repairOrder()
{
    QFETCH(QList<int>, changes);
    ValutaSlots valuta;
    valuta[40].Visible = true;
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
        valuta[changes[i]].Order = static_cast<quint8>(changes[i + 1]);
    const ValutaSlots before = valuta;
    QFETCH(bool, repaired);
    QCOMPARE(valuta.repairOrder(), repaired);
    for (int index = 1; index < ValutaCount; ++index) {
        QCOMPARE(int(valuta[index].Order), repaired ? index : int(before[index].Order));
        QCOMPARE(valuta[index].Visible, before[index].Visible);
    }
}

void TestCatalogue::valutaByOrderTakesLowestIndex()
{
    ValutaSlots valuta;
    valuta[9].Order = 3;
    QCOMPARE(valuta.ValutaByOrder(3), 3);
    QCOMPARE(valuta.ValutaByOrder(9), 0);
    QCOMPARE(valuta.ValutaByOrder(1), 1);
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
