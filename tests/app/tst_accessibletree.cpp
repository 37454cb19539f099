#include "app/MainForm.h"
#include "platform/clock/Clock.h"
#include "platform/widgets/LinkLabel.h"
#include "platform/widgets/PageTabBar.h"
#include "UserSandbox.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

// Controls a screen reader would announce without a name: every focusable or actionable
// object of the tree that is shown. A combo box counts as named when a label names it.
void collectNameless(QAccessibleInterface* node, QStringList& nameless, int depth = 0)
{
    if (!node || depth > 40)
        return;
    const QAccessible::State state = node->state();
    const bool actionable = node->actionInterface() && !node->actionInterface()->actionNames().isEmpty();
    if (!state.invisible && (state.focusable || actionable)) {
        bool named = !node->text(QAccessible::Name).trimmed().isEmpty();
        if (node->role() == QAccessible::ComboBox)
            named = !node->relations(QAccessible::Label).isEmpty();
        if (!named) {
            const QObject* object = node->object();
            nameless.append(QStringLiteral("%1 (%2)").arg(object ? object->objectName() : QStringLiteral("?"),
                                                          object ? object->metaObject()->className() : ""));
        }
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectNameless(node->child(i), nameless, depth + 1);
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
    void windowIsAFrameWithItsName();
    void linksOpenFromTheKeyboard();

private:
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
    QStringList nameless;
    collectNameless(QAccessible::queryAccessibleInterface(m_window.get()), nameless);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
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
