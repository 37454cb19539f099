#include "FileBytes.h"
#include "UserSandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <memory>

// The sandbox of a window test: sandboxes made while another exists each keep their own folder,
// and each leaves the process's variables as it found them.
class TestUserSandbox : public QObject
{
    Q_OBJECT

private slots:
    void secondSandboxOutlivesTheFirst();
    void variablesComeBack();
};

void TestUserSandbox::secondSandboxOutlivesTheFirst()
{
    auto first = std::make_unique<UserSandbox>();
    UserSandbox second;
    QVERIFY2(!second.path().startsWith(first->path() + u'/'), qPrintable(second.path()));
    writeAll(second.filePath(QStringLiteral("Valuta.DBF")), "kept");
    first.reset();
    QCOMPARE(readAll(second.filePath(QStringLiteral("Valuta.DBF"))), QByteArray("kept"));
    // The second's own temporary files still go inside it.
    QCOMPARE(QFileInfo(QDir::tempPath()).canonicalFilePath(), QFileInfo(second.path()).canonicalFilePath());
}

void TestUserSandbox::variablesComeBack()
{
    qputenv("XDG_CONFIG_HOME", "/nonexistent/config");
    qunsetenv("TMPDIR");
    {
        UserSandbox outer;
        const QByteArray outerTemp = qgetenv("TMPDIR");
        {
            UserSandbox inner;
            QCOMPARE(qgetenv("TMPDIR"), QFile::encodeName(inner.path()));
            QCOMPARE(qgetenv("XDG_CONFIG_HOME"), QFile::encodeName(inner.filePath(QStringLiteral("config"))));
        }
        QCOMPARE(qgetenv("TMPDIR"), outerTemp);
    }
    QCOMPARE(qgetenv("XDG_CONFIG_HOME"), QByteArray("/nonexistent/config"));
    QVERIFY(!qEnvironmentVariableIsSet("TMPDIR"));
}

QTEST_GUILESS_MAIN(TestUserSandbox)
#include "tst_usersandbox.moc"
