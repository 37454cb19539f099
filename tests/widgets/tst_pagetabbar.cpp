/*
 * Tests a PageTabBar that stands above a QTabWidget and takes the place of the widget's own tab
 * bar, which stays hidden. For each test and data row init builds a window with four pages and the
 * bar over them. The tests then change the width or a title, or act on the bar by mouse, keys or
 * accessible interface, and look for the effect in the widget's current index and the bar's tab
 * rectangles. After a title changes, refresh is called before the bar is read.
 */
#include "widgets/PageTabBar.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

// Page tabs in several rows: every caption whole at any width, switched by mouse, keys and
// screen readers like Qt's own page tabs.
class TestPageTabBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyTabWholeAtAnyWidth_data();
    void everyTabWholeAtAnyWidth();
    void clickShowsPage();
    void mnemonicShowsPage();
    void keysMoveBetweenPages();
    void retitledTabStaysWhole();
    void screenReaderSeesAndPressesTabs();

private:
    std::unique_ptr<QWidget> m_window;
    QTabWidget* m_pages = nullptr;
    PageTabBar* m_bar = nullptr;
};

void TestPageTabBar::init()
{
    m_window = std::make_unique<QWidget>();
    // Created without a parent; adding it to the layout below puts it under the window, which
    // deletes it in cleanup.
    m_pages = new QTabWidget;
    for (const char* title : {"Валюты (3 из 122)", "Калькулятор", "Архив", "Инфо"})
        m_pages->addTab(new QWidget, QString::fromUtf8(title));
    m_bar = new PageTabBar(m_pages);
    auto* layout = new QVBoxLayout(m_window.get());
    // Without margins the bar is exactly as wide as the window, which the tests rely on when they
    // wait for its width.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    // The stretch gives spare height to the pages, so the bar takes only what its rows need.
    layout->addWidget(m_pages, 1);
    m_window->resize(300, 200);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestPageTabBar::cleanup()
{
    m_window.reset();
}

void TestPageTabBar::everyTabWholeAtAnyWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide: one row") << 900;
    QTest::newRow("first size of the main window") << 310;
    QTest::newRow("narrow") << 200;
    QTest::newRow("two rows of two") << 275;
}

void TestPageTabBar::everyTabWholeAtAnyWidth()
{
    QFETCH(int, width);
    m_window->resize(width, 300);
    // The resize reaches the layout through events, so the rectangles are read only once the bar
    // has its new width.
    QTRY_COMPARE(m_bar->width(), width);
    QVERIFY(!m_pages->tabBar()->isVisible());
    const QRect room = m_bar->rect();
    for (int i = 0; i < m_bar->count(); ++i) {
        const QRect tab = m_bar->tabRect(i);
        // A tab gets at least the width its caption asks for. The one exception is a tab that
        // already fills the whole width of the bar.
        QVERIFY2(tab.width() >= m_bar->tabSizeHint(i).width() || tab.width() == room.width(),
                 qPrintable(m_bar->tabText(i)));
        QVERIFY2(room.contains(tab) || tab.width() > room.width(), qPrintable(m_bar->tabText(i)));
        // The hit test must agree with the drawn rectangle, or a click would reach another tab.
        QVERIFY2(m_bar->tabAt(tab.center()) == i, qPrintable(m_bar->tabText(i)));
        // Comparing only with earlier tabs covers each pair once.
        for (int j = 0; j < i; ++j)
            QVERIFY(!tab.intersects(m_bar->tabRect(j)));
    }
    // Rows in the order of the tabs, the first on top.
    for (int i = 1; i < m_bar->count(); ++i)
        QVERIFY(m_bar->tabRect(i).top() >= m_bar->tabRect(i - 1).top());
    // The page starts below the last row.
    QVERIFY(m_pages->geometry().top() >=
            m_bar->geometry().top() + m_bar->tabRect(m_bar->count() - 1).bottom());
}

