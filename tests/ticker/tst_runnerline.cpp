#include "ArchiveFixture.h"
#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "rates/ArchiveRates.h"
#include "system/clock/Clock.h"
#include "ticker/RunnerLine.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed day keeps the stored dates and the expected comparisons the same whenever the tests run;
// initTestCase hands it to Clock.
const QDate today(2024, 3, 15);
constexpr int pound = 5;
constexpr int dollar = 31;
constexpr int euro = 32;
constexpr int manat = 2; // quoted monthly

struct Record
{
    int index;
    QDate date;
    double curs;
};

} // namespace

// QTest::addColumn and QFETCH need the list to be a known metatype. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Record>)

// The ticker line over a real archive in a temporary folder, read offline.
class TestRunnerLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pieces_data();
    void pieces();
    void rememberedQuotationOfToday();
    void unwatchedAndMissingCurrenciesLeaveTheLine();
    void monthlyCurrencyComparesWithTheBoardsQuotation();

private:
    void store(const QList<Record>& records);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ArchiveTable> m_archive;
    std::unique_ptr<ArchiveRates> m_rates;
    // Tests alter the slots after a RunnerLine has been made from them and expect its next build
    // to see the change.
    ValutaSlots m_valuta;
};

void TestRunnerLine::initTestCase()
{
    // The expected strings carry Russian number formatting, such as the decimal comma, so the
    // machine's own locale must not decide it.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(today);
}

void TestRunnerLine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_archive = std::make_unique<ArchiveTable>();
    QVERIFY(m_archive->open(m_dir->path()));
    m_rates = std::make_unique<ArchiveRates>(*m_archive);
    // Drops the visibility flags and remembered rates that the previous test may have set.
    m_valuta = ValutaSlots();
}

void TestRunnerLine::cleanup()
{
    // Reverse of the order in init: the reader goes before the archive it was built on, and the
    // archive before its folder is deleted.
    m_rates.reset();
    m_archive.reset();
    m_dir.reset();
}

void TestRunnerLine::store(const QList<Record>& records)
{
    // Straight into the field: a damaged record's 0 gets past the archive's own check.
    for (const Record& record : records)
        storeRawRate(*m_archive, m_dir->path(), valutaInfo(CatalogueIndex(record.index)).ValutaId,
                     record.date, record.curs);
}

void TestRunnerLine::pieces_data()
{
    const QString group = QLocale().groupSeparator();
    QTest::addColumn<QList<Record>>("records");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("trend");

    const QDate yesterday = today.addDays(-1);
    QTest::newRow("rise") << QList<Record>{{euro, today, 34.5678}, {euro, yesterday, 34.4444}}
                          << QStringLiteral("Евро  34,5678") << QStringLiteral("  (+0,1234)") << 1;
    QTest::newRow("fall") << QList<Record>{{euro, today, 34.25}, {euro, yesterday, 34.5}}
                          << QStringLiteral("Евро  34,25") << QStringLiteral("  (-0,25)") << 2;
    QTest::newRow("equal") << QList<Record>{{euro, today, 34.5}, {euro, yesterday, 34.5}}
                           << QStringLiteral("Евро  34,50") << QString() << 0;
    // The previous quotation lies across the days without one of their own, up to the service's
    // longest gap.
    QTest::newRow("previous three days before")
        << QList<Record>{{euro, today, 34.5}, {euro, today.addDays(-3), 30.0}}
        << QStringLiteral("Евро  34,50") << QStringLiteral("  (+4,50)") << 1;
    QTest::newRow("no previous quotation within the longest gap")
        << QList<Record>{{euro, today, 34.5}, {euro, today.addDays(-16), 30.0}}
        << QStringLiteral("Евро  34,50") << QString() << 0;
    // A stored 0 is a damaged record, as the board treats it: no change.
    QTest::newRow("previous of zero") << QList<Record>{{euro, today, 34.5}, {euro, yesterday, 0.0}}
                                      << QStringLiteral("Евро  34,50") << QString() << 0;
    QTest::newRow("thousands grouped") << QList<Record>{{euro, today, 1234.5}, {euro, yesterday, 234.5}}
                                       << QStringLiteral("Евро  1") + group + QStringLiteral("234,50")
                                       << QStringLiteral("  (+1") + group + QStringLiteral("000,00)") << 1;
    QTest::newRow("eight decimals at most")
        << QList<Record>{{euro, today, 0.123456789}} << QStringLiteral("Евро  0,12345679") << QString() << 0;
}

