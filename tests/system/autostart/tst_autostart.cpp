/*
 * Checks the autostart entry from both sides. What write() puts into the file is compared as text,
 * read back as a command and, in one test, started by gio; texts written by hand show which
 * entries read() accepts and which it treats as absent. The tests that touch files work in
 * temporary folders, so the user's own autostart folder is left alone. The default file name is
 * checked as a string only, with XDG_CONFIG_HOME changed for that time.
 */
#include "FileBytes.h"
#include "system/autostart/AutoStart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Qt Test takes the rows for a test from the slot of the same name with _data added, so such a
// pair has to be renamed together.
class TestAutoStart : public QObject
{
    Q_OBJECT

private slots:
    void desktopLauncherRunsTheEntry_data();
    void desktopLauncherRunsTheEntry();
    void percentIsDoubled();
    void removesAndReadsAbsent();
    void entriesSwitchedOffOrForeign_data();
    void entriesSwitchedOffOrForeign();
    void startsWithProgram_data();
    void startsWithProgram();
    void reportsWriteFailure();
    void defaultFileNameFollowsXdg();
};

void TestAutoStart::desktopLauncherRunsTheEntry_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("execLine");

    // The %1 stands for the temporary folder, known only when the test runs. This path needs no
    // quotes.
    QTest::newRow("plain") << "bin" << QByteArray("Exec=%1/bin/kovrida /g /m");
    // The space forces quotes, which enclose the path alone: the switches stay outside as
    // arguments of their own.
    QTest::newRow("space and Cyrillic")
        << "Мои программы" << QByteArray("Exec=\"%1/Мои программы/kovrida\" /g /m");
    // An empty expected line skips the comparison of the text; reading back and launching still
    // show that the quoting is right.
    QTest::newRow("shell characters") << "a$b `c` \"d\" 'e' \\f" << QByteArray();
}

// The entry is written, read back as the command text, and run by GLib's desktop launcher,
// which must start exactly the program with the two switches.
void TestAutoStart::desktopLauncherRunsTheEntry()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, execLine);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    QVERIFY2(!gio.isEmpty(), "gio (libglib2.0-bin) is needed to launch the entry");

    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("arguments"));
    const QString program = dir.filePath(folder + QStringLiteral("/kovrida"));
    QVERIFY(QDir().mkpath(dir.filePath(folder)));
    writeAll(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + QFile::encodeName(output) +
                          ".part'\nmv '" + QFile::encodeName(output) + ".part' '" +
                          QFile::encodeName(output) + "'\n");
    // The launcher can start the script only if it is executable.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QString entryFile = dir.filePath(QStringLiteral("autostart/Kovrida.desktop"));
    const AutoStart entry(entryFile);
    // The autostart folder does not exist yet, so this also requires write() to create it.
    QVERIFY(entry.write(program));
    // The added line end shows that nothing follows the last switch.
    if (!execLine.isEmpty())
        QVERIFY(readAll(entryFile).contains(QString::fromUtf8(execLine).arg(dir.path()).toUtf8() + '\n'));
    // The command comes back without quotes or escapes, even where the path holds spaces.
    QCOMPARE(entry.read(), program + QStringLiteral(" /g /m"));

    QProcess launcher;
    launcher.start(gio, {QStringLiteral("launch"), entryFile});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0);
    // The end of gio does not mean that the program it started has finished, so the output is
    // waited for separately.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(output), 10000);
    // A path split at its spaces, or switches joined into one argument, would change these lines.
    QCOMPARE(QString::fromUtf8(readAll(output)), program + QStringLiteral("\n/g\n/m\n"));
}

// A percent sign is doubled in the command line, where a single one starts a field code. (GLib's
// launcher does not find a program whose path holds one, so it is checked here on the text.)
void TestAutoStart::percentIsDoubled()
{
    QTemporaryDir dir;
    const AutoStart entry(dir.filePath(QStringLiteral("Kovrida.desktop")));
    QVERIFY(entry.write(QStringLiteral("/opt/100%/kovrida")));
    // The line ends on both sides pin the whole line, so a doubled percent sign elsewhere or extra
    // text after the switches would not pass.
    QVERIFY(readAll(dir.filePath(QStringLiteral("Kovrida.desktop")))
                .contains("\nExec=/opt/100%%/kovrida /g /m\n"));
    // Reading undoes the doubling: 100%% in the file is 100% in the command.
    QCOMPARE(entry.read(), QStringLiteral("/opt/100%/kovrida /g /m"));
}

