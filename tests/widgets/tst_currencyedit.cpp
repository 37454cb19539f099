/*
 * Drives a CurrencyEdit with simulated mouse and key events in a real, active window and checks
 * its text, its value and its valueChanged signal. QtTest calls init() and cleanup() around each
 * test and each data row, so none sees a widget another has changed. A plain line edit beside it
 * holds the focus at first, because the field shows formatted text without focus and a plain
 * number while being edited. The expected strings also depend on the default locale, which init()
 * makes Russian and typing() replaces per row.
 */
#include "widgets/CurrencyEdit.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestCurrencyEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void display_data();
    void display();
    void editingShowsPlainNumber();
    void typing_data();
    void typing();
    void readOnlyTakesNoInput();
    void valueIsRoundedAndBounded();

private:
    // Ends an edit by moving the focus away. A failed wait returns from this helper only, so the
    // calling test runs on, though already marked as failed.
    void focusElsewhere()
    {
        m_other->setFocus();
        QTRY_VERIFY(!m_edit->hasFocus());
    }

    // Owns the layout and both edits through Qt parenthood, so the raw pointers below are valid
    // only from init() to cleanup().
    std::unique_ptr<QWidget> m_window;
    CurrencyEdit* m_edit = nullptr;
    QLineEdit* m_other = nullptr;
};

void TestCurrencyEdit::init()
{
    // Set anew for each test, since typing() leaves its last row's locale behind as the default.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_edit = new CurrencyEdit(m_window.get());
    m_other = new QLineEdit(m_window.get());
    layout->addWidget(m_edit);
    layout->addWidget(m_other);
    m_window->show();
    m_window->activateWindow();
    // Focus changes need an active window. If this fails, QtTest skips the test function.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_other->setFocus();
}

void TestCurrencyEdit::cleanup()
{
    m_window.reset();
}

void TestCurrencyEdit::display_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sum") << 40.0 << 4 << ",0.00##"
                         << "40,00";
    // The zero places first round 25.5 to 26; the two compulsory decimals of the format then add
    // ",00".
    QTest::newRow("rounded to no decimals") << 25.5 << 0 << ",0.00######"
                                            << "26,00";
    QTest::newRow("grouped, rounded to four") << 1234.56789 << 4 << ",0.00##"
                                              << "1\u00a0234,5679";
    QTest::newRow("rate") << 34.5678 << 8 << ",0.00###### р'.'"
                          << "34,5678 р.";
    // A format without digit placeholders is shown as it stands, in place of the number.
    QTest::newRow("no rate") << 0.0 << 8 << "(не получен)"
                             << "(не получен)";
    QTest::newRow("markup") << -2.5 << 4 << ",0.#### '%'"
                            << "-2,5 %";
}