void TestRunnerLine::pieces()
{
    QFETCH(QList<Record>, records);
    QFETCH(QString, text);
    QFETCH(QString, change);
    QFETCH(int, trend);
    store(records);
    RunnerLine line(*m_rates, m_valuta);
    // A change piece left from an earlier composition must not survive.
    line.RunnerChange[euro] = QStringLiteral("  (+9,99)");
    // A stale trend as well: rows expecting 0 fail unless the build resets it.
    line.RunnerTrend[euro] = 2;
    QVERIFY(line.BuildRunnerText());
    QCOMPARE(line.RunnerText[euro], text);
    QCOMPARE(line.RunnerChange[euro], change);
    QCOMPARE(int(line.RunnerTrend[euro]), trend);
}

void TestRunnerLine::rememberedQuotationOfToday()
{
    // Today's refresh got yesterday's quotation: the archive has nothing under today.
    const QDate yesterday = today.addDays(-1);
    store({{dollar, yesterday, 28.6123}, {dollar, yesterday.addDays(-1), 28.5}});
    m_valuta[CatalogueIndex(dollar)].TodayCursDate = yesterday;
    m_valuta[CatalogueIndex(dollar)].TodayCurs = 28.6123;
    RunnerLine line(*m_rates, m_valuta);
    QVERIFY(line.BuildRunnerText());
    QCOMPARE(line.RunnerText[dollar], QStringLiteral("Доллар США  28,6123"));
    QCOMPARE(line.RunnerChange[dollar], QStringLiteral("  (+0,1123)"));
    QCOMPARE(int(line.RunnerTrend[dollar]), 1);

    // The archive's rate of today wins over the remembered one, compared with yesterday's.
    store({{dollar, today, 28.5}});
    QVERIFY(line.BuildRunnerText());
    QCOMPARE(line.RunnerText[dollar], QStringLiteral("Доллар США  28,50"));
    QCOMPARE(line.RunnerChange[dollar], QStringLiteral("  (-0,1123)"));
    QCOMPARE(int(line.RunnerTrend[dollar]), 2);
}

void TestRunnerLine::unwatchedAndMissingCurrenciesLeaveTheLine()
{
    store({{pound, today, 100.0}, {euro, today, 34.5}, {1, today, 60.0}});
    RunnerLine line(*m_rates, m_valuta);
    QVERIFY(line.BuildRunnerText());
    QVERIFY(!line.RunnerText[pound].isEmpty());
    QVERIFY(line.RunnerText[dollar].isEmpty()); // watched, no rate
    QVERIFY(line.RunnerText[1].isEmpty());      // a rate, not watched

    m_valuta[CatalogueIndex(pound)].Visible = false;
    m_valuta[CatalogueIndex(euro)].Visible = false;
    QVERIFY(!line.BuildRunnerText());
    QVERIFY(line.RunnerText[pound].isEmpty());
    QVERIFY(line.RunnerText[euro].isEmpty());
}

void TestRunnerLine::monthlyCurrencyComparesWithTheBoardsQuotation()
{
    // The quotation serving March is filed at the end of February; the one before it at the
    // end of January (the one of December would be two quotations back).
    m_valuta[CatalogueIndex(manat)].Visible = true;
    store({{manat, QDate(2024, 2, 29), 10.0},
           {manat, QDate(2024, 1, 31), 9.5},
           {manat, QDate(2023, 12, 29), 8.0}});
    RunnerLine line(*m_rates, m_valuta);
    QVERIFY(line.BuildRunnerText());
    QCOMPARE(line.RunnerText[manat], QStringLiteral("Азербайджанский манат  10,00"));
    QCOMPARE(line.RunnerChange[manat], QStringLiteral("  (+0,50)"));
}

QTEST_GUILESS_MAIN(TestRunnerLine)
#include "tst_runnerline.moc"
