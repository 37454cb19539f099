/*
 * Opens the program's windows at several font sizes and compares the room each shown text needs
 * with the room its widget gives it. showWindowAt() prepares the main window, a test brings up a
 * page or dialog as a user would, and cutTexts() returns one line for each text that does not fit,
 * so an empty list means success. The main window is kept between rows and tests while the font
 * size stays the same, so its state carries over, and tests that need a first start drop it
 * beforehand. Dialogs are measured from callbacks set before the action that opens them.
 */
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "TextRoom.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "board/CurrencyPicker.h"
#include "chart/DiagForm.h"
#include "chart/RateChartView.h"
#include "system/clock/Clock.h"
#include "ticker/RunnerFontDialog.h"
#include "ticker/RunnerForm.h"
#include "widgets/DateEdit.h"
#include "widgets/PageTabBar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

// Removes the mnemonic marks that are not drawn: "&File" becomes "File", and of a doubled "&&" one
// stays, as on screen.
QString shownText(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

} // namespace

// Every page of the main window, the chart window and the ticker's font dialog at the scale the
// test runs with (QT_SCALE_FACTOR) and at system fonts of 9, 11 and 14 pt, set as the desktop
// sets them, through the application's font: no caption, tab or value is cut.
class TestNothingClipped : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs the slots in this order, and the _data slots supply the rows for their
    // namesakes.
    void firstSize();
    void everyPageWhole_data();
    void everyPageWhole();
    void fontChangedWhileOpen_data();
    void fontChangedWhileOpen();
    void chartWindowWhole_data();
    void chartWindowWhole();
    void tickerDialogWhole_data();
    void tickerDialogWhole();
    void pickerWhole_data();
    void pickerWhole();
    void longStatusWraps();

private:
    static void fontSizes();
    // The main window as it first opens with an application font of this size.
    void showWindowAt(int pointSize);
    // Checks the widgets below root but not root itself. The window must be root or an ancestor of
    // it, since visibility and position are judged against it.
    QStringList cutTexts(QWidget* root, const QWidget* window) const;

    // Members are destroyed in reverse order, so the window goes before the sandbox it lives in
    // and the rates service goes last.
    std::unique_ptr<RatesService> m_service;
    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<TfmMain> m_window;
    // The font size m_window stands at. It must change together with the application's font, or
    // showWindowAt() would hand out a window of the wrong size.
    int m_pointSize = 0;
};

// The fixed locale and date make the texts predictable, such as the "15.03.2024" expected on the
// chart's axis and in the status line. They are set before the first window is built.
void TestNothingClipped::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(QDate(2024, 3, 15));
    QJsonObject rates;
    // The dollar's rate runs through 91, 92 and 90 with the day, so its chart has a line that
    // moves; the other two currencies stay level.
    for (int day = 1; day <= 15; ++day)
        rates.insert(QDate(2024, 3, day).toString(QStringLiteral("dd.MM.yyyy")),
                     QJsonObject{{"R01035", QJsonArray{"1", "116,0000"}},
                                 {"R01235", QJsonArray{"1", QStringLiteral("%1,1234").arg(90 + day % 3)}},
                                 {"R01239", QJsonArray{"1", "99,0000"}}});
    m_service = std::make_unique<RatesService>(rates);
    QVERIFY(m_service->isRunning());
    m_service->publish();
}

void TestNothingClipped::fontSizes()
{
    QTest::addColumn<int>("pointSize");
    for (const int size : {9, 11, 14})
        QTest::newRow(qPrintable(QStringLiteral("%1 pt").arg(size))) << size;
}

