/*
 * Drives a DateEdit with synthetic keys and clicks, and checks the date it holds, the text it
 * shows and the signals it sends. Qt Test runs init before and cleanup after each test function,
 * once for each data row, so every case starts with a new window and a focused edit. The calendar
 * tests open the popup from the edit, act on the table of days inside it, and read the result back
 * from the edit and from acceptDate.
 */
#include "system/clock/Clock.h"
#include "widgets/CalendarPopup.h"
#include "widgets/DateEdit.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

class TestDateEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedText_data();
    void typedText();
    void setDateAndChangeSignal();
    void clickOnADayAcceptsIt();
    void keyboardPickAndEscape();
    void emptyFieldOpensOnToday();

private:
    // Looks the table up by type among the calendar's children. The result is null if there is
    // none, so the click test checks it before use.
    QTableView* dayView() const { return m_edit->calendar()->findChild<QTableView*>(); }

    // Owns the layout and the edit through Qt's parent links, so m_edit points to a deleted object
    // from cleanup until the next init.
    std::unique_ptr<QWidget> m_window;
    DateEdit* m_edit = nullptr;
};

void TestDateEdit::initTestCase()
{
    // Must come before the widgets are built, since a widget takes the default locale at
    // construction.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestDateEdit::init()
{
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_edit = new DateEdit(m_window.get());
    layout->addWidget(m_edit);
    m_window->show();
    m_window->activateWindow();
    // An inactive window gives its children no keyboard focus, so setFocus waits for activation.
    // If this check fails, Qt Test skips the test function.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_edit->setFocus();
}

void TestDateEdit::cleanup()
{
    m_window.reset();
    // The clock is shared by all tests, so the day fixed in emptyFieldOpensOnToday must not stay
    // in it.
    Clock::setToday(QDate());
}

void TestDateEdit::typedText_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("full date") << "05032007" << QDate(2007, 3, 5);
    QTest::newRow("leap day") << "29022008" << QDate(2008, 2, 29);
    QTest::newRow("no such day") << "31022007" << QDate();
    QTest::newRow("month 13") << "01132007" << QDate();
    // Six digits fill the day, the month and half of the year, which is not yet a date.
    QTest::newRow("year cut short") << "050320" << QDate();
    QTest::newRow("nothing") << "" << QDate();
    // With the letters dropped, the keys left are 0, 5, 0, 3, 2, 0, 0, 7, the same as in the first
    // row.
    QTest::newRow("letters refused") << "0a5b0c3d2007" << QDate(2007, 3, 5);
}

void TestDateEdit::typedText()
{
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    // Starting from a real date keeps the rows that expect a null date from passing on an edit
    // that was never filled or cleared.
    m_edit->setDate(QDate(1999, 12, 31));
    m_edit->selectAll();
    QTest::keyClick(m_edit, Qt::Key_Delete);
    QTest::keyClick(m_edit, Qt::Key_Home);
    QTest::keyClicks(m_edit, keys);
    QCOMPARE(m_edit->date(), expected);
}

void TestDateEdit::setDateAndChangeSignal()
{
    QSignalSpy changes(m_edit, &QLineEdit::textChanged);
    m_edit->setDate(QDate(2007, 3, 5));
    QCOMPARE(m_edit->text(), QStringLiteral("05.03.2007"));
    QCOMPARE(changes.count(), 1);
    QTest::keyClick(m_edit, Qt::Key_Home);
    // Each key overwrites one digit of the day: 05 becomes 15, then 17. That makes two changes on
    // top of the one from setDate.
    QTest::keyClicks(m_edit, QStringLiteral("17"));
    QCOMPARE(changes.count(), 3); // one per keystroke
    QCOMPARE(m_edit->date(), QDate(2007, 3, 17));
    m_edit->setDate(QDate());
    QVERIFY(m_edit->date().isNull());
    QCOMPARE(changes.count(), 4);
}

void TestDateEdit::clickOnADayAcceptsIt()
{
    QCOMPARE(m_edit->calendarButton()->toolTip(), QStringLiteral("Календарь"));
    m_edit->setDate(QDate(2007, 3, 5));
    QSignalSpy accepted(m_edit, &DateEdit::acceptDate);
    QTest::mouseClick(m_edit->calendarButton(), Qt::LeftButton);
    CalendarPopup* calendar = m_edit->calendar();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2007, 3, 5));
    QCOMPARE(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(Qt::red));
    QCOMPARE(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::red));
    QCOMPARE(calendar->weekdayTextFormat(Qt::Friday).foreground().color(),
             calendar->palette().color(QPalette::Text));
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    // The calendar shows the edit's date in its own month, below the edit.
    QVERIFY(calendar->geometry().top() >= m_edit->mapToGlobal(QPoint(0, m_edit->height())).y() ||
            calendar->geometry().bottom() <= m_edit->mapToGlobal(QPoint(0, 0)).y());

    QTableView* view = dayView();
    QVERIFY(view);
    QModelIndex day15;
    for (int row = 0; row < view->model()->rowCount() && !day15.isValid(); ++row)
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            const QModelIndex index = view->model()->index(row, column);
            // Row 0 holds the weekday names. The days shown from February and April lie at the
            // ends of those months, so 15 is found once.
            if (row > 0 && index.data().toInt() == 15)
                day15 = index;
        }
    QVERIFY(day15.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(day15).center());
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.first().first().toDate(), QDate(2007, 3, 15));
    QCOMPARE(m_edit->text(), QStringLiteral("15.03.2007"));
    // There is no waiting here, unlike at the opening: the popup has to be closed by the time the
    // click returns.
    QVERIFY(!calendar->isVisible());
}

void TestDateEdit::keyboardPickAndEscape()
{
    m_edit->setDate(QDate(2007, 12, 31));
    QSignalSpy accepted(m_edit, &DateEdit::acceptDate);
    QTest::keyClick(m_edit, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(m_edit->calendar()->isVisible());
    QTest::keyClick(dayView(), Qt::Key_Escape);
    QTRY_VERIFY(!m_edit->calendar()->isVisible());
    // Escape leaves both the signal count and the date alone, so the same spy can expect exactly
    // one signal after the second opening.
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(m_edit->date(), QDate(2007, 12, 31));

    QTest::keyClick(m_edit, Qt::Key_F4);
    QTRY_VERIFY(m_edit->calendar()->isVisible());
    QTest::keyClick(dayView(), Qt::Key_Right); // into the next year
    QTest::keyClick(dayView(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.first().first().toDate(), QDate(2008, 1, 1));
    QCOMPARE(m_edit->text(), QStringLiteral("01.01.2008"));
    QVERIFY(!m_edit->calendar()->isVisible());
}

void TestDateEdit::emptyFieldOpensOnToday()
{
    // Fixed before the calendar opens, so the expected selection does not depend on the day the
    // test runs.
    Clock::setToday(QDate(2007, 3, 15));
    m_edit->setDate(QDate());
    QTest::mouseClick(m_edit->calendarButton(), Qt::LeftButton);
    QTRY_VERIFY(m_edit->calendar()->isVisible());
    QCOMPARE(m_edit->calendar()->selectedDate(), QDate(2007, 3, 15));
    // A read-only field does not open its calendar.
    m_edit->calendar()->hide();
    m_edit->setReadOnly(true);
    // The popup was hidden just before, so if it is visible after this click, the click opened it.
    QTest::mouseClick(m_edit->calendarButton(), Qt::LeftButton);
    QVERIFY(!m_edit->calendar()->isVisible());
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
