/*
 * Checks on real folders that ensure() creates or tightens a private folder and refuses anything
 * that is not a folder itself, and that GetTempDir() puts its folder below TMPDIR.
 */
#include "system/userdirs/PrivateFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPrivateFolder : public QObject
{
    Q_OBJECT

private slots:
    void createsWithOwnerOnlyMode();
    void tightensModeOfOwnFolder();
    void refusesLinkAndFile();
    void tempDirFollowsTmpdir();
};

void TestPrivateFolder::createsWithOwnerOnlyMode()
{
    QTemporaryDir base;
    const QString path = base.filePath(QStringLiteral("p"));
    QVERIFY(PrivateFolder::ensure(path));
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

void TestPrivateFolder::tightensModeOfOwnFolder()
{
    QTemporaryDir base;
    const QString path = base.filePath(QStringLiteral("p"));
    QVERIFY(QDir().mkdir(path));
    // Qt's flags take one hex digit each for owner, user, group and other, so 0x7777 opens the
    // folder to everyone.
    QFile::setPermissions(path, QFile::Permissions(0x7777));
    QVERIFY(PrivateFolder::ensure(path));
    QVERIFY(!(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)));
}

void TestPrivateFolder::refusesLinkAndFile()
{
    QTemporaryDir base;
    QVERIFY(QDir().mkdir(base.filePath(QStringLiteral("target"))));
    // The target is a proper folder, so the link is the only reason for the refusal.
    QVERIFY(QFile::link(base.filePath(QStringLiteral("target")), base.filePath(QStringLiteral("link"))));
    QVERIFY(!PrivateFolder::ensure(base.filePath(QStringLiteral("link"))));
    QFile file(base.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!PrivateFolder::ensure(file.fileName()));
}

void TestPrivateFolder::tempDirFollowsTmpdir()
{
    QTemporaryDir base;
    qputenv("TMPDIR", QFile::encodeName(base.path()));
    const QString dir = GetTempDir();
    QVERIFY2(dir.startsWith(base.path() + u'/') && dir.endsWith(u'/'), qPrintable(dir));
    QVERIFY(QFileInfo(dir).isDir());

    // A link planted under the expected name is not followed: another private folder is used.
    QTemporaryDir other;
    // The folder has to go first, so that the link can take its exact name; chopped(1) drops the
    // closing slash. TMPDIR still points to base, so other lies below it too, and the last check
    // rules out the link's target as well.
    QVERIFY(QDir(dir).removeRecursively());
    QVERIFY(QFile::link(other.path(), dir.chopped(1)));
    // The second call has to look at the disk again: an answer remembered from the first would
    // lead through the link.
    const QString safe = GetTempDir();
    QVERIFY2(!safe.startsWith(base.path() + u'/'), qPrintable(safe));
    qunsetenv("TMPDIR");
}

QTEST_APPLESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