// Returns at once when a window of this size is already open. Otherwise the window, the font and
// the sandbox are replaced in that order, so the new window is built with the new font from the
// start.
void TestNothingClipped::showWindowAt(int pointSize)
{
    if (m_window && m_pointSize == pointSize)
        return;
    // The old window goes before the font changes, since QApplication::setFont() would otherwise
    // make it lay itself out again for nothing.
    m_window.reset();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    QApplication::setFont(font);
    m_pointSize = pointSize;
    // The next home is made in the temporary folder of this one: this one goes first.
    m_sandbox.reset();
    // The reset above cannot be left to this assignment, because make_unique() builds the new
    // sandbox before the old one is released.
    m_sandbox = std::make_unique<UserSandbox>();
    // Nothing is fetched without "/g": the board shows "(не получен)" and the converter "(неизвестно)".
    m_window = std::make_unique<TfmMain>(QStringList(), m_sandbox->path());
    m_window->showAsStarted();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // A first start opens the window at its least size, which holds everything whole.
    QTRY_COMPARE(m_window->size(), m_window->minimumSize());
}

// At the font of the window's design the pages keep their first size, with the status line's
// height below them.
void TestNothingClipped::firstSize()
{
    showWindowAt(9);
    // The height below the pages depends on the font and is asked of the status line, while 425 by
    // 293 is fixed.
    QCOMPARE(m_window->size(),
             QSize(425, 293 + namedChild<QWidget>(*m_window, "StatusLine")->sizeHint().height()));
}

QStringList TestNothingClipped::cutTexts(QWidget* root, const QWidget* window) const
{
    QStringList cut;
    // Text that fills its room exactly still passes. A failure names the widget, its text and the
    // two sizes in pixels.
    const auto check = [&cut](const QWidget* widget, const QString& text, int needed, int room) {
        if (needed > room)
            cut.append(
                QStringLiteral("%1 «%2»: %3 > %4").arg(widget->objectName(), text).arg(needed).arg(room));
    };
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Skips pages that are not current and widgets squeezed to nothing, whose sizes say
        // nothing about what the user sees.
        if (!widget->isVisibleTo(window) || widget->width() <= 0)
            continue;
        // A text can fit its widget while the widget itself sticks out of the window. Widgets
        // without an object name are not reported, which leaves out the unnamed helpers Qt creates
        // inside its own controls.
        if (!window->rect().contains(QRect(widget->mapTo(window, QPoint()), widget->size())) &&
            !widget->objectName().isEmpty())
            cut.append(QStringLiteral("%1 lies outside the window").arg(widget->objectName()));
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && label->wordWrap() && !label->text().isEmpty()) {
            // A wrapped text needs its lines' height, and no word may be wider than a line.
            check(label, label->text(), label->heightForWidth(label->width()), label->height());
            // A word has no place to break, so one wider than the label is cut even when the
            // height suffices.
            for (const QString& word : label->text().split(u' '))
                check(label, word, label->fontMetrics().horizontalAdvance(word),
                      label->contentsRect().width());
        } else if (auto* label = qobject_cast<QLabel*>(widget);
                   label && !label->wordWrap() && !label->text().isEmpty() &&
                   label->textFormat() != Qt::RichText && !label->text().startsWith(u'<')) {
            // Only plain text gets here. Rich text is passed over, also when it is recognised just
            // by a leading "<", because its tags would be measured as if they were shown.
            const QStringList lines = shownText(label->text()).split(u'\n');
            for (const QString& line : lines)
                check(label, line, label->fontMetrics().horizontalAdvance(line),
                      label->contentsRect().width());
            // Lines are counted at the font's full height, so two lines at 17 pixels need 34.
            check(label, label->text(), int(lines.size()) * label->fontMetrics().height(),
                  label->contentsRect().height());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                   button && !button->text().isEmpty()) {
            // The width is compared with the size hint, which includes the margins and any
            // indicator. For the height the bare font height is enough, so a button may be lower
            // than its hint.
            check(button, button->text(), button->sizeHint().width(), button->width());
            check(button, button->text(), button->fontMetrics().height(), button->height());
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget);
                   edit && !edit->parentWidget()->inherits("QComboBox")) {
            // The line edit inside an editable combo box is left to the combo branch, which allows
            // for the arrow button.
            check(edit, edit->displayText(), edit->fontMetrics().horizontalAdvance(edit->displayText()),
                  lineEditRoom(*edit));
            check(edit, edit->displayText(), edit->fontMetrics().height(), lineEditTextRect(*edit).height());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Measures the current entry, not the others in the drop-down list.
            check(combo, combo->currentText(), combo->fontMetrics().horizontalAdvance(combo->currentText()),
                  comboRoom(*combo));
            check(combo, combo->currentText(), combo->fontMetrics().height(), comboTextRect(*combo).height());
        }
    }
    // Tabs are not widgets of their own, so they are checked through their bar: a tab must be as
    // wide as its hint and lie inside the bar.
    for (const auto* tabs : root->findChildren<PageTabBar*>())
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            check(tabs, tabs->tabText(i), tabs->tabSizeHint(i).width(), tab.width());
            if (!tabs->rect().contains(tab))
                cut.append(QStringLiteral("tab «%1» lies outside its bar").arg(tabs->tabText(i)));
        }
    return cut;
}

