/*
 * Checks the arithmetic for placing and resizing the ticker window: snapping a target position to
 * the work area, and pulling the left or right edge. Each _data slot fills a table, and Qt Test
 * runs the slot of the same name once per row. The functions under test take plain numbers, points
 * and rectangles, so no window is created. A refused pull comes back as an empty optional, which
 * the rows announce in their "changes" column.
 */
#include "ticker/RunnerGeometry.h"

#include <QTest>

using namespace RunnerGeometry;

class TestRunnerGeometry : public QObject
{
    Q_OBJECT

private slots:
    void snapping_data();
    void snapping();
    void pullingEdges_data();
    void pullingEdges();
};

void TestRunnerGeometry::snapping_data()
{
    // A 1000 x 700 work area at (50, 20), a window of 508 x 24.
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("left 9 px away") << QPoint(59, 300) << QPoint(50, 300);
    QTest::newRow("left 10 px away") << QPoint(60, 300) << QPoint(60, 300);
    QTest::newRow("left 9 px beyond") << QPoint(41, 300) << QPoint(50, 300);
    QTest::newRow("far beyond left stays") << QPoint(-200, 300) << QPoint(-200, 300);
    // The right edge is 50 + 1000 = 1050, one past the last column; QRect::right() would give
    // 1049.
    QTest::newRow("right 9 px away") << QPoint(1050 - 508 - 9, 300) << QPoint(1050 - 508, 300);
    QTest::newRow("right 10 px away") << QPoint(1050 - 508 - 10, 300) << QPoint(1050 - 508 - 10, 300);
    QTest::newRow("top 9 px away") << QPoint(300, 29) << QPoint(300, 20);
    QTest::newRow("top 10 px away") << QPoint(300, 30) << QPoint(300, 30);
    QTest::newRow("bottom 9 px away") << QPoint(300, 720 - 24 - 9) << QPoint(300, 720 - 24);
    QTest::newRow("bottom 10 px away") << QPoint(300, 720 - 24 - 10) << QPoint(300, 720 - 24 - 10);
    // Both axes snap at once: x is 5 from the left, and the window's bottom at 715 is 5 short of
    // 720.
    QTest::newRow("corner") << QPoint(55, 715 - 24) << QPoint(50, 720 - 24);
}

void TestRunnerGeometry::snapping()
{
    QFETCH(QPoint, target);
    QFETCH(QPoint, expected);
    QCOMPARE(snapToWorkArea(target, QSize(508, 24), QRect(50, 20, 1000, 700)), expected);
}

void TestRunnerGeometry::pullingEdges_data()
{
    QTest::addColumn<bool>("leftEdge");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("scrollPos");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("newScrollPos");

    // A window at 300, 200 pixels wide.
    QTest::newRow("left edge out") << true << -50 << 40 << true << 250 << 250 << 40;
    QTest::newRow("left edge in") << true << 60 << 40 << true << 360 << 140 << 40;
    QTest::newRow("left edge to 100") << true << 100 << 40 << true << 400 << 100 << 40;
    // 200 - 101 leaves 99 pixels, under the minimum of 100, so the pull is refused. The zeros only
    // fill the columns and are not compared.
    QTest::newRow("left edge below 100") << true << 101 << 40 << false << 0 << 0 << 0;
    QTest::newRow("right edge out") << false << 50 << 40 << true << 300 << 250 << 40;
    QTest::newRow("right edge below 100") << false << -101 << 40 << false << 0 << 0 << 0;
    // The new width is 200 - 60 = 140. A line waiting at 200 would lie beyond that edge, so its
    // position is cut to 140.
    QTest::newRow("line not yet in: starts at the new edge")
        << false << -60 << 200 << true << 300 << 140 << 140;
    QTest::newRow("line not yet in, left edge") << true << 60 << 190 << true << 360 << 140 << 140;
    QTest::newRow("line already in") << false << -60 << 139 << true << 300 << 140 << 139;
}

void TestRunnerGeometry::pullingEdges()
{
    QFETCH(bool, leftEdge);
    QFETCH(int, dx);
    QFETCH(int, scrollPos);
    QFETCH(bool, changes);
    const auto result =
        leftEdge ? pullLeftEdge(300, 200, scrollPos, dx) : pullRightEdge(300, 200, scrollPos, dx);
    QCOMPARE(result.has_value(), changes);
    // A refused pull has no value to dereference below.
    if (!changes)
        return;
    QTEST(result->left, "left");
    QTEST(result->width, "width");
    QTEST(result->scrollPos, "newScrollPos");
}

QTEST_GUILESS_MAIN(TestRunnerGeometry)
#include "tst_runnergeometry.moc"
