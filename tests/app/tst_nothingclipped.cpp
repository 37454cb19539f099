#include "TextRoom.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "system/clock/Clock.h"
#include "widgets/PageTabBar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

QString shownText(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

} // namespace

// Every page of the main window at its first size, at the scale the test runs with
// (QT_SCALE_FACTOR): no caption, tab or value is cut.
class TestNothingClipped : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPageWhole_data();
    void everyPageWhole();
    void longStatusWraps();

private:
    QStringList cutTexts(QWidget* page) const;

    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<TfmMain> m_window;
};

void TestNothingClipped::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(QDate(2024, 3, 15));
    m_sandbox = std::make_unique<UserSandbox>();
    // Nothing is fetched without "/g": the board shows "(не получен)" and the converter "(неизвестно)".
    m_window = std::make_unique<TfmMain>(QStringList(), m_sandbox->path());
    m_window->showAsStarted();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The pages' first size, with the status line's height below them.
    QCOMPARE(
        m_window->size(),
        QSize(425, 293 + m_window->findChild<QWidget*>(QStringLiteral("StatusLine"))->sizeHint().height()));
}

QStringList TestNothingClipped::cutTexts(QWidget* page) const
{
    QStringList cut;
    const auto check = [&cut](const QWidget* widget, const QString& text, int needed, int room) {
        if (needed > room)
            cut.append(
                QStringLiteral("%1 «%2»: %3 > %4").arg(widget->objectName(), text).arg(needed).arg(room));
    };
    QList<QWidget*> widgets = page->findChildren<QWidget*>();
    widgets.append(m_window->findChild<QWidget*>(QStringLiteral("paOne"))->findChildren<QWidget*>());
    for (QWidget* widget : std::as_const(widgets)) {
        if (!widget->isVisibleTo(m_window.get()) || widget->width() <= 0)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && label->wordWrap() && !label->text().isEmpty()) {
            // A wrapped text needs its lines' height, and no word may be wider than a line.
            check(label, label->text(), label->heightForWidth(label->width()), label->height());
            for (const QString& word : label->text().split(u' '))
                check(label, word, label->fontMetrics().horizontalAdvance(word),
                      label->contentsRect().width());
            if (!m_window->rect().contains(QRect(label->mapTo(m_window.get(), QPoint()), label->size())))
                cut.append(QStringLiteral("%1 lies outside the window").arg(label->objectName()));
        } else if (auto* label = qobject_cast<QLabel*>(widget);
                   label && !label->wordWrap() && !label->text().isEmpty() &&
                   label->textFormat() != Qt::RichText && !label->text().startsWith(u'<')) {
            for (const QString& line : shownText(label->text()).split(u'\n'))
                check(label, line, label->fontMetrics().horizontalAdvance(line),
                      label->contentsRect().width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                   button && !button->text().isEmpty()) {
            check(button, button->text(), button->sizeHint().width(), button->width());
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget);
                   edit && !edit->parentWidget()->inherits("QComboBox")) {
            check(edit, edit->displayText(), edit->fontMetrics().horizontalAdvance(edit->displayText()),
                  lineEditRoom(*edit));
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            check(combo, combo->currentText(), combo->fontMetrics().horizontalAdvance(combo->currentText()),
                  comboRoom(*combo));
        }
    }
    const auto* tabs = m_window->findChild<PageTabBar*>(QStringLiteral("pcTabs"));
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        check(tabs, tabs->tabText(i), tabs->tabSizeHint(i).width(), tab.width());
        if (!tabs->rect().contains(tab))
            cut.append(QStringLiteral("tab «%1» lies outside its bar").arg(tabs->tabText(i)));
    }
    return cut;
}

void TestNothingClipped::everyPageWhole_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("markup");
    QTest::newRow("currencies") << QStringLiteral("tsCurs") << false;
    QTest::newRow("converter") << QStringLiteral("tsCalc") << false;
    QTest::newRow("converter with markup") << QStringLiteral("tsCalc") << true;
    QTest::newRow("archive") << QStringLiteral("tsArchive") << false;
    QTest::newRow("information") << QStringLiteral("tsInfo") << false;
}

void TestNothingClipped::everyPageWhole()
{
    QFETCH(QString, page);
    QFETCH(bool, markup);
    auto* tabs = m_window->findChild<PageTabBar*>(QStringLiteral("pcTabs"));
    auto* pages = m_window->findChild<QTabWidget*>(QStringLiteral("pc"));
    QWidget* shown = m_window->findChild<QWidget*>(page);
    QVERIFY(tabs && pages && shown);
    const int index = pages->indexOf(shown);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    QCOMPARE(pages->currentWidget(), shown);
    if (markup) {
        auto* cbDelta = shown->findChild<QCheckBox*>(QStringLiteral("cbDelta"));
        QVERIFY(cbDelta);
        if (!cbDelta->isChecked())
            QTest::mouseClick(cbDelta, Qt::LeftButton);
        QVERIFY(cbDelta->isChecked());
    }
    QTest::qWait(0);
    const QStringList cut = cutTexts(shown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// A refresh that fails for a reason too long for one line: the status line wraps it whole, and
// the window grows by the lines it takes, so the pages keep their room.
void TestNothingClipped::longStatusWraps()
{
    auto* pages = m_window->findChild<QTabWidget*>(QStringLiteral("pc"));
    auto* status = m_window->findChild<QLabel*>(QStringLiteral("lbRatesStatus"));
    auto* tabs = m_window->findChild<PageTabBar*>(QStringLiteral("pcTabs"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    const int pagesHeight = pages->height();
    const int lineHeight = status->fontMetrics().height();
    // The rates service is down.
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
    qunsetenv("KOVRIDA_RATES_URL");
    QVERIFY2(
        status->text().startsWith(QStringLiteral("Курсы на 15.03.2024 не получены: нет ответа от сервера "
                                                 "127.0.0.1:9")),
        qPrintable(status->text()));
    QTest::qWait(0);
    QVERIFY2(status->height() >= 2 * lineHeight, qPrintable(QString::number(status->height())));
    QCOMPARE(pages->height(), pagesHeight);
    QCOMPARE(m_window->width(), 425);
    const QStringList cut = cutTexts(m_window->findChild<QWidget*>(QStringLiteral("StatusLine")));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestNothingClipped)
#include "tst_nothingclipped.moc"
