/*
 * Checks that the configuration folder follows an absolute XDG_CONFIG_HOME and otherwise is
 * .config in the home folder, with the program's folder below it. init and cleanup run around each
 * row, point HOME to a temporary folder and restore both variables.
 */
#include "system/userdirs/XdgFolders.h"

#include <QTemporaryDir>
#include <QTest>

class TestXdgFolders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void configHome_data();
    void configHome();

private:
    QByteArray m_config;
    QByteArray m_home;
    QTemporaryDir m_dir;
};

void TestXdgFolders::init()
{
    m_config = qgetenv("XDG_CONFIG_HOME");
    m_home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
}

void TestXdgFolders::cleanup()
{
    qputenv("HOME", m_home);
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so each is restored as it was.
    if (m_config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_config);
}

void TestXdgFolders::configHome_data()
{
    // Kept apart from the value, because "unset" and "empty" have the same value.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected"); // below the home folder when relative

    QTest::newRow("absolute") << true << QByteArray("/srv/config") << "/srv/config";
    QTest::newRow("unset") << false << QByteArray() << ".config";
    QTest::newRow("empty") << true << QByteArray() << ".config";
    // A relative value would depend on the folder the program was started in.
    QTest::newRow("relative") << true << QByteArray("config") << ".config";
}

void TestXdgFolders::configHome()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    if (set)
        qputenv("XDG_CONFIG_HOME", value);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // ".config" becomes a path in the temporary home, while "/srv/config" stays as it is.
    const QString folder = QDir::isRelativePath(expected) ? m_dir.filePath(expected) : expected;
    QCOMPARE(XdgFolders::configHome(), folder);
    QCOMPARE(XdgFolders::programConfig(), folder + QStringLiteral("/Kervalon"));
}

QTEST_GUILESS_MAIN(TestXdgFolders)
#include "tst_xdgfolders.moc"
