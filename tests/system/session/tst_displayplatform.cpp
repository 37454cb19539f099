/*
 * Checks two decisions by table: which platform plugin a session calls for, and whether a platform
 * counts as one that places windows. The variables go into an environment object of their own, so
 * the desktop the test runs on has no influence and nothing needs restoring.
 */
#include "system/session/DisplayPlatform.h"

#include <QTest>

class TestDisplayPlatform : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void placesWindows_data();
    void placesWindows();
};

void TestDisplayPlatform::choose_data()
{
    // The session's variables as "NAME=value" and the plugin chosen (empty: Qt's own choice).
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QByteArray>("expected");
    // xcb is chosen only when there is both a sign of Wayland and an X display. The next row shows
    // that the session type alone is sign enough.
    QTest::newRow("Wayland with XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << QByteArray("xcb");
    QTest::newRow("Wayland by session type, X display")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << QByteArray("xcb");
    QTest::newRow("Wayland only") << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}
                                  << QByteArray();
    // A platform named by the user is left alone, so nothing is chosen; an empty name, in the next
    // row, does not count as one.
    QTest::newRow("user's platform wins")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"} << QByteArray();
    QTest::newRow("empty platform is no choice")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM="} << QByteArray("xcb");
    // An empty variable counts as unset, so no sign of Wayland is left.
    QTest::newRow("empty Wayland display") << QStringList{"WAYLAND_DISPLAY=", "DISPLAY=:0"} << QByteArray();
    QTest::newRow("empty X display") << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY="} << QByteArray();
    QTest::newRow("X11 session") << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << QByteArray();
    QTest::newRow("no session") << QStringList{} << QByteArray();
}

void TestDisplayPlatform::choose()
{
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, expected);
    QProcessEnvironment environment;
    // Splits at the first '=' only. "DISPLAY=" thus becomes a variable that is present but empty,
    // which differs from one that is absent.
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QCOMPARE(DisplayPlatform::choose(environment), expected);
}

void TestDisplayPlatform::placesWindows_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("places");
    QTest::newRow("X11") << "xcb" << true;
    QTest::newRow("Wayland") << "wayland" << false;
    // The variant counts as Wayland too, so comparing with "wayland" alone would not do.
    QTest::newRow("Wayland with EGL") << "wayland-egl" << false;
    QTest::newRow("Windows") << "windows" << true;
}

void TestDisplayPlatform::placesWindows()
{
    QFETCH(QString, platform);
    QFETCH(bool, places);
    QCOMPARE(DisplayPlatform::placesWindows(platform), places);
}

QTEST_GUILESS_MAIN(TestDisplayPlatform)
#include "tst_displayplatform.moc"
