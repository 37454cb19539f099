/*
 * Looks at the installation as a user's desktop would, through the files on disk and the system's
 * own tools. The first slot installs once into m_prefix and the others build their paths from it,
 * so none of them can do without it. The middle slots only read the installed tree; the last one
 * starts the program and thereby adds files to it. QtTest runs the slots in the order of their
 * declaration. A missing external tool makes its test fail rather than skip.
 */
#include "ChildEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

// Installs the built program with `cmake --install` into a temporary prefix whose path needs
// quoting (a space and Cyrillic letters), checks what lands there, has desktop-file-validate
// read the menu entry and runs the installed program, which keeps its archive beside itself.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programAndIcons();
    void menuEntry();
    void metainfoAndManual();
    void hourlyUpdateUnits();
    void installedProgramRuns();

private:
    // The source of an installed manual page, "man1" or "ru/man1".
    QByteArray manualSource(const QString& section) const;

    // Owns the whole installation: the folder and everything below it are removed when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Lies inside m_dir and is empty until initTestCase() sets it.
    QString m_prefix;
};

void TestInstall::initTestCase()
{
    // When a check in this slot fails, QtTest runs none of the test functions, so they may take a
    // complete installation for granted.
    QVERIFY(m_dir.isValid());
    m_prefix = m_dir.filePath(QStringLiteral("Мои программы"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // Both variables must be set by whoever starts the test: they name the cmake program and the
    // build folder to install from.
    install.start(qEnvironmentVariable("KOVRIDA_CMAKE"),
                  {"--install", qEnvironmentVariable("KOVRIDA_BUILD_DIR"), "--prefix", m_prefix});
    QVERIFY(install.waitForFinished(120000));
    // An exit code means something only after a normal exit, so a crash is ruled out first. The
    // merged channels put cmake's error output into the failure message.
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
}

void TestInstall::programAndIcons()
{
    const QFileInfo program(m_prefix + QStringLiteral("/bin/kovrida"));
    QVERIFY(program.isFile());
    QVERIFY(program.isExecutable());
    // arg() replaces both places of %1, so 16 leads to the folder "16x16".
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file =
            m_prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/kovrida.png").arg(size);
        const QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        QCOMPARE(image.size(), QSize(size, size));
        // Drawn, not blank: the corners are transparent and the middle is not.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0);
    }
    QFile svg(m_prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/kovrida.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg"));
}

void TestInstall::menuEntry()
{
    const QString entry = m_prefix + QStringLiteral("/share/applications/kovrida.desktop");
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const QString program = m_prefix + QStringLiteral("/bin/kovrida");
    // Whole lines are compared. The path contains a space, so Exec needs the quotes, while TryExec
    // holds a bare path and takes none.
    QVERIFY(lines.contains(QStringLiteral("Exec=\"%1\"").arg(program)));
    QVERIFY(lines.contains(QStringLiteral("TryExec=%1").arg(program)));
    QVERIFY(lines.contains(QStringLiteral("Icon=kovrida")));
    // Its actions start the program with the switch that asks a running copy for the same.
    QVERIFY(lines.contains(QStringLiteral("Actions=refresh;runner;")));
    for (const auto& [action, name, argument] :
         {std::tuple{"refresh", "Получить курсы", "/g"}, std::tuple{"runner", "Бегущая строка", "/r"}}) {
        const qsizetype group =
            lines.indexOf(QStringLiteral("[Desktop Action %1]").arg(QLatin1String(action)));
        // indexOf() gives -1 for a missing group, and 0 would put the action ahead of the main
        // group, which has to be the first in a desktop file.
        QVERIFY2(group > 0, action);
        // Just the two lines right below the group's heading are taken: Name and Exec may come in
        // either order, but nothing may stand between or before them.
        const QStringList keys = lines.mid(group + 1, 2);
        QVERIFY(keys.contains(QStringLiteral("Name=") + QString::fromUtf8(name)));
        QVERIFY(keys.contains(QStringLiteral("Exec=\"%1\" %2").arg(program, QLatin1String(argument))));
    }

    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate (desktop-file-utils) is needed");
    const QByteArray output = validate.readAll();
    // The validator can print warnings and still exit with 0, so its output has to be empty too.
    QVERIFY2(validate.exitCode() == 0 && output.trimmed().isEmpty(), output.constData());
}

void TestInstall::metainfoAndManual()
{
    const QString metainfo = m_prefix + QStringLiteral("/share/metainfo/org.example.kovrida.metainfo.xml");
    QVERIFY(QFileInfo::exists(metainfo));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("appstreamcli"), {"validate", "--no-net", "--pedantic", metainfo});
    QVERIFY2(validate.waitForFinished(60000), "appstreamcli (appstream) is needed");
    const QByteArray output = validate.readAll();
    // Errors, warnings and infos are each searched for by their prefix, since the exit code alone
    // doesn't rule out the milder ones. Remarks marked "P:", which --pedantic adds, are let
    // through.
    QVERIFY2(validate.exitCode() == 0 && !output.contains("W:") && !output.contains("E:") &&
                 !output.contains("I:"),
             output.constData());

    // An unreadable page comes back empty and so fails at the first section looked for. The source
    // is searched in its roff form, where a hyphen is written as "\-".
    const QByteArray page = manualSource(QStringLiteral("man1"));
    for (const char* section : {".SH OPTIONS", ".SH KEYS", ".SH FILES", ".SH ENVIRONMENT", ".SH EXIT STATUS",
                                "KOVRIDA_RATES_URL", "http_proxy", "kovrida\\-update.timer"})
        QVERIFY2(page.contains(section), section);

    // The Russian page is the one `man -L ru kovrida` shows, and it says what the English one says:
    // the same sections and entries, every option, key and file.
    QProcess man;
    // MANPATH points man at the installed pages instead of the system's, the UTF-8 locale keeps
    // the Cyrillic output intact, and the fixed width makes the layout independent of the
    // terminal.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANPATH"), m_prefix + QStringLiteral("/share/man"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"), {"-L", "ru", "kovrida"});
    QVERIFY2(man.waitForFinished(30000), "man (man-db) is needed");
    const QString shown = QString::fromUtf8(man.readAllStandardOutput());
    // Complaints of man about the page's markup go to the error output, so that must be empty even
    // when the exit code is 0.
    QVERIFY2(man.exitCode() == 0 && man.readAllStandardError().isEmpty(), qPrintable(shown));
    // The line breaks on both sides demand a heading that fills a line of its own from the left
    // margin; the same words within running text don't count.
    for (const char* heading : {"ИМЯ", "ПАРАМЕТРЫ", "КЛАВИШИ", "ОБНОВЛЕНИЕ КАЖДЫЙ ЧАС БЕЗ ОКНА",
                                "ПАРАМЕТРЫ ДЛЯ СЦЕНАРИЕВ", "ФАЙЛЫ", "КОД ЗАВЕРШЕНИЯ"})
        QVERIFY2(shown.contains(u'\n' + QString::fromUtf8(heading) + u'\n'), heading);
    const QByteArray russian = manualSource(QStringLiteral("ru/man1"));
    // Equal numbers of sections (.SH) and of tagged paragraphs (.TP) show that neither page has an
    // entry more than the other, without comparing the translated words.
    QCOMPARE(russian.count(".SH "), page.count(".SH "));
    QCOMPARE(russian.count(".TP\n"), page.count(".TP\n"));
    for (const char* entry :
         {"/g", "/m", "/r", "/h", "\\-\\-rate", "\\-\\-history", "\\-\\-offline", "F5", "Ctrl+Q", "Alt+",
          "systemctl \\-\\-user enable \\-\\-now kovrida\\-update.timer", "Kovrida.reg",
          "KOVRIDA_RATES_URL"}) {
        QVERIFY2(page.contains(entry), entry);
        QVERIFY2(russian.contains(entry), entry);
    }
}

// Unpacks to standard output, so the installed file stays as it is. "ru/man1" leads to
// share/man/ru/man1/kovrida.1.gz. The result is empty when gzip can't be started, takes over 30
// seconds or fails.
QByteArray TestInstall::manualSource(const QString& section) const
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"),
               {"-dc", m_prefix + QStringLiteral("/share/man/%1/kovrida.1.gz").arg(section)});
    if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
        return {};
    return gzip.readAllStandardOutput();
}