// A click shows the page and leaves every tab where it was, so the mouse stays on the tab it
// clicked and a second click there does not reach another page.
void TestPageTabBar::clickShowsPage()
{
    m_window->resize(200, 300);
    QTRY_COMPARE(m_bar->width(), 200);
    QList<QRect> before;
    for (int i = 0; i < m_bar->count(); ++i)
        before.append(m_bar->tabRect(i));
    // Makes sure that 200 pixels really give more than one row; in a single row the check for tabs
    // staying in place would prove little.
    QVERIFY(before[3].top() > before[0].top());
    // Clicks go to the rectangles recorded before the first click, so the repeated 3 hits the very
    // same point. Then 1 and 0 move back towards the first tab.
    for (const int index : {3, 3, 1, 0}) {
        QTest::mouseClick(m_bar, Qt::LeftButton, {}, before[index].center());
        QCOMPARE(m_pages->currentIndex(), index);
        for (int i = 0; i < m_bar->count(); ++i)
            QCOMPARE(m_bar->tabRect(i), before[i]);
    }
}

// Alt and the underlined letter of a title bring its page forward.
void TestPageTabBar::mnemonicShowsPage()
{
    m_pages->setTabText(2, QStringLiteral("&Архив"));
    m_bar->refresh();
    // The key is sent to the window and not to the bar, so the mnemonic has to work without the
    // bar having the focus. The key code is the capital Cyrillic letter, the text the small one.
    QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key(u'А'), QStringLiteral("а"), Qt::AltModifier);
    QCOMPARE(m_pages->currentIndex(), 2);
    QCOMPARE(m_bar->accessibleTabText(2), QStringLiteral("Архив"));
}

void TestPageTabBar::keysMoveBetweenPages()
{
    // Tab reaches the tabs, not the hidden bar of the tab widget.
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QVERIFY(m_bar->hasFocus());
    QTest::keyClick(m_bar, Qt::Key_Right);
    QCOMPARE(m_pages->currentIndex(), 1);
    QTest::keyClick(m_bar, Qt::Key_End);
    QCOMPARE(m_pages->currentIndex(), 3);
    // Right on the last page wraps round to the first, and Left on the first wraps back to the
    // last: 3, 0, 3.
    QTest::keyClick(m_bar, Qt::Key_Right);
    QCOMPARE(m_pages->currentIndex(), 0);
    QTest::keyClick(m_bar, Qt::Key_Left);
    QCOMPARE(m_pages->currentIndex(), 3);
    QTest::keyClick(m_bar, Qt::Key_Home);
    QCOMPARE(m_pages->currentIndex(), 0);
    QTest::keyClick(m_bar, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_pages->currentIndex(), 1);
}

void TestPageTabBar::retitledTabStaysWhole()
{
    m_window->resize(310, 300);
    QTRY_COMPARE(m_bar->width(), 310);
    const QString longer = QStringLiteral("Валюты (122 из 139) — очень длинная подпись");
    m_pages->setTabText(0, longer);
    m_bar->refresh();
    QCOMPARE(m_bar->tabText(0), longer);
    // The text is checked at once but the width is waited for, since the new layout may follow
    // later through events.
    QTRY_VERIFY(m_bar->tabRect(0).width() >= m_bar->tabSizeHint(0).width());
    QVERIFY(!m_bar->tabRect(0).intersects(m_bar->tabRect(1)));
}

void TestPageTabBar::screenReaderSeesAndPressesTabs()
{
    // Switches accessibility on inside Qt, as no assistive tool is attached during the test.
    QAccessible::setActive(true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_bar);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QCOMPARE(list->childCount(), 4);
    QAccessibleInterface* archive = list->child(2);
    QVERIFY(archive);
    QCOMPARE(archive->role(), QAccessible::PageTab);
    QCOMPARE(archive->text(QAccessible::Name), QStringLiteral("Архив"));
    QCOMPARE(archive->parent(), list);
    QCOMPARE(list->indexOfChild(archive), 2);
    QVERIFY(!archive->state().selected);
    QVERIFY(archive->rect().isValid());
    // Both rect and childAt work in screen coordinates. The results are compared as pointers, so
    // child and childAt must return the same interface object.
    QCOMPARE(list->childAt(archive->rect().center().x(), archive->rect().center().y()), archive);
    QAccessibleActionInterface* action = archive->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_pages->currentIndex(), 2);
    // Read through the interface obtained before the press, so the state has to follow the bar and
    // not be a copy from creation.
    QVERIFY(archive->state().selected);
    QVERIFY(!list->child(0)->state().selected);
}

QTEST_MAIN(TestPageTabBar)
#include "tst_pagetabbar.moc"
