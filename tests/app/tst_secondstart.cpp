#include "ChildEnvironment.h"
#include "PrivateSessionBus.h"
#include "PrivateXServer.h"
#include "RatesService.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString MainCaption = QStringLiteral("Kovrida v 1.64");

// How the user left the running copy before starting the program again.
enum class LeftAs
{
    InTray,         // Esc with a notification area: hidden, only the icon
    Minimised,      // Esc without a notification area: minimised by the window manager
    OnOtherDesktop, // the user went to another virtual desktop
};

} // namespace

Q_DECLARE_METATYPE(LeftAs)

// A second start of the built program on a real X server (Xvfb with the openbox window manager,
// trayer as the notification area where a row wants one) and a session bus of the test's own:
// it brings the running copy's window back wherever the user left it and ends with status 1. A
// silent start and a start into the notification area leave the running copy alone.
class TestSecondStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void secondStartShowsWindow_data();
    void secondStartShowsWindow();
    void quietStartsLeaveWindow_data();
    void quietStartsLeaveWindow();
    void menuActionsReachRunningCopy();

private:
    QString x(const QString& program, const QStringList& arguments) const;
    void startServer(std::unique_ptr<QProcess>& process, const QString& program,
                     const QStringList& arguments);
    void startTray();
    QProcessEnvironment programEnvironment() const;
    QString m_ratesUrl; // the rates service the copies ask
    // The program copied into the sandbox, so that the archive beside it is this test's own and
    // no other test's copy of the program holds it.
    QString m_program;
    QString visibleMainWindow() const;
    int startAgain(const QStringList& arguments);
    void startFirst(QProcess& first);
    void leave(LeftAs how, const QString& window);
    QString describe(const QString& window) const;

    PrivateSessionBus m_bus;
    std::unique_ptr<PrivateXServer> m_xServer;
    QString m_display;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_trayHost;
    std::unique_ptr<QTemporaryDir> m_sandbox;
    std::unique_ptr<QProcess> m_first;
};

QString TestSecondStart::x(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void TestSecondStart::startServer(std::unique_ptr<QProcess>& process, const QString& program,
                                  const QStringList& arguments)
{
    process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_sandbox ? m_sandbox->path() : QDir::tempPath());
    process->setProcessEnvironment(env);
    process->start(program, arguments);
    QVERIFY2(process->waitForStarted(10000), qPrintable(program + QStringLiteral(" is needed")));
}

void TestSecondStart::initTestCase()
{
    QVERIFY(m_bus.isRunning());
    m_xServer = std::make_unique<PrivateXServer>(PrivateXServer::Display::ForChildren);
    QVERIFY2(m_xServer->isRunning(), qPrintable(m_xServer->errorString()));
    m_display = m_xServer->display();

    startServer(m_windowManager, QStringLiteral("openbox"), {"--sm-disable"});
    QTRY_VERIFY2_WITH_TIMEOUT(x(QStringLiteral("xdotool"), {"get_num_desktops"}).toInt() > 1,
                              "openbox did not take the screen", 30000);
}

void TestSecondStart::cleanupTestCase()
{
    if (m_windowManager) {
        m_windowManager->terminate();
        if (!m_windowManager->waitForFinished(5000))
            m_windowManager->kill();
    }
    m_xServer.reset();
}

void TestSecondStart::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(ChildEnvironment(m_sandbox->path()).create());
    QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("bin")));
    m_program = m_sandbox->filePath(QStringLiteral("bin/kovrida"));
    QVERIFY(QFile::copy(TestPaths::program(), m_program));
    x(QStringLiteral("xdotool"), {"set_desktop", "0"});
    m_ratesUrl = QStringLiteral("http://127.0.0.1:9");
}

void TestSecondStart::cleanup()
{
    for (QProcess* process : {m_first.get(), m_trayHost.get()}) {
        if (process) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished();
        }
    }
    m_first.reset();
    m_trayHost.reset();
    m_sandbox.reset();
}

void TestSecondStart::startTray()
{
    startServer(m_trayHost, QStringLiteral("trayer"),
                {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    QTRY_VERIFY_WITH_TIMEOUT(!x(QStringLiteral("xdotool"), {"search", "--class", "^trayer$"}).isEmpty(),
                             45000);
}

QProcessEnvironment TestSecondStart::programEnvironment() const
{
    QProcessEnvironment env = ChildEnvironment(m_sandbox->path()).environment(m_ratesUrl);
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    return env;
}

// The main window by its caption; the tray icon's small window, which may carry the same text,
// is not it.
QString TestSecondStart::visibleMainWindow() const
{
    const QStringList ids = x(QStringLiteral("xdotool"),
                              {"search", "--onlyvisible", "--name", QStringLiteral("^%1$").arg(MainCaption)})
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        const QString geometry = x(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id});
        static const QRegularExpression width(QStringLiteral("WIDTH=(\\d+)"));
        if (width.match(geometry).captured(1).toInt() >= 300)
            return id;
    }
    return {};
}

void TestSecondStart::startFirst(QProcess& first)
{
    first.setProcessEnvironment(programEnvironment());
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.setStandardOutputFile(m_sandbox->filePath(QStringLiteral("first.log")));
    first.start(m_program, QStringList{});
    QVERIFY(first.waitForStarted(10000));
    QTRY_VERIFY2_WITH_TIMEOUT(
        !visibleMainWindow().isEmpty(),
        qPrintable(describe(x(QStringLiteral("xdotool"), {"search", "--name", "^Kovrida"}))), 30000);
}

