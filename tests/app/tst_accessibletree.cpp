#include "KeyboardWalk.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "chart/DiagForm.h"
#include "chart/RateChartView.h"
#include "system/clock/Clock.h"
#include "ticker/RunnerForm.h"
#include "widgets/LinkLabel.h"
#include "widgets/PageTabBar.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QDesktopServices>
#include <QJsonArray>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

QString describe(const QAccessibleInterface* node)
{
    const QObject* object = node->object();
    if (!object)
        return QStringLiteral("? (%1)").arg(node->role());
    QString where = object->objectName();
    for (const QObject* parent = object->parent(); parent && where.isEmpty(); parent = parent->parent())
        where = QStringLiteral("in ") + parent->objectName();
    return QStringLiteral("%1 (%2)").arg(where, object->metaObject()->className());
}

// Whether the keyboard reaches what the node does: it takes the focus, one of its actions has
// a key, or it is part of a control that does (the tabs of a tab bar, the items of a list, the
// calendar button of a date field that opens the calendar with a key).
bool reachedByKeyboard(QAccessibleInterface* node, const QStringList& actions, bool insideFocusable)
{
    if (insideFocusable || node->state().focusable || !node->text(QAccessible::Accelerator).isEmpty())
        return true;
    return std::any_of(actions.cbegin(), actions.cend(), [node](const QString& action) {
        const QStringList keys = node->actionInterface()->keyBindingsForAction(action);
        return std::any_of(keys.cbegin(), keys.cend(), [](const QString& key) { return !key.isEmpty(); });
    });
}

// What a screen reader user meets in the shown part of the tree: every focusable or actionable
// object needs a name (a combo box counts as named when a label names it), and every action
// needs a way from the keyboard.
void collectProblems(QAccessibleInterface* node, QStringList& problems, bool insideFocusable = false,
                     int depth = 0)
{
    if (!node || depth > 40)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    QStringList actions = node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
    actions.removeAll(QAccessibleActionInterface::setFocusAction());
    if (state.focusable || !actions.isEmpty()) {
        bool named = !node->text(QAccessible::Name).trimmed().isEmpty();
        if (node->role() == QAccessible::ComboBox)
            named = !node->relations(QAccessible::Label).isEmpty();
        if (!named)
            problems.append(QStringLiteral("no name: ") + describe(node));
    }
    if (!actions.isEmpty() && !reachedByKeyboard(node, actions, insideFocusable))
        problems.append(QStringLiteral("needs the mouse: ") + describe(node));
    for (int i = 0; i < node->childCount(); ++i)
        collectProblems(node->child(i), problems, insideFocusable || state.focusable, depth + 1);
}

QStringList problemsOf(QWidget* window)
{
    QStringList problems;
    collectProblems(QAccessible::queryAccessibleInterface(window), problems);
    return problems;
}

// A window's own popup menu: the window tells screen readers the keys that open it, each of
// those keys opens it on the focused window, and every item in it is named and chosen by keys.
// A menu that only the mouse opens fails.
QStringList menuProblems(QWidget* window, QMenu* menu)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(window);
    const QStringList keys =
        node->actionInterface()
            ? node->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::showMenuAction())
            : QStringList();
    if (keys.isEmpty())
        return {QStringLiteral("menu needs the mouse: ") + describe(node)};
    QStringList problems;
    for (const QString& key : keys) {
        const QKeyCombination combination = QKeySequence(key, QKeySequence::NativeText)[0];
        QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) {
            problems.append(QStringLiteral("%1 does not open the menu of %2").arg(key, describe(node)));
            continue;
        }
        // The open menu has the keyboard: the arrows move among its items and Enter chooses.
        collectProblems(QAccessible::queryAccessibleInterface(menu), problems, true);
        QTest::keyClick(menu, Qt::Key_Escape);
        if (!QTest::qWaitFor([menu] { return !menu->isVisible(); }))
            problems.append(QStringLiteral("Escape leaves the menu of %1 open").arg(describe(node)));
    }
    return problems;
}

} // namespace

// The main window through the accessibility interface that screen readers use: every control
// is named, and what needs a mouse elsewhere works from the keyboard.
class TestAccessibleTree : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the desktop's browser and mail program.
    void openUrl(const QUrl& url) { m_opened.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyControlNamed_data();
    void everyControlNamed();
    void tickerAndChartWindows();
    void windowIsAFrameWithItsName();
    void linksOpenFromTheKeyboard();

private:
    std::unique_ptr<RatesService> m_service;
    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<TfmMain> m_window;
    QList<QUrl> m_opened;
};

