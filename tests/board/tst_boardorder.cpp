/*
 * Checks the order of watched currencies on the board and the moves within it. Each test builds a
 * ValutaSlots, asks BoardOrder for the visible rows or a neighbour, and compares plain row
 * numbers. Unless a test changes it, a currency's Order equals its catalogue index, which the
 * expected values rely on.
 */
#include "board/BoardOrder.h"
#include "catalogue/ValutaSlots.h"

#include <QTest>

namespace {

// Slots where only the given currencies are watched.
ValutaSlots watching(const QList<int>& indices)
{
    ValutaSlots valuta;
    // Visible is written for each index, so the default currencies 5, 31 and 32 are switched off
    // unless they are in the list.
    for (const CatalogueIndex index : valuta.indices())
        valuta[index].Visible = indices.contains(index.row());
    return valuta;
}

QList<int> rows(const QList<CatalogueIndex>& indices)
{
    QList<int> result;
    for (const CatalogueIndex index : indices)
        result.append(index.row());
    return result;
}

} // namespace

class TestBoardOrder : public QObject
{
    Q_OBJECT

private slots:
    void defaultBoard();
    void neighbours_data();
    void neighbours();
    void hiddenCurrencyKeepsItsPlace();
};

void TestBoardOrder::defaultBoard()
{
    const ValutaSlots valuta;
    QCOMPARE(rows(BoardOrder::visibleInOrder(valuta)), (QList<int>{5, 31, 32}));
}

void TestBoardOrder::neighbours_data()
{
    QTest::addColumn<QList<int>>("watched");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("above");
    QTest::addColumn<int>("below");
    // In the last two columns 0 means that no watched currency stands on that side.
    QTest::newRow("middle") << QList<int>{5, 31, 32} << 31 << 5 << 32;
    QTest::newRow("top") << QList<int>{5, 31, 32} << 5 << 0 << 31;
    QTest::newRow("bottom") << QList<int>{5, 31, 32} << 32 << 31 << 0;
    QTest::newRow("alone") << QList<int>{40} << 40 << 0 << 0;
    // Positions 2 to 121 lie between the two but are hidden, so 122 finds 1 directly above it.
    QTest::newRow("hidden ones skipped") << QList<int>{1, 122} << 122 << 1 << 0;
}

void TestBoardOrder::neighbours()
{
    QFETCH(QList<int>, watched);
    QFETCH(int, index);
    QFETCH(int, above);
    QFETCH(int, below);
    const ValutaSlots valuta = watching(watched);
    QCOMPARE(BoardOrder::neighbourAbove(valuta, CatalogueIndex(index)).row(), above);
    QCOMPARE(BoardOrder::neighbourBelow(valuta, CatalogueIndex(index)).row(), below);
}

void TestBoardOrder::hiddenCurrencyKeepsItsPlace()
{
    // A = 1 watched, B = 2 hidden, C = 3 watched: C moved up swaps with A, and B shown again
    // stands between C and A.
    ValutaSlots valuta = watching({1, 3});
    // The neighbour is found before the swap changes any position. It is A, because hidden B is
    // passed over, so positions 3 and 1 are exchanged and B keeps 2.
    BoardOrder::swapOrder(valuta, CatalogueIndex(3), BoardOrder::neighbourAbove(valuta, CatalogueIndex(3)));
    QCOMPARE(int(valuta[CatalogueIndex(3)].Order), 1);
    QCOMPARE(int(valuta[CatalogueIndex(2)].Order), 2);
    QCOMPARE(int(valuta[CatalogueIndex(1)].Order), 3);
    valuta[CatalogueIndex(2)].Visible = true;
    QCOMPARE(rows(BoardOrder::visibleInOrder(valuta)), (QList<int>{3, 2, 1}));
}

QTEST_APPLESS_MAIN(TestBoardOrder)
#include "tst_boardorder.moc"