int TestSecondStart::startAgain(const QStringList& arguments)
{
    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(m_program, arguments);
    if (!second.waitForFinished(30000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

void TestSecondStart::leave(LeftAs how, const QString& window)
{
    switch (how) {
    case LeftAs::InTray:
    case LeftAs::Minimised:
        // As a user does: the window in front first, then the key.
        x(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
        QTRY_COMPARE_WITH_TIMEOUT(x(QStringLiteral("xdotool"), {"getactivewindow"}), window, 10000);
        x(QStringLiteral("xdotool"), {"key", "Escape"});
        break;
    case LeftAs::OnOtherDesktop:
        x(QStringLiteral("xdotool"), {"set_desktop", "2"});
        break;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(visibleMainWindow().isEmpty(), qPrintable(describe(window)), 10000);
}

QString TestSecondStart::describe(const QString& window) const
{
    return x(QStringLiteral("xprop"), {"-id", window, "WM_STATE", "_NET_WM_STATE", "_NET_WM_DESKTOP"}) +
           QStringLiteral(" desktop ") + x(QStringLiteral("xdotool"), {"get_desktop"}) +
           QStringLiteral(" active ") + x(QStringLiteral("xdotool"), {"getactivewindow"}) + u' ' +
           x(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}) +
           x(QStringLiteral("xdotool"), {"search", "--name", "Kovrida"}) + QStringLiteral(" log: ") +
           QString::fromLocal8Bit([this] {
               QFile log(m_sandbox->filePath(QStringLiteral("first.log")));
               return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
           }());
}

void TestSecondStart::secondStartShowsWindow_data()
{
    QTest::addColumn<LeftAs>("leftAs");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("hidden in the tray") << LeftAs::InTray << QStringList{};
    QTest::newRow("minimised without a tray") << LeftAs::Minimised << QStringList{};
    QTest::newRow("on another desktop") << LeftAs::OnOtherDesktop << QStringList{};
    QTest::newRow("hidden in the tray, the menu's get rates") << LeftAs::InTray << QStringList{"/g"};
}

void TestSecondStart::secondStartShowsWindow()
{
    QFETCH(LeftAs, leftAs);
    QFETCH(QStringList, arguments);
    if (leftAs == LeftAs::InTray)
        startTray();
    m_first = std::make_unique<QProcess>();
    startFirst(*m_first);
    const QString window = visibleMainWindow();
    leave(leftAs, window);

    const QString desktop = x(QStringLiteral("xdotool"), {"get_desktop"});
    QCOMPARE(startAgain(arguments), 1);
    QTRY_COMPARE_WITH_TIMEOUT(visibleMainWindow(), window, 20000);
    // On the desktop the user looks at, which stays the same, in front and with the keyboard.
    QCOMPARE(x(QStringLiteral("xdotool"), {"get_desktop"}), desktop);
    QCOMPARE(x(QStringLiteral("xdotool"), {"get_desktop_for_window", window}), desktop);
    QTRY_COMPARE_WITH_TIMEOUT(x(QStringLiteral("xdotool"), {"getactivewindow"}), window, 10000);
    QCOMPARE(m_first->state(), QProcess::Running);
}

void TestSecondStart::quietStartsLeaveWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("silent run") << QStringList{"/h"};
    QTest::newRow("silent run fetching") << QStringList{"/h", "/g"};
    QTest::newRow("into the notification area") << QStringList{"/m"};
    QTest::newRow("the autostart entry's, at logon") << QStringList{"/g", "/m"};
}

void TestSecondStart::quietStartsLeaveWindow()
{
    QFETCH(QStringList, arguments);
    startTray();
    m_first = std::make_unique<QProcess>();
    startFirst(*m_first);
    leave(LeftAs::InTray, visibleMainWindow());
    QCOMPARE(startAgain(arguments), 1);
    // Long enough for a window that was asked for to have come.
    QTest::qWait(2000);
    QVERIFY(visibleMainWindow().isEmpty());
    QCOMPARE(m_first->state(), QProcess::Running);
}

// The menu entry's actions while the program sits in the tray with its ticker off: "Получить
// курсы" brings the window with today's rates fetched, "Бегущая строка" switches the ticker on.
void TestSecondStart::menuActionsReachRunningCopy()
{
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    RatesService service(QJsonObject{{today, QJsonObject{{"R01235", QJsonArray{"1", "91,3457"}}}}});
    QVERIFY(service.isRunning());
    m_ratesUrl = service.url();
    const QString settings = m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg"));
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\r\n\"ViewRunner\"=dword:"
               "00000000\r\n");
    file.close();
    startTray();
    m_first = std::make_unique<QProcess>();
    startFirst(*m_first);
    const QString window = visibleMainWindow();
    leave(LeftAs::InTray, window);
    QVERIFY(service.requests().isEmpty());

    QCOMPARE(startAgain({"/g"}), 1);
    QTRY_COMPARE_WITH_TIMEOUT(visibleMainWindow(), window, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!service.requests().isEmpty(), 10000);

    const QString ticker = QStringLiteral("^Бегущая строка$");
    QVERIFY(x(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", ticker}).isEmpty());
    QCOMPARE(startAgain({"/r"}), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        !x(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", ticker}).isEmpty(), 10000);
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TestSecondStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secondstart.moc"
