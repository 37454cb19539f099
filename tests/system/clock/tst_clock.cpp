#include "system/clock/Clock.h"

#include <QTest>

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void fixedDateAndBack();
};

void TestClock::fixedDateAndBack()
{
    const QDate fixed(2007, 3, 15);
    Clock::setToday(fixed);
    QCOMPARE(Clock::today(), fixed);
    Clock::setToday(QDate());
    // The system date, read around the call so that a midnight between them cannot fail the test.
    const QDate before = QDate::currentDate();
    const QDate today = Clock::today();
    QVERIFY(today == before || today == QDate::currentDate());
}

QTEST_APPLESS_MAIN(TestClock)
#include "tst_clock.moc"
