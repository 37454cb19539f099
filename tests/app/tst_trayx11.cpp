#include "ChildEnvironment.h"
#include "PrivateXServer.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString MainCaption = QStringLiteral("Kovrida v 1.64");

// Where the program's icon sits in the tray host's panel, in root coordinates.
struct DockedIcon
{
    bool found = false;
    QPoint centre;
};

} // namespace

// The notification area on a real X server: Xvfb with trayer as the tray host, the built program
// started with "/m". The icon docks into the tray, a click on it brings the window up and takes
// the icon away, Esc in the window sends it back.
class TestTrayX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startInTrayAndBack();

private:
    QString x(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const;
    DockedIcon dockedIcon() const;
    QString visibleMainWindow() const;

    QTemporaryDir m_sandbox;
    std::unique_ptr<PrivateXServer> m_xServer;
    QString m_display;
    std::unique_ptr<QProcess> m_trayHost;
};

QString TestTrayX11::x(const QString& program, const QStringList& arguments, int* exitCode) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(10000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void TestTrayX11::initTestCase()
{
    m_xServer = std::make_unique<PrivateXServer>(PrivateXServer::Display::ForChildren);
    QVERIFY2(m_xServer->isRunning(), qPrintable(m_xServer->errorString()));
    m_display = m_xServer->display();

    m_trayHost = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_trayHost->setProcessEnvironment(env);
    m_trayHost->start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                                 "request", "--height", "24", "--SetDockType", "true"});
    QVERIFY2(m_trayHost->waitForStarted(10000), "trayer (package trayer) is needed");
    // A loaded machine (a parallel test run) can take long to map the panel.
    QTRY_VERIFY2_WITH_TIMEOUT(
        x(QStringLiteral("xwininfo"), {"-root", "-tree"}).contains("(\"panel\" \"trayer\")"),
        qPrintable(QStringLiteral("trayer's panel did not appear; trayer said: ") +
                   QString::fromLocal8Bit(m_trayHost->readAllStandardError())),
        45000);
}

void TestTrayX11::cleanupTestCase()
{
    if (m_trayHost) {
        m_trayHost->terminate();
        if (!m_trayHost->waitForFinished(5000))
            m_trayHost->kill();
    }
    m_xServer.reset();
}

DockedIcon TestTrayX11::dockedIcon() const
{
    // The tray host's panel and the windows below it, one a line, indented by depth; a line
    // ends with the window's size and its position on the root window.
    const QStringList lines = x(QStringLiteral("xwininfo"), {"-root", "-tree"}).split(u'\n');
    static const QRegularExpression geometry(
        QStringLiteral("(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)$"));
    qsizetype panelIndent = -1;
    for (const QString& line : lines) {
        const qsizetype indent = line.size() - line.trimmed().size();
        if (line.contains(QLatin1String("(\"panel\" \"trayer\")"))) {
            panelIndent = indent;
            continue;
        }
        if (panelIndent < 0 || line.trimmed().isEmpty())
            continue;
        if (indent <= panelIndent)
            break;
        const QRegularExpressionMatch match = geometry.match(line.trimmed());
        if (line.contains(QLatin1String("(\"kovrida\" \"Kovrida\")")) && match.hasMatch()) {
            return {true, QPoint(match.captured(3).toInt() + match.captured(1).toInt() / 2,
                                 match.captured(4).toInt() + match.captured(2).toInt() / 2)};
        }
    }
    return {};
}

QString TestTrayX11::visibleMainWindow() const
{
    int exitCode = 0;
    const QString ids =
        x(QStringLiteral("xdotool"),
          {"search", "--onlyvisible", "--name", QStringLiteral("^%1$").arg(MainCaption)}, &exitCode);
    return ids.split(u'\n', Qt::SkipEmptyParts).value(0);
}

void TestTrayX11::startInTrayAndBack()
{
    const ChildEnvironment user(m_sandbox.path());
    QVERIFY(user.create());
    QProcessEnvironment env = user.environment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No desktop bus: the icon goes through the X tray protocol to the tray host.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // A copy in the sandbox: the archive beside it is this test's own.
    const QString copy = m_sandbox.filePath(QStringLiteral("bin/kovrida"));
    QVERIFY(QDir(m_sandbox.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QFile::copy(TestPaths::program(), copy));
    program.start(copy, {"/m"});
    QVERIFY(program.waitForStarted(10000));

    // Started into the tray: the icon is docked, no main window on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(dockedIcon().found, 20000);
    QVERIFY(visibleMainWindow().isEmpty());
    QVERIFY(program.state() == QProcess::Running);

    const DockedIcon icon = dockedIcon();
    x(QStringLiteral("xdotool"),
      {"mousemove", QString::number(icon.centre.x()), QString::number(icon.centre.y()), "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(!visibleMainWindow().isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!dockedIcon().found, 10000);
    const QString window = visibleMainWindow();
    // The window carries the program's own icon.
    QVERIFY(x(QStringLiteral("xprop"), {"-id", window, "_NET_WM_ICON"}).contains(QLatin1String("(32 x 32)")));

    x(QStringLiteral("xdotool"), {"key", "--window", window, "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(visibleMainWindow().isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(dockedIcon().found, 10000);
    QVERIFY(program.state() == QProcess::Running);

    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
}

QTEST_GUILESS_MAIN(TestTrayX11)
#include "tst_trayx11.moc"
