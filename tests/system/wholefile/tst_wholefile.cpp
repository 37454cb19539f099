/*
 * Checks that WholeFile replaces a file all at once or not at all. The order is open, then write
 * or copyFrom, then commit, and the old content stays readable until the commit. After success and
 * failure alike the tests list the folder, so a work file left behind would show up.
 */
#include "FileBytes.h"
#include "SmallDisk.h"
#include "system/wholefile/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Hidden files are listed as well, since a leftover work file may have a name with a dot in front.
// Sorting makes the list comparable with a fixed one.
QStringList filesIn(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

} // namespace

class TestWholeFile : public QObject
{
    Q_OBJECT

private slots:
    void replacesWholeAndKeepsTheMode();
    void copiesAFile();
    void failureLeavesTheOldFile_data();
    void failureLeavesTheOldFile();
    void fullDiskMidWayLeavesTheOldFile();
};

void TestWholeFile::replacesWholeAndKeepsTheMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rates.csv"));
    writeAll(path, "old");
    // A mode narrower than a new file usually gets, so that keeping it can be told from creating
    // the file afresh.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    WholeFile file(path);
    QVERIFY(file.open());
    QCOMPARE(file.write("new "), 4);
    QCOMPARE(file.write("rates"), 5);
    QCOMPARE(readAll(path), QByteArray("old")); // nothing replaced before the commit
    QVERIFY2(file.commit(), qPrintable(file.errorString()));
    QCOMPARE(readAll(path), QByteArray("new rates"));
    // QFile::permissions also reports what the current user may do. These bits are masked out, or
    // the comparison with the owner's bits alone would fail.
    const QFileDevice::Permissions userBits =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QCOMPARE(QFile::permissions(path) & ~userBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("rates.csv")});
}

void TestWholeFile::copiesAFile()
{
    QTemporaryDir dir;
    QByteArray big;
    // 26 does not divide the usual block sizes (16384 leaves 4), so a lost or swapped block would
    // shift the letters and show.
    for (int i = 0; i < 300000; ++i)
        big += char('a' + i % 26);
    writeAll(dir.filePath(QStringLiteral("source")), big);
    WholeFile file(dir.filePath(QStringLiteral("target")));
    QVERIFY(file.open());
    QVERIFY(file.copyFrom(dir.filePath(QStringLiteral("source"))));
    QVERIFY(file.commit());
    QVERIFY(readAll(dir.filePath(QStringLiteral("target"))) == big);
}

void TestWholeFile::failureLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason"); // in the user's words, not the system's English
    QTest::newRow("folder in the file's place") << "folder"
                                                << "это папка, а не файл";
    QTest::newRow("no such folder") << "missing folder"
                                    << "нет такого файла или папки";
    QTest::newRow("copy of a missing file") << "missing source"
                                            << "нет такого файла или папки";
    QTest::newRow("a read-only device") << "read mode"
                                        << "файл нельзя открыть так";
}

void TestWholeFile::failureLeavesTheOldFile()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Kovrida.reg"));
    // Written for every row, even where the path then points elsewhere: the last checks look at
    // this file.
    writeAll(path, "old settings");
    if (fault == QLatin1String("folder"))
        path = dir.path();
    else if (fault == QLatin1String("missing folder"))
        path = dir.filePath(QStringLiteral("missing/Kovrida.reg"));

    WholeFile file(path);
    // Only writing is supported, so a request to read as well must already be refused here.
    bool ok = file.open(fault == QLatin1String("read mode") ? QIODevice::ReadWrite : QIODevice::WriteOnly);
    if (ok && fault == QLatin1String("missing source"))
        ok = file.copyFrom(dir.filePath(QStringLiteral("missing")));
    // The rows fail at different steps. Later steps are tried only while all is well, so
    // errorString() still tells of the first failure.
    if (ok) {
        file.write("new settings");
        ok = file.commit();
    }
    QVERIFY(!ok);
    QFETCH(QString, reason);
    QCOMPARE(file.errorString(), reason);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("Kovrida.reg"))), QByteArray("old settings"));
    // The WholeFile object is still alive here, so a work file must be gone before its destructor
    // runs.
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("Kovrida.reg")});
}

void TestWholeFile::fullDiskMidWayLeavesTheOldFile()
{
    SmallDisk disk;
    SMALL_DISK_OR_SKIP(disk);
    const QString path = disk.filePath(QStringLiteral("chart.bmp"));
    writeAll(path, QByteArray(5000, 'o'));
    QVERIFY(disk.fill(64 * 1024)); // room for part of the new file only
    WholeFile file(path);
    QVERIFY(file.open());
    const QByteArray block(16 * 1024, 'n');
    // Counts the writes that return a negative number. The 16 blocks make 256 KiB against 64 KiB
    // of room, so the disk runs full on the way.
    int refused = 0;
    for (int i = 0; i < 16; ++i)
        refused += file.write(block) < 0;
    QVERIFY(refused > 0); // later writes are refused once one failed
    QVERIFY(file.failed());
    // The commit must refuse as well, or the blocks that did fit would replace the old file.
    QVERIFY(!file.commit());
    QCOMPARE(file.errorString(), QStringLiteral("на диске нет места"));
    QCOMPARE(readAll(path), QByteArray(5000, 'o'));
    // The filler that takes up the disk is listed too; sorting puts both names in the order
    // filesIn gives.
    QStringList expected{QStringLiteral("chart.bmp"), SmallDisk::FillerName};
    expected.sort();
    QCOMPARE(filesIn(disk.path()), expected);
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
