#include "formats/dbf/DbfTable.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray key(quint32 n)
{
    return QByteArray::number(n % 100).rightJustified(3, ' ') +
           QDate(2000, 1, 1).addDays(n / 100).toString("yyyyMMdd").toLatin1();
}

} // namespace

class TestDbfCrash : public QObject
{
    Q_OBJECT

private slots:
    void postedRecordsSurviveSigkill();
};

// A child appends in a loop and is killed with SIGKILL at a random moment, again and again.
// Every record whose post had returned must be there with its value, and the table and its
// index must open valid each time.
void TestDbfCrash::postedRecordsSurviveSigkill()
{
    QTemporaryDir dir;
    const QString table = dir.filePath("Valuta.DBF");
    const QString index = dir.filePath("VALUTA.CDX");
    const QString helper = QCoreApplication::applicationDirPath() + "/dbf_appender";
    QRandomGenerator random(20070306);
    qint64 posted = -1;
    int indexesKept = 0;
    for (int round = 0; round < 30; ++round) {
        QProcess child;
        child.start(helper, {table, index});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        QTest::qWait(20 + int(random.bounded(180)));
        child.kill();
        QVERIFY(child.waitForFinished());
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        // The last piece is either empty or a line cut off by the kill: not a confirmed post.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const qint64 n = lines[i].toLongLong();
            QVERIFY(n > posted); // a post may have returned just before the kill, unprinted
            posted = n;
        }

        if (!QFile::exists(table)) { // killed before it made the table
            QCOMPARE(posted, -1);
            continue;
        }
        DbfTable dbf;
        try {
            dbf.open(table);
            dbf.openIndex(index, QStringLiteral("STR(VALUTAID,3)+DTOS(CURSDATE)"));
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        QVERIFY(qint64(dbf.physicalRecordCount()) >= posted + 1);
        if (!dbf.indexRebuilt())
            ++indexesKept;
        for (quint32 n = 0; n < dbf.physicalRecordCount(); ++n) {
            QVERIFY2(dbf.locateKey(key(n)),
                     qPrintable(QStringLiteral("record %1 of round %2").arg(n).arg(round)));
            QCOMPARE(dbf.recordNumber(), n);
            QCOMPARE(dbf.asFloat(2), n + 0.5);
        }
    }
    QVERIFY(posted > 100);
    qInfo("%lld records posted over 30 kills; the index file was used as left %d times", posted + 1,
          indexesKept);
}

QTEST_GUILESS_MAIN(TestDbfCrash)
#include "tst_dbfcrash.moc"
