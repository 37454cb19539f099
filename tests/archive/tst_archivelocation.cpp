#include "archive/ArchiveLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

// Where the archive goes: beside the program when it is there or the folder is writable,
// otherwise in the user's data folder. A folder the user cannot write is made with its mode;
// root writes everywhere, so as root the check runs with the effective user "nobody".
class TestArchiveLocation : public QObject
{
    Q_OBJECT

private slots:
    void folder_data();
    void folder();
};

namespace {

constexpr uid_t Nobody = 65534;

// Runs the rest of a scope as another effective user when this process is root.
class EffectiveUser
{
public:
    explicit EffectiveUser(uid_t uid) : m_switched(geteuid() == 0 && seteuid(uid) == 0) {}
    ~EffectiveUser()
    {
        if (m_switched && seteuid(0) != 0)
            qFatal("cannot return to root");
    }
    EffectiveUser(const EffectiveUser&) = delete;
    EffectiveUser& operator=(const EffectiveUser&) = delete;

private:
    bool m_switched;
};

// Hands a folder to the user the check runs as.
void giveAway(const QString& path)
{
    if (geteuid() == 0)
        QVERIFY(chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
}

} // namespace

void TestArchiveLocation::folder_data()
{
    QTest::addColumn<bool>("programFolderWritable");
    QTest::addColumn<bool>("archiveThere");
    QTest::addColumn<bool>("dataHomeSet");
    QTest::addColumn<QString>("expected"); // relative to the sandbox
    QTest::newRow("portable: writable folder") << true << false << true << "bin";
    QTest::newRow("archive already beside the program") << false << true << true << "bin";
    QTest::newRow("system-wide install") << false << false << true << "data/Kovrida";
    QTest::newRow("system-wide install, no XDG_DATA_HOME")
        << false << false << false << "home/.local/share/Kovrida";
}

void TestArchiveLocation::folder()
{
    QFETCH(bool, programFolderWritable);
    QFETCH(bool, archiveThere);
    QFETCH(bool, dataHomeSet);
    QFETCH(QString, expected);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    QFile::setPermissions(sandbox.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                              QFile::ExeGroup);
    const QString bin = sandbox.filePath(QStringLiteral("bin"));
    for (const char* dir : {"bin", "data", "home"})
        QVERIFY(QDir(sandbox.path()).mkdir(QString::fromLatin1(dir)));
    giveAway(sandbox.filePath(QStringLiteral("data")));
    giveAway(sandbox.filePath(QStringLiteral("home")));
    if (archiveThere) {
        QFile archive(bin + QStringLiteral("/Valuta.DBF"));
        QVERIFY(archive.open(QIODevice::WriteOnly));
    }
    if (programFolderWritable)
        giveAway(bin);
    else
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                       QFile::ReadGroup | QFile::ExeGroup);
    qputenv("HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("home"))));
    if (dataHomeSet)
        qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("data"))));
    else
        qunsetenv("XDG_DATA_HOME");

    QString folder;
    {
        const EffectiveUser user(Nobody);
        // A private folder above the temporary one (as "/" of a freshly made chroot) keeps the
        // other user out of the whole sandbox; the rule cannot be checked there.
        if (geteuid() == Nobody &&
            faccessat(AT_FDCWD, QFile::encodeName(sandbox.path()).constData(), X_OK, AT_EACCESS) != 0)
            QSKIP("the user nobody cannot reach the temporary folder: a folder above it is private");
        folder = ArchiveLocation::folder(bin);
    }
    QCOMPARE(QDir(folder).absolutePath(), QDir(sandbox.filePath(expected)).absolutePath());
    QVERIFY(QFileInfo(folder).isDir());
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_GUILESS_MAIN(TestArchiveLocation)
#include "tst_archivelocation.moc"