void TestAccessibleTree::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(QDate(2024, 3, 15));
    QAccessible::setActive(true);
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
    const QJsonObject rates{
        {QStringLiteral("15.03.2024"), QJsonObject{{"R01235", QJsonArray{"1", "91,0000"}},
                                                   {"R01239", QJsonArray{"1", "99,5000"}},
                                                   {"R01035", QJsonArray{"1", "116,2500"}}}}};
    m_service = std::make_unique<RatesService>(rates);
    QVERIFY(m_service->isRunning());
    m_service->publish();
}

void TestAccessibleTree::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
    m_window = std::make_unique<TfmMain>(QStringList(), m_sandbox->path());
    m_window->showAsStarted();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestAccessibleTree::cleanup()
{
    m_window.reset();
    m_sandbox.reset();
}

void TestAccessibleTree::everyControlNamed_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("currencies") << 0;
    QTest::newRow("converter") << 1;
    QTest::newRow("archive") << 2;
    QTest::newRow("information") << 3;
}

void TestAccessibleTree::everyControlNamed()
{
    QFETCH(int, page);
    auto* tabs = m_window->findChild<PageTabBar*>(QStringLiteral("pcTabs"));
    QVERIFY(tabs);
    // Reached from the keyboard: the page tabs take the focus and arrows switch the page.
    tabs->setFocus();
    for (int i = 0; i < page; ++i)
        QTest::keyClick(tabs, Qt::Key_Right);
    QCOMPARE(m_window->findChild<QTabWidget*>(QStringLiteral("pc"))->currentIndex(), page);
    const QStringList problems = problemsOf(m_window.get());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
}

// The ticker and the chart window, opened from the keyboard as a user does: the rates fetched
// with "Получить курсы" bring the ticker, and a board row's chart button opens the chart.
void TestAccessibleTree::tickerAndChartWindows()
{
    QVERIFY(KeyboardWalk::tabTo(*m_window, QStringLiteral("btOk")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    TfmRunner* ticker = m_window->runner();
    QVERIFY(ticker && ticker->isVisible());
    QStringList problems = problemsOf(ticker);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
    // Its settings menu, once a click has given it the keyboard.
    QTest::mouseClick(ticker, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), ticker);
    problems = menuProblems(ticker, ticker->findChild<QMenu*>(QStringLiteral("pmRunner")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
    // Its scrolling line is read as text, once shown.
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(ticker);
    QTRY_VERIFY2(line->text(QAccessible::Description).contains(QStringLiteral("Доллар США 91,00")),
                 qPrintable(line->text(QAccessible::Description)));

    bool drawn = false;
    ModalAnswers::whenModal<TfmDiag>([&](TfmDiag* diag) {
        if (!QTest::qWaitForWindowActive(diag))
            return diag->reject();
        if (KeyboardWalk::tabTo(*diag, QStringLiteral("Button2")))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        drawn = namedChild<QWidget>(*diag, "chRate")->isVisible();
        problems = problemsOf(diag);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        if (diag->isVisible())
            diag->reject();
    });
    // The offscreen platform activates every window shown, the ticker too; the user goes back.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(KeyboardWalk::tabTo(*m_window, QStringLiteral("sb1_31")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(drawn);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestAccessibleTree::windowIsAFrameWithItsName()
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kovrida v 1.64"));
    m_window->showMinimized();
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kovrida v 1.64"));
}

void TestAccessibleTree::linksOpenFromTheKeyboard()
{
    auto* link = m_window->findChild<LinkLabel*>(QStringLiteral("laURL"));
    QVERIFY(link);
    QSignalSpy opened(link, &LinkLabel::activated);
    auto* tabs = m_window->findChild<PageTabBar*>(QStringLiteral("pcTabs"));
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_End);
    for (int presses = 0; presses < 40 && QApplication::focusWidget() != link; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), link);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toString(), link->text());

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(link);
    QCOMPARE(node->role(), QAccessible::Link);
    QCOMPARE(node->text(QAccessible::Name), link->text());
    QVERIFY(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(opened.count(), 2);
}

QTEST_MAIN(TestAccessibleTree)
#include "tst_accessibletree.moc"