void TestAutoStart::removesAndReadsAbsent()
{
    QTemporaryDir dir;
    const AutoStart entry(dir.filePath(QStringLiteral("autostart/Kovrida.desktop")));
    // Neither the file nor its folder exists here; read() has to report no entry.
    QVERIFY(!entry.read());
    QVERIFY(entry.write(QStringLiteral("/opt/kovrida/kovrida")));
    QCOMPARE(entry.read(), QStringLiteral("/opt/kovrida/kovrida /g /m"));
    QVERIFY(entry.remove());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("autostart/Kovrida.desktop"))));
    QVERIFY(!entry.read());
    // Removing an entry that is already gone counts as success, so callers need not check for it
    // first.
    QVERIFY(entry.remove());
}

void TestAutoStart::entriesSwitchedOffOrForeign_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected"); // null: no entry

    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Kovrida\n";
    // Spaces around the equals sign are not part of the value, and the switches are returned as
    // they stand, not completed to /g /m.
    QTest::newRow("hand-written") << head + "Exec = /usr/bin/kovrida /g\n"
                                  << "/usr/bin/kovrida /g";
    // The file holds a backslash and an s, the escape of desktop files for a space.
    QTest::newRow("escaped space") << head + "Exec=\"/opt/a\\sb/kovrida\" /m\n"
                                   << "/opt/a b/kovrida /m";
    // Two levels of escaping are undone in turn. The file has two backslashes before the q and
    // four before the slash. The first level halves them to one and two; the second, that of the
    // quotes, keeps the one before q, which escapes nothing there, and turns the two into one.
    QTest::newRow("backslash kept") << head + "Exec=\"/opt/a\\\\qb\\\\\\\\/kovrida\" /m\n"
                                    << "/opt/a\\qb\\/kovrida /m";
    // An entry marked hidden counts as absent although its command is intact; the next row asks
    // the same for the GNOME switch.
    QTest::newRow("hidden") << head + "Exec=/usr/bin/kovrida /g /m\nHidden=true\n" << QString();
    QTest::newRow("disabled") << head + "Exec=/usr/bin/kovrida /g /m\nX-GNOME-Autostart-enabled=false\n"
                              << QString();
    QTest::newRow("no command") << head << QString();
    // Only a command in the [Desktop Entry] group counts.
    QTest::newRow("command in another group")
        << QByteArray("[Desktop Action x]\nExec=/usr/bin/kovrida\n") << QString();
    // The length is given because the text begins with a zero byte, at which a plain literal would
    // end.
    QTest::newRow("not an entry") << QByteArray("\x00\x01\x02", 3) << QString();
}

void TestAutoStart::entriesSwitchedOffOrForeign()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("Kovrida.desktop")), text);
    const std::optional<QString> command = AutoStart(dir.filePath(QStringLiteral("Kovrida.desktop"))).read();
    QCOMPARE(command.has_value(), !expected.isNull());
    if (command)
        QCOMPARE(*command, expected);
}

void TestAutoStart::startsWithProgram_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("expected");

    QTest::newRow("same") << "/opt/Kovrida/kovrida /g /m"
                          << "/opt/Kovrida/kovrida" << true;
    // Upper and lower case are treated as equal in the comparison.
    QTest::newRow("case differs") << "/OPT/kovrida/KOVRIDA /g /m"
                                  << "/opt/Kovrida/kovrida" << true;
    QTest::newRow("program moved") << "/opt/old/kovrida /g /m"
                                   << "/opt/Kovrida/kovrida" << false;
    // The command has to hold the whole program path; being the beginning of that path is not
    // enough.
    QTest::newRow("shorter") << "/opt/Kovrida"
                             << "/opt/Kovrida/kovrida" << false;
    QTest::newRow("empty") << ""
                           << "/opt/Kovrida/kovrida" << false;
}

void TestAutoStart::startsWithProgram()
{
    QFETCH(QString, command);
    QFETCH(QString, program);
    QFETCH(bool, expected);
    QCOMPARE(AutoStart::startsWithProgram(command, program), expected);
}

void TestAutoStart::reportsWriteFailure()
{
    QTemporaryDir dir;
    // A plain file of this name keeps the folder from being created, and unlike withdrawn
    // permissions it does so for root as well.
    writeAll(dir.filePath(QStringLiteral("autostart")), "a file where the folder belongs");
    const AutoStart entry(dir.filePath(QStringLiteral("autostart/Kovrida.desktop")));
    QVERIFY(!entry.write(QStringLiteral("/opt/kovrida/kovrida")));
    QVERIFY(!entry.read());
}

void TestAutoStart::defaultFileNameFollowsXdg()
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/srv/config");
    QCOMPARE(AutoStart::defaultFileName(), QStringLiteral("/srv/config/autostart/Kovrida.desktop"));
    // Without the variable the name falls back to .config in the home folder.
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(AutoStart::defaultFileName(),
             QDir::homePath() + QStringLiteral("/.config/autostart/Kovrida.desktop"));
    if (!config.isEmpty())
        qputenv("XDG_CONFIG_HOME", config);
}

// The guiless main creates no GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_autostart.moc"