// The user service runs the installed program silently, its timer every hour of the bank's working
// day in Moscow; systemd's own checker reads both (and the manual page they name) without a word.
void TestInstall::hourlyUpdateUnits()
{
    const QString units = m_prefix + QStringLiteral("/lib/systemd/user/");
    QFile service(units + QStringLiteral("kovrida-update.service"));
    QVERIFY(service.open(QIODevice::ReadOnly));
    const QStringList serviceLines = QString::fromUtf8(service.readAll()).split(u'\n');
    QVERIFY(serviceLines.contains(
        QStringLiteral("ExecStart=\"%1\" /h /g").arg(m_prefix + QStringLiteral("/bin/kovrida"))));
    QFile timer(units + QStringLiteral("kovrida-update.timer"));
    QVERIFY(timer.open(QIODevice::ReadOnly));
    const QStringList timerLines = QString::fromUtf8(timer.readAll()).split(u'\n');
    QVERIFY(timerLines.contains(QStringLiteral("Persistent=true")));
    QVERIFY(timerLines.contains(QStringLiteral("OnStartupSec=2min")));

    // An empty runtime folder of its own keeps the user-mode check from depending on the login
    // session of the machine.
    QTemporaryDir runtime;
    QProcess verify;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Lets the checker find the installed manual page that the units refer to.
    env.insert(QStringLiteral("MANPATH"), m_prefix + QStringLiteral("/share/man"));
    verify.setProcessEnvironment(env);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"),
                 {"--user", "verify", timer.fileName(), service.fileName()});
    QVERIFY2(verify.waitForFinished(60000), "systemd-analyze (systemd) is needed");
    const QByteArray said = verify.readAll();
    QVERIFY2(verify.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());

    // From Friday 06:30 in Moscow: 08:00 to 20:00 that day, then Monday 08:00 (05:00 UTC).
    const QString onCalendar =
        timerLines.filter(QRegularExpression(QStringLiteral("^OnCalendar="))).value(0).mid(11);
    QProcess calendar;
    // onCalendar is the timer's first such line without the 11 characters of "OnCalendar=". The
    // base time 03:30 UTC is 06:30 in Moscow (UTC+3), and 14 runs are just enough to cover 13 on
    // Friday and the first after the weekend.
    calendar.start(QStringLiteral("systemd-analyze"),
                   {"calendar", "--iterations=14", "--base-time=2024-03-15 03:30 UTC", onCalendar});
    QVERIFY(calendar.waitForFinished(30000));
    QStringList elapses;
    // Matches a first run such as "Next elapse: Fri 2024-03-15 05:00:00 UTC" and later ones that
    // begin with "Iter. #2:". The weekday and the zone stay outside the capture, which leaves
    // "2024-03-15 05:00:00".
    static const QRegularExpression when(QStringLiteral("(?:Next elapse|Iter\\. #\\d+): \\w+ (.+) UTC"));
    for (const QString& line : QString::fromUtf8(calendar.readAllStandardOutput()).split(u'\n')) {
        if (const QRegularExpressionMatch match = when.match(line); match.hasMatch())
            elapses.append(match.captured(1));
    }
    QStringList expected;
    // Hours 5 to 17 UTC are 8 to 20 in Moscow; the padding turns 5 into "05" to match the printed
    // form.
    for (int hour = 5; hour <= 17; ++hour)
        expected.append(QStringLiteral("2024-03-15 %1:00:00").arg(hour, 2, 10, QChar(u'0')));
    // Saturday the 16th and Sunday the 17th must bring no run.
    expected.append(QStringLiteral("2024-03-18 05:00:00"));
    QCOMPARE(elapses, expected);
}

void TestInstall::installedProgramRuns()
{
    QTemporaryDir sandbox;
    // The program gets an environment built around a temporary folder, and its settings file is
    // looked for there below.
    const ChildEnvironment user(sandbox.path());
    QVERIFY(user.create());
    QProcess run;
    run.setProcessEnvironment(user.environment());
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(m_prefix + QStringLiteral("/bin/kovrida"), {"/h"});
    QVERIFY(run.waitForFinished(60000));
    QVERIFY2(run.exitCode() == 0, run.readAll().constData());
    // The archive belongs beside the program, so this file lands in the installed bin folder and
    // not in the sandbox.
    QVERIFY(QFileInfo::exists(m_prefix + QStringLiteral("/bin/Valuta.DBF")));
    QVERIFY(QFileInfo::exists(sandbox.filePath(QStringLiteral("config/Kervalon/Kovrida.reg"))));
}

// This main creates only a QCoreApplication, so the test itself needs no display; QImage reads the
// icons without one.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
