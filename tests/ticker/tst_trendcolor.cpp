/*
 * Runs TrendColor() over a table of backgrounds and trends and compares the text colour it picks.
 * Dark backgrounds get aqua, lime or red for unchanged, rose and fell; light ones get blue, green
 * or red. Where that choice would equal the background, another colour replaces it.
 */
#include "ticker/TrendColor.h"

#include <QTest>

class TestTrendColor : public QObject
{
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
};

void TestTrendColor::colours_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("trend");
    QTest::addColumn<QColor>("expected");

    const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0), blue(0, 0, 255);
    QTest::newRow("black, unchanged: aqua") << black << 0 << QColor(0, 255, 255);
    QTest::newRow("black, rose: lime") << black << 1 << QColor(0, 255, 0);
    QTest::newRow("black, fell: red") << black << 2 << red;
    QTest::newRow("trend above 2 counts as fell") << black << 7 << red;
    QTest::newRow("white, unchanged: blue") << white << 0 << blue;
    QTest::newRow("white, rose: green") << white << 1 << QColor(0, 128, 0);
    QTest::newRow("white, fell: red") << white << 2 << red;
    // The border lies between 128 and 129 and is tested per component: grey at 128 throughout is
    // still dark, while a single 129 makes the next row light.
    QTest::newRow("128 grey is dark") << QColor(128, 128, 128) << 0 << QColor(0, 255, 255);
    QTest::newRow("one component of 129 is light") << QColor(0, 0, 129) << 1 << QColor(0, 128, 0);
    QTest::newRow("red background, fell: aqua") << red << 2 << QColor(0, 255, 255);
    QTest::newRow("blue background, unchanged: yellow") << blue << 0 << QColor(255, 255, 0);
    QTest::newRow("aqua background, unchanged: blue") << QColor(0, 255, 255) << 0 << blue;
    QTest::newRow("green background, rose: lime") << QColor(0, 128, 0) << 1 << QColor(0, 255, 0);
    QTest::newRow("lime background, rose: green") << QColor(0, 255, 0) << 1 << QColor(0, 128, 0);
    // Holds black as HSV, so the components must be converted to RGB before they are judged.
    QTest::newRow("system colour resolved") << QColor(Qt::black).toHsv() << 0 << QColor(0, 255, 255);
}

void TestTrendColor::colours()
{
    QFETCH(QColor, background);
    QFETCH(int, trend);
    QFETCH(QColor, expected);
    // QColor's own comparison also looks at the colour model; rgb() leaves just the visible
    // colour.
    QCOMPARE(TrendColor(trend, background).rgb(), expected.rgb());
}

QTEST_GUILESS_MAIN(TestTrendColor)
#include "tst_trendcolor.moc"
