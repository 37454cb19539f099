#include "ChildEnvironment.h"
#include "FileBytes.h"
#include "Level7Table.h"
#include "ModalAnswers.h"
#include "SmallDisk.h"
#include "TestPaths.h"
#include "UserSandbox.h"
#include "app/KovridaApplication.h"
#include "app/MainForm.h"
#include "system/clock/Clock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <unistd.h>

// A level-7 archive that cannot be converted at start (the temporary folder's disk is full):
// the main window opens, the user is told in the error box, and the archive stays as it was.
class TestConversionError : public QObject
{
    Q_OBJECT

private slots:
    void failedConversionIsShownAndTheArchiveKept();
    void silentRunEndsWithStatus4();
};

namespace {

// An archive of level 7 with 200 days of the dollar.
QByteArray level7Archive()
{
    QList<QByteArray> records;
    for (int day = 0; day < 200; ++day)
        records.append(' ' + QByteArray("840.000000000").rightJustified(18) +
                       QDate(2006, 1, 1).addDays(day).toString("yyyyMMdd").toLatin1() +
                       QByteArray("26.500000000").rightJustified(18));
    return Level7Table::bytes({{"VALUTAID", 'N', 18, 9}, {"CURSDATE", 'D', 8, 0}, {"CURS", 'N', 18, 9}},
                              records);
}

} // namespace

void TestConversionError::failedConversionIsShownAndTheArchiveKept()
{
    UserSandbox sandbox;
    SmallDisk disk;
    SMALL_DISK_OR_SKIP(disk);
    Clock::setToday(QDate(2007, 3, 7));
    qputenv("TMPDIR", QFile::encodeName(disk.path()));
    QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("kovrida-%1").arg(getuid()))));
    const QByteArray level7 = level7Archive();
    writeAll(sandbox.filePath(QStringLiteral("Valuta.DBF")), level7);
    QVERIFY(disk.fill());

    QString shown;
    ModalAnswers::answerMessageBox(QMessageBox::Ok, &shown);
    TfmMain window({}, sandbox.path());
    QVERIFY2(shown.contains(QStringLiteral("Valuta.DBF")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("оставлен как был")));
    QVERIFY(readAll(sandbox.filePath(QStringLiteral("Valuta.DBF"))) == level7);
}

// From cron the same failure is a failed run: one line on standard error and status 4, as the
// README lists it, while the archive stays as it was.
void TestConversionError::silentRunEndsWithStatus4()
{
    UserSandbox sandbox;
    SmallDisk disk;
    SMALL_DISK_OR_SKIP(disk);
    const QString program = sandbox.filePath(QStringLiteral("kovrida"));
    QVERIFY(QFile::copy(TestPaths::program(), program));
    const QByteArray level7 = level7Archive();
    const QString archive = sandbox.filePath(QStringLiteral("Valuta.DBF"));
    writeAll(archive, level7);
    QVERIFY(disk.fill());

    QProcess run;
    const ChildEnvironment user(sandbox.path());
    QVERIFY(user.create());
    QProcessEnvironment env = user.environment();
    env.insert(QStringLiteral("TMPDIR"), disk.path());
    run.setProcessEnvironment(env);
    run.start(program, {"/h"});
    QVERIFY(run.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    QCOMPARE(run.exitCode(), 4);
    QVERIFY2(errors.count(QStringLiteral("dBase IV")) == 1 &&
                 errors.contains(QStringLiteral("оставлен как был")),
             qPrintable(errors));
    QVERIFY(readAll(archive) == level7);
}

int main(int argc, char** argv)
{
    KovridaApplication application(argc, argv);
    TestConversionError test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_conversionerror.moc"