// The font size is the outer loop, so the five rows of a size share one window and it is rebuilt
// only when the size changes.
void TestNothingClipped::everyPageWhole_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("markup");
    for (const int size : {9, 11, 14}) {
        // Starts a row named like "archive at 11 pt" and fills its first column; the caller adds
        // the page and the markup.
        const auto row = [size](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1 at %2 pt").arg(QLatin1String(name)).arg(size)))
                   << size;
        };
        row("currencies") << QStringLiteral("tsCurs") << false;
        row("converter") << QStringLiteral("tsCalc") << false;
        row("converter with markup") << QStringLiteral("tsCalc") << true;
        row("archive") << QStringLiteral("tsArchive") << false;
        row("information") << QStringLiteral("tsInfo") << false;
    }
}

void TestNothingClipped::everyPageWhole()
{
    QFETCH(int, pointSize);
    QFETCH(QString, page);
    QFETCH(bool, markup);
    showWindowAt(pointSize);
    auto* tabs = namedChild<PageTabBar>(*m_window, "pcTabs");
    auto* pages = namedChild<QTabWidget>(*m_window, "pc");
    QWidget* shown = m_window->findChild<QWidget*>(page);
    QVERIFY(shown);
    const int index = pages->indexOf(shown);
    // Clicks the tab as a user does. This relies on the tab bar and the page stack having the same
    // order, which the next check confirms.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    QCOMPARE(pages->currentWidget(), shown);
    auto* cbDelta = m_window->findChild<QCheckBox*>(QStringLiteral("cbDelta"));
    // The switch may still stand as an earlier row left it: after "converter with markup" the
    // archive row finds it on and clicks it off.
    if (markup != cbDelta->isChecked())
        QTest::mouseClick(cbDelta, Qt::LeftButton);
    QCOMPARE(cbDelta->isChecked(), markup);
    // Lets pending layout events run, so that the geometry measured below is the final one.
    QTest::qWait(0);
    QStringList cut = cutTexts(shown, m_window.get());
    cut += cutTexts(namedChild<QWidget>(*m_window, "paOne"), m_window.get());
    // The search starts at the bar's parent because findChildren() does not return the widget it
    // starts from. The filter then keeps the lines that carry the bar's name.
    cut += cutTexts(tabs->parentWidget(), m_window.get()).filter(QStringLiteral("pcTabs"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestNothingClipped::fontChangedWhileOpen_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("currencies") << QStringLiteral("tsCurs");
    QTest::newRow("converter") << QStringLiteral("tsCalc");
}

// The desktop's font goes from 9 to 14 pt while the window is open: the window follows.
void TestNothingClipped::fontChangedWhileOpen()
{
    QFETCH(QString, page);
    // Forces a new window whatever the last one was, so growth is measured from a first start.
    m_window.reset();
    showWindowAt(9);
    auto* tabs = namedChild<PageTabBar>(*m_window, "pcTabs");
    auto* pages = namedChild<QTabWidget>(*m_window, "pc");
    QWidget* shown = m_window->findChild<QWidget*>(page);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(pages->indexOf(shown)).center());
    const QSize before = m_window->size();
    QFont font = QApplication::font();
    font.setPointSize(14);
    QApplication::setFont(font);
    // Records the change made behind showWindowAt()'s back, so a later call for 9 pt builds a new
    // window instead of keeping this one.
    m_pointSize = 14;
    // The growth has to be awaited first. The window already stands at its old least size, so the
    // comparison below could pass before the new font had taken effect.
    QTRY_VERIFY(m_window->minimumWidth() > before.width() && m_window->minimumHeight() > before.height());
    QTRY_COMPARE(m_window->size(), m_window->minimumSize());
    QTest::qWait(0);
    QStringList cut = cutTexts(shown, m_window.get());
    cut += cutTexts(namedChild<QWidget>(*m_window, "paOne"), m_window.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestNothingClipped::chartWindowWhole_data()
{
    fontSizes();
}

// The chart of the dollar over the first half of March, opened from its board row.
void TestNothingClipped::chartWindowWhole()
{
    QFETCH(int, pointSize);
    showWindowAt(pointSize);
    QTest::mouseClick(namedChild<PageTabBar>(*m_window, "pcTabs"), Qt::LeftButton, {},
                      namedChild<PageTabBar>(*m_window, "pcTabs")->tabRect(0).center());
    QStringList cut;
    QStringList dateLabels;
    // Set before the click that opens the chart, since that click does not return until the dialog
    // is closed. For the same reason the callback ends with reject(), and the lists it fills by
    // reference are still alive.
    ModalAnswers::whenModal<TfmDiag>([&](TfmDiag* diag) {
        // Selects the old date so that typing replaces it. The digits go in without dots and give
        // 01.03.2024.
        QTest::keyClick(namedChild<DateEdit>(*diag, "edStartDate"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(namedChild<DateEdit>(*diag, "edStartDate"), QStringLiteral("01032024"));
        QTest::mouseClick(namedChild<QPushButton>(*diag, "Button2"), Qt::LeftButton);
        QTest::qWait(0);
        cut = cutTexts(diag, diag);
        // The chart's labels are scene items, not widgets, so cutTexts() does not see them. A
        // shortened label is recognised by its ellipsis, as one character or as three dots.
        const QList<QGraphicsItem*> items = namedChild<QGraphicsView>(*diag, "chRate")->scene()->items();
        for (const QGraphicsItem* item : items) {
            if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item); text && text->isVisible()) {
                const QString label = text->toPlainText();
                if (label.contains(u'…') || label.endsWith(QStringLiteral("...")))
                    cut.append(QStringLiteral("chart label «%1»").arg(label));
                if (label.contains(QStringLiteral(".20")))
                    dateLabels.append(label);
            }
        }
        diag->reject();
    });
    // Opens the chart from the row of currency 31, the dollar, and comes back once the callback
    // has closed it.
    QTest::mouseClick(namedChild<QToolButton>(*m_window, "sb1_31"), Qt::LeftButton);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    // The date axis names its first and last day in full.
    QVERIFY2(dateLabels.contains(QStringLiteral("01.03.2024")) &&
                 dateLabels.contains(QStringLiteral("15.03.2024")),
             qPrintable(dateLabels.join(u' ')));
    // A date that lost its end without an ellipsis is caught here: "01.03.20" does not parse with
    // a four-digit year.
    for (const QString& label : std::as_const(dateLabels)) {
        if (label.front().isDigit())
            QVERIFY2(QDate::fromString(label, QStringLiteral("dd.MM.yyyy")).isValid(), qPrintable(label));
    }
}

void TestNothingClipped::tickerDialogWhole_data()
{
    fontSizes();
}

// The ticker's font dialog, opened from the ticker's menu once the rates came.
void TestNothingClipped::tickerDialogWhole()
{
    QFETCH(int, pointSize);
    showWindowAt(pointSize);
    QTest::mouseClick(namedChild<QPushButton>(*m_window, "btOk"), Qt::LeftButton);
    // The ticker appears only after rates have arrived, and its menu action is needed to open the
    // dialog.
    QTRY_VERIFY(m_window->runner());
    QStringList cut;
    // Without this flag a dialog that never opened would leave the list empty and pass.
    bool shown = false;
    ModalAnswers::whenModal<RunnerFontDialog>([&](RunnerFontDialog* dialog) {
        shown = true;
        QTest::qWait(0);
        cut = cutTexts(dialog, dialog);
        dialog->reject();
    });
    namedChild<QAction>(*m_window->runner(), "N4")->trigger();
    QVERIFY(shown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestNothingClipped::pickerWhole_data()
{
    fontSizes();
}

// The currency picker, opened with Ctrl+F: every line of its list shows whole.
void TestNothingClipped::pickerWhole()
{
    QFETCH(int, pointSize);
    showWindowAt(pointSize);
    auto* tabs = namedChild<PageTabBar>(*m_window, "pcTabs");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    // Qt delivers a shortcut to the active window only, so Ctrl+F would be lost without this.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QStringList cut;
    bool shown = false;
    ModalAnswers::whenModal<CurrencyPicker>([&](CurrencyPicker* picker) {
        shown = true;
        QTest::qWait(0);
        cut = cutTexts(picker, picker);
        // List lines are not widgets either, so their rectangles are compared with the viewport. A
        // line starting at 0 and exactly as wide as the viewport ends at width - 1 and passes.
        const auto* list = namedChild<QListWidget>(*picker, "lbValuta");
        for (int row = 0; row < list->count(); ++row) {
            const QRect line = list->visualItemRect(list->item(row));
            if (line.right() > list->viewport()->width())
                cut.append(QStringLiteral("«%1»: %2 > %3")
                               .arg(list->item(row)->text())
                               .arg(line.right())
                               .arg(list->viewport()->width()));
        }
        picker->reject();
    });
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(shown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// A refresh that fails for a reason too long for one line: the status line wraps it whole, and
// the window grows by the lines it takes, so the pages keep their room.
void TestNothingClipped::longStatusWraps()
{
    m_window.reset();
    showWindowAt(9);
    auto* pages = m_window->findChild<QTabWidget*>(QStringLiteral("pc"));
    auto* status = m_window->findChild<QLabel*>(QStringLiteral("lbRatesStatus"));
    auto* tabs = m_window->findChild<PageTabBar*>(QStringLiteral("pcTabs"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    // Taken before the failure, so the check below shows that the longer status took nothing from
    // the pages.
    const int pagesHeight = pages->height();
    const int lineHeight = status->fontMetrics().height();
    // The rates service is down.
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    // The refresh fails within this click: the address is dropped and the status read right after
    // it, without waiting. The variable is removed, not put back to an earlier value, so a test
    // that fetches rates belongs before this one.
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
    qunsetenv("KOVRIDA_RATES_URL");
    QVERIFY2(
        status->text().startsWith(QStringLiteral("Курсы на 15.03.2024 не получены: нет ответа от сервера "
                                                 "127.0.0.1:9")),
        qPrintable(status->text()));
    QTest::qWait(0);
    // Two line heights prove that the text wrapped. With the pages' height and the width of 425
    // unchanged, the window can only have grown downwards.
    QVERIFY2(status->height() >= 2 * lineHeight, qPrintable(QString::number(status->height())));
    QCOMPARE(pages->height(), pagesHeight);
    QCOMPARE(m_window->width(), 425);
    const QStringList cut = cutTexts(namedChild<QWidget>(*m_window, "StatusLine"), m_window.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// Creates the QApplication that widgets need. QT_SCALE_FACTOR is read at that point, so each scale
// takes a run of its own.
QTEST_MAIN(TestNothingClipped)
#include "tst_nothingclipped.moc"
