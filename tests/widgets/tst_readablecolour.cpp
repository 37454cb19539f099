/*
 * Checks two colour functions against tables of values. contrastRatio has to give the expected
 * ratio whichever colour comes first, and readableOn has to return a colour that reaches
 * MinimumContrast on the given background, leaving alone one that already does. Only colour values
 * are involved, so the test runs without an application object.
 */
#include "widgets/ReadableColour.h"

#include <QTest>

// Contrast ratios as the accessibility guidelines define them, and the nearest readable colour.
class TestReadableColour : public QObject
{
    Q_OBJECT

private slots:
    void contrastRatio_data();
    void contrastRatio();
    void readableOn_data();
    void readableOn();
};

void TestReadableColour::contrastRatio_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0, 128, 0) << QColor(0, 128, 0) << 1.0;
    // Red has a relative luminance of 0.2126 and white 1, so the ratio is 1.05 / 0.2626, about
    // 3.998.
    QTest::newRow("pure red on white") << QColor(255, 0, 0) << QColor(Qt::white) << 3.998;
    QTest::newRow("grey 128 on white") << QColor(128, 128, 128) << QColor(Qt::white) << 3.949;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(255, 0, 0) << 3.998;
}

void TestReadableColour::contrastRatio()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);
    // The tolerance allows for expected values rounded to three decimals.
    QVERIFY(std::abs(ReadableColour::contrastRatio(first, second) - ratio) < 0.005);
}

void TestReadableColour::readableOn_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");
    QTest::newRow("green on white is kept") << QColor(0, 128, 0) << QColor(Qt::white) << true;
    QTest::newRow("red on white darkens") << QColor(255, 0, 0) << QColor(Qt::white) << false;
    QTest::newRow("grey on white darkens") << QColor(128, 128, 128) << QColor(Qt::white) << false;
    // The ratio here is only about 2.8, and on so dark a background the way to more contrast is a
    // lighter colour.
    QTest::newRow("green on dark grey lightens") << QColor(0, 128, 0) << QColor(42, 42, 42) << false;
    QTest::newRow("red on black is kept") << QColor(255, 0, 0) << QColor(Qt::black) << true;
}

void TestReadableColour::readableOn()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    const QColor readable = ReadableColour::readableOn(colour, background);
    QVERIFY(ReadableColour::contrastRatio(readable, background) >= ReadableColour::MinimumContrast);
    // Works both ways: a readable colour must come back unchanged, and the others must really
    // change.
    QCOMPARE(readable == colour, kept);
    // The hue stays: the channels keep their order.
    QCOMPARE(readable.red() >= readable.green(), colour.red() >= colour.green());
    // With >= equal channels count as ordered, so for red, where green and blue are both 0, the
    // result may not have more blue than green.
    QCOMPARE(readable.green() >= readable.blue(), colour.green() >= colour.blue());
}

QTEST_APPLESS_MAIN(TestReadableColour)
#include "tst_readablecolour.moc"