void TestCurrencyEdit::display()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // The places come first because setValue() rounds to those in force.
    m_edit->setDecimalPlaces(decimals);
    m_edit->setDisplayFormat(format);
    m_edit->setValue(value);
    QCOMPARE(m_edit->text(), expected);
    QCOMPARE(m_edit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

void TestCurrencyEdit::editingShowsPlainNumber()
{
    m_edit->setDecimalPlaces(4);
    m_edit->setDisplayFormat(QStringLiteral(",0.00## 'р.'"));
    m_edit->setValue(1234.5);
    QCOMPARE(m_edit->text(), QStringLiteral("1\u00a0234,50 р."));
    // Created after setValue(), so it counts the changes made by typing alone.
    QSignalSpy changes(m_edit, &CurrencyEdit::valueChanged);

    QTest::mouseClick(m_edit, Qt::LeftButton);
    QTRY_VERIFY(m_edit->hasFocus());
    QCOMPARE(m_edit->text(), QStringLiteral("1234,5"));
    // With the cursor behind the last digit, "1234,5" grows to "1234,56" and then "1234,567".
    QTest::keyClick(m_edit, Qt::Key_End);
    QTest::keyClicks(m_edit, QStringLiteral("67"));
    QCOMPARE(m_edit->value(), 1234.567);
    QCOMPARE(changes.count(), 2); // each keystroke changes the value at once
    QCOMPARE(changes.last().first().toDouble(), 1234.567);

    focusElsewhere();
    QCOMPARE(m_edit->text(), QStringLiteral("1\u00a0234,567 р."));
    QCOMPARE(m_edit->value(), 1234.567);

    // An emptied field is 0.
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
    QTest::keyClick(m_edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_edit, Qt::Key_Delete);
    QCOMPARE(m_edit->value(), 0.0);
    focusElsewhere();
    QCOMPARE(m_edit->text(), QStringLiteral("0,00 р."));
}

void TestCurrencyEdit::typing_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("bound"); // the value is held within -bound..bound; 0 for none
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("full stop becomes comma") << "ru_RU" << 4 << 0.0 << "12.5"
                                             << "12,5" << 12.5;
    QTest::newRow("comma") << "ru_RU" << 4 << 0.0 << "1,25"
                           << "1,25" << 1.25;
    // The surplus 6 is refused, not rounded in: rounding 1.23456 would give 1.2346.
    QTest::newRow("decimals beyond the places") << "ru_RU" << 4 << 0.0 << "1,23456"
                                                << "1,2345" << 1.2345;
    QTest::newRow("no separator without decimals") << "ru_RU" << 0 << 0.0 << "7,5"
                                                   << "75" << 75.0;
    QTest::newRow("letters and a second separator") << "ru_RU" << 2 << 0.0 << "a1b,2,3"
                                                    << "1,23" << 1.23;
    QTest::newRow("negative") << "ru_RU" << 4 << 0.0 << "-5"
                              << "-5" << -5.0;
    // 1 and 15 are within the bound; the 0 would make 150, so that key alone is refused.
    QTest::newRow("markup above 100") << "ru_RU" << 4 << 100.0 << "150"
                                      << "15" << 15.0;
    QTest::newRow("markup below -100") << "ru_RU" << 4 << 100.0 << "-101"
                                       << "-10" << -10.0;
    // "100," still reads as 100, so the comma stays; the 5 would make 100.5 and is refused.
    QTest::newRow("markup of 100") << "ru_RU" << 4 << 100.0 << "100,5"
                                   << "100," << 100.0;
    QTest::newRow("English comma becomes point") << "en_US" << 4 << 0.0 << "3,5"
                                                 << "3.5" << 3.5;
}

void TestCurrencyEdit::typing()
{
    QFETCH(QString, locale);
    QFETCH(int, decimals);
    QFETCH(double, bound);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(double, value);
    // The edit already exists here, so it has to follow the default locale at the time of use, not
    // of construction.
    QLocale::setDefault(QLocale(locale));
    m_edit->setDecimalPlaces(decimals);
    // A bound of 0 gives an empty range, which the edit takes as no limit.
    m_edit->setRange(-bound, bound);
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
    QTest::keyClick(m_edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m_edit, keys);
    QCOMPARE(m_edit->text(), text);
    QCOMPARE(m_edit->value(), value);
}

void TestCurrencyEdit::readOnlyTakesNoInput()
{
    m_edit->setReadOnly(true);
    m_edit->setDisplayFormat(QStringLiteral(",0.00######"));
    m_edit->setDecimalPlaces(4);
    m_edit->setValue(40.0);
    QSignalSpy changes(m_edit, &CurrencyEdit::valueChanged);
    QTest::mouseClick(m_edit, Qt::LeftButton);
    // A read-only field still takes the focus but keeps its formatted text.
    QTRY_VERIFY(m_edit->hasFocus());
    QCOMPARE(m_edit->text(), QStringLiteral("40,00"));
    QTest::keyClicks(m_edit, QStringLiteral("123"));
    QCOMPARE(m_edit->text(), QStringLiteral("40,00"));
    QCOMPARE(m_edit->value(), 40.0);
    QCOMPARE(changes.count(), 0);
}

void TestCurrencyEdit::valueIsRoundedAndBounded()
{
    QSignalSpy changes(m_edit, &CurrencyEdit::valueChanged);
    m_edit->setDecimalPlaces(4);
    // 40.12345 and 40.12346 both round to 40.1235, so the second raises no signal.
    m_edit->setValue(40.12345);
    QCOMPARE(m_edit->value(), 40.1235);
    m_edit->setValue(40.12346);
    QCOMPARE(changes.count(), 1); // the same value once rounded: no change
    // Fewer places round the stored value again at once, which is the second change.
    m_edit->setDecimalPlaces(2);
    QCOMPARE(m_edit->value(), 40.12);
    QCOMPARE(changes.count(), 2);
    m_edit->setRange(-100, 100);
    // A value set by code is clamped to the range, whereas typing refuses the key that would leave
    // it.
    m_edit->setValue(150);
    QCOMPARE(m_edit->value(), 100.0);
    m_edit->setValue(-100.5);
    QCOMPARE(m_edit->value(), -100.0);
}

QTEST_MAIN(TestCurrencyEdit)
#include "tst_currencyedit.moc"
