#include "MainWindowParts.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "app/ProgramIcon.h"
#include "chart/DiagForm.h"
#include "system/clock/Clock.h"
#include "widgets/PageTabBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

// The icon shown `logical` big on a screen of this pixel density has as many pixels as the screen
// shows there: it is not a smaller picture blown up. A picture may come smaller than asked only
// to keep its proportions.
QString blurred(const QIcon& icon, QSize logical, qreal ratio, const QString& what)
{
    const QPixmap shown = icon.pixmap(logical, ratio);
    if (shown.isNull())
        return what + QStringLiteral(": no picture");
    if (shown.devicePixelRatio() < ratio - 0.01)
        return QStringLiteral("%1: %2×%3 pixels shown %4×%5 big at %6")
            .arg(what)
            .arg(shown.width())
            .arg(shown.height())
            .arg(logical.width())
            .arg(logical.height())
            .arg(ratio);
    return {};
}

// Every button of the window that shows a picture, at the window's pixel density.
QStringList blurredButtons(const QWidget& window)
{
    QStringList found;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->icon().isNull())
            continue;
        const QString what = button->objectName().isEmpty() ? button->toolTip() : button->objectName();
        const QString problem =
            blurred(button->icon(), button->iconSize(), button->devicePixelRatioF(), what);
        if (!problem.isEmpty())
            found.append(problem);
    }
    return found;
}

} // namespace

// The program's icons on a high-density screen (the scale comes from QT_SCALE_FACTOR): the board
// rows' buttons, the archive page's tool buttons, the date fields' calendar buttons, the chart
// window's buttons and the program's own icon are all drawn with the screen's pixels.
class TestSharpIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainWindowButtons();
    void programAndTrayIcon_data();
    void programAndTrayIcon();
    void chartWindowButtons();

private:
    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<TfmMain> m_window;
};

void TestSharpIcons::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(QDate(2024, 3, 15));
    QApplication::setWindowIcon(programIcon());
    m_sandbox = std::make_unique<UserSandbox>();
    m_window = std::make_unique<TfmMain>(QStringList(), m_sandbox->path());
    m_window->showAsStarted();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    qInfo("pixel density %g", m_window->devicePixelRatioF());
}

void TestSharpIcons::cleanupTestCase()
{
    m_window.reset();
    m_sandbox.reset();
}

void TestSharpIcons::mainWindowButtons()
{
    // The walk below meets a board row's buttons, the archive's tool bar (its page opened, as a
    // user opens it, and left again) and the date field.
    QVERIFY(boardRow(*m_window, 31));
    auto* tabs = namedChild<PageTabBar>(*m_window, "pcTabs");
    auto* pages = namedChild<QTabWidget>(*m_window, "pc");
    for (const char* page : {"tsArchive", "tsCurs"})
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(pages->indexOf(namedChild<QWidget>(*m_window, page))).center());
    for (const char* name : {"ToolButton8", "calendarButton"})
        QVERIFY2(m_window->findChild<QAbstractButton*>(QString::fromLatin1(name)), name);
    const QStringList found = blurredButtons(*m_window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
}

void TestSharpIcons::programAndTrayIcon_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48})
        QTest::addRow("%d", size) << size;
}

void TestSharpIcons::programAndTrayIcon()
{
    QFETCH(int, size);
    const qreal ratio = m_window->devicePixelRatioF();
    const QSize logical(size, size);
    const auto* tray = m_window->findChild<QSystemTrayIcon*>();
    QVERIFY(tray);
    for (const auto& [icon, what] : {std::pair{m_window->windowIcon(), QStringLiteral("window")},
                                     std::pair{tray->icon(), QStringLiteral("tray")}}) {
        const QString problem = blurred(icon, logical, ratio, what);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void TestSharpIcons::chartWindowButtons()
{
    QToolButton* chartButton = rowButton(*m_window, 31, "sb1");
    QVERIFY(chartButton);
    QStringList found;
    bool opened = false;
    ModalAnswers::atModal<TfmDiag>([&](TfmDiag* diag) {
        opened = QTest::qWaitForWindowExposed(diag);
        found = blurredButtons(*diag);
        diag->reject();
    });
    // Opened from the keyboard: the row's chart button takes the focus and Space presses it.
    chartButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chartButton, Qt::Key_Space);
    QVERIFY(opened);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestSharpIcons)
#include "tst_sharpicons.moc"
