// The rates archive against SQLite holding the same rows, measured in the same run, on an archive of
// 122 currencies with one rate a day each.
//
//   bench_archive [--records=N] [benchmark options]   the timings (N: 1,000,000 unless given,
//                                                     rounded up to whole tens of days)
//   bench_archive [--records=N] --make-data           only makes the data
//
// SQLite is set up as its best users run it for this job: the rows clustered on their key
// (a WITHOUT ROWID table with PRIMARY KEY(valutaid, cursdate), filled in key order), the database
// opened without the per-call mutex and with an exclusive lock held for the whole run (the archive
// has one owner), a page cache larger than the database and read whole before the timings, and
// prepared statements. Beside both stands a plain array of the rates by currency and day, the least
// a lookup can cost in this process. Lookups are timed over a small probe set that stays in the
// processor's caches, over one larger than the caches, and on a copy of the archive whose records
// lie in reverse order. Before any timing every lookup of every probe set, on both archives, and
// every currency's rates are compared with SQLite's answer; the program stops when one differs.
//
// The data lies in $KOVRIDA_BENCH_DATA/N/ (default: ./bench-data/N/, the reversed copy in its
// reversed/) and is made on the first run.
#include "BenchArchive.h"
#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "formats/dbf/DbfRecordWalk.h"
#include "formats/dbf/DbfValue.h"
#include "formats/dbf/DbfWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

using BenchArchive::Currencies;
const QDate FirstDay(2001, 1, 1);
constexpr int Dollar = 31;
int Days = 8200;

QString dataFolder()
{
    const QString folder = BenchArchive::folder(Days);
    QDir().mkpath(folder);
    return folder;
}

// Catalogue indexes 1..122 stand for the currencies; the rate is a function of both.
double rateOf(int index, int day)
{
    return 10.0 + index + (day % 997) / 1000.0;
}

// The archive's records by date and currency, or the last first when `reversed`.
void generateArchive(const QString& folder, bool reversed)
{
    QDir().mkpath(folder);
    const QString path = folder + ArchiveTable::FileName;
    const quint32 count = quint32(Currencies) * quint32(Days);
    {
        QFile file(path + ".new");
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the benchmark archive");
        DbfWriter writer(file, ArchiveTable::fieldDefinitions(), count);
        char record[44];
        for (int step = 0; step < Days; ++step) {
            const int day = reversed ? Days - 1 - step : step;
            const QByteArray date = FirstDay.addDays(day).toString("yyyyMMdd").toLatin1();
            for (int place = 1; place <= Currencies; ++place) {
                const int index = reversed ? Currencies + 1 - place : place;
                DbfValue::formatNumber(valutaInfo(CatalogueIndex(index)).ValutaId, 18, 9, record);
                memcpy(record + 18, date.constData(), 8);
                DbfValue::formatNumber(rateOf(index, day), 18, 9, record + 26);
                writer.writeRecord(record);
            }
        }
        writer.finish();
    }
    QFile::remove(path);
    QFile::rename(path + ".new", path);
    QFile::remove(folder + ArchiveTable::IndexName);
}

void check(int status, sqlite3* db)
{
    if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void execute(sqlite3* db, const char* sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

struct Row
{
    int valutaId;
    qint64 day; // Julian day
    double curs;
    auto operator<=>(const Row&) const = default;
};

// The rows as the archive holds them: the rates are the figures read back from the table, so that
// both sides sum the same doubles.
std::vector<Row> archiveRows(const QString& folder)
{
    DbfTable table;
    table.open(folder + ArchiveTable::FileName, false);
    const int id = table.fieldIndex("VALUTAID"), date = table.fieldIndex("CURSDATE"),
              curs = table.fieldIndex("CURS");
    std::vector<Row> rows;
    rows.reserve(table.physicalRecordCount());
    DbfRecordWalk walk(table);
    walk.forEachLiveRecord([&](const char* record, quint32) {
        rows.push_back({int(walk.floatIn(record, id)), walk.dateIn(record, date).toJulianDay(),
                        walk.floatIn(record, curs)});
    });
    return rows;
}

void generateSqlite(const QString& path, const QString& folder)
{
    std::vector<Row> rows = archiveRows(folder);
    std::sort(rows.begin(), rows.end());
    QFile::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    execute(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                "CREATE TABLE valuta(valutaid INTEGER, cursdate INTEGER, curs REAL,"
                " PRIMARY KEY(valutaid, cursdate)) WITHOUT ROWID; BEGIN");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO valuta VALUES(?,?,?)", -1, &insert, nullptr), db);
    for (const Row& row : rows) {
        sqlite3_bind_int(insert, 1, row.valutaId);
        sqlite3_bind_int64(insert, 2, row.day);
        sqlite3_bind_double(insert, 3, row.curs);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    execute(db, "COMMIT");
    sqlite3_close(db);
}

QString sqlitePath()
{
    return dataFolder() + "valuta.sqlite";
}

QString reversedFolder()
{
    return dataFolder() + "reversed/";
}

bool archiveWhole(const QString& folder)
{
    return QFileInfo(folder + ArchiveTable::FileName).size() ==
           32 + 3 * 32 + 1 + qint64(Currencies) * Days * 45 + 1;
}

// Made once; kept between runs while complete. The SQLite file is written last, under another
// name first, so that a run stopped half-way makes both anew.
void ensureData()
{
    const QString folder = dataFolder();
    const bool whole = archiveWhole(folder);
    if (!whole)
        generateArchive(folder, false);
    if (!archiveWhole(reversedFolder()))
        generateArchive(reversedFolder(), true);
    if (!whole || !QFile::exists(sqlitePath())) {
        std::fprintf(stderr, "making the data of %d records in %s\n", Currencies * Days, qPrintable(folder));
        generateSqlite(sqlitePath() + ".new", folder);
        QFile::remove(sqlitePath());
        QFile::rename(sqlitePath() + ".new", sqlitePath());
    }
}

struct Probe
{
    int index;
    QDate date;
};

enum class ProbeSet
{
    Hits,      // 4,096 records of the archive: they and the index's parts for them stay in the caches
    Misses,    // 4,096 days after the archive's last
    LargeHits, // 4,194,304 records: what they touch of the table, the index or SQLite's pages is
               // far larger than the processor's caches
};

// Made once a run, random but the same from run to run.
const std::vector<Probe>& probes(ProbeSet set)
{
    static std::vector<Probe> made[3];
    std::vector<Probe>& list = made[int(set)];
    if (list.empty()) {
        QRandomGenerator random(42);
        const int count = set == ProbeSet::LargeHits ? 1 << 22 : 4096;
        const qint64 first = FirstDay.toJulianDay() + (set == ProbeSet::Misses ? Days : 0);
        list.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const int index = 1 + int(random.bounded(Currencies));
            list.push_back({index, QDate::fromJulianDay(first + random.bounded(Days))});
        }
    }
    return list;
}

ArchiveTable& archive()
{
    static ArchiveTable table;
    if (!table.isOpen() && !table.open(dataFolder()))
        throw std::runtime_error("cannot open the benchmark archive");
    return table;
}

ArchiveTable& reversedArchive()
{
    static ArchiveTable table;
    if (!table.isOpen() && !table.open(reversedFolder()))
        throw std::runtime_error("cannot open the reversed benchmark archive");
    return table;
}

// Every rate of the archive by catalogue index and day, as a program that holds them all in memory
// would keep them: the floor of a lookup.
class RateArray
{
public:
    RateArray() : m_rates(size_t(Currencies + 1) * size_t(Days), 0.0)
    {
        ArchiveTable& table = archive();
        for (int index = 1; index <= Currencies; ++index) {
            const ArchiveRead walked =
                table.forEachRecordOf(CatalogueIndex(index), [this, index](QDate date, double curs) {
                    m_rates[size_t(index) * size_t(Days) + size_t(date.toJulianDay() - m_first)] = curs;
                });
            if (!walked.isOk())
                throw std::runtime_error("the benchmark archive cannot be read");
        }
    }

    bool lookup(int index, QDate date, double& curs) const
    {
        const qint64 day = date.toJulianDay() - m_first;
        if (index < 1 || index > Currencies || day < 0 || day >= Days)
            return false;
        curs = m_rates[size_t(index) * size_t(Days) + size_t(day)];
        return true;
    }

private:
    std::vector<double> m_rates;
    qint64 m_first = FirstDay.toJulianDay();
};

const RateArray& rateArray()
{
    static const RateArray array;
    return array;
}

// Opened once for the run, set up as described at the top, its pages read into the cache.
sqlite3* database()
{
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        check(sqlite3_open_v2(QFile::encodeName(sqlitePath()).constData(), &opened,
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr),
              opened);
        const qint64 cacheKiB = QFileInfo(sqlitePath()).size() / 1024 * 5 / 4 + 1024;
        execute(opened, "PRAGMA locking_mode=EXCLUSIVE");
        execute(opened, QByteArray("PRAGMA cache_size=-" + QByteArray::number(cacheKiB)).constData());
        execute(opened, "SELECT count(*), sum(curs) FROM valuta");
        return opened;
    }();
    return db;
}

sqlite3_stmt* prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(database(), sql, -1, &statement, nullptr), database());
    return statement;
}

// SQLite's answers, through the statements the timings use.
class SqliteArchive
{
public:
    SqliteArchive()
        : m_lookup(prepare("SELECT curs FROM valuta WHERE valutaid = ? AND cursdate = ?")),
          m_range(prepare("SELECT cursdate, curs FROM valuta WHERE valutaid = ? ORDER BY cursdate"))
    {
    }
    ~SqliteArchive()
    {
        sqlite3_finalize(m_lookup);
        sqlite3_finalize(m_range);
    }
    SqliteArchive(const SqliteArchive&) = delete;
    SqliteArchive& operator=(const SqliteArchive&) = delete;

    bool lookup(int index, QDate date, double& curs)
    {
        sqlite3_bind_int(m_lookup, 1, valutaInfo(CatalogueIndex(index)).ValutaId);
        sqlite3_bind_int64(m_lookup, 2, date.toJulianDay());
        const bool found = sqlite3_step(m_lookup) == SQLITE_ROW;
        if (found)
            curs = sqlite3_column_double(m_lookup, 0);
        sqlite3_reset(m_lookup);
        return found;
    }

    template <typename Visit> void ratesOf(int index, Visit visit)
    {
        sqlite3_bind_int(m_range, 1, valutaInfo(CatalogueIndex(index)).ValutaId);
        while (sqlite3_step(m_range) == SQLITE_ROW)
            visit(sqlite3_column_int64(m_range, 0), sqlite3_column_double(m_range, 1));
        sqlite3_reset(m_range);
    }

private:
    sqlite3_stmt* m_lookup;
    sqlite3_stmt* m_range;
};

// Every probe set on both archives and in the array, and every currency's rates on both archives,
// ours against SQLite's; the first difference stops the run.
void checkAgreement()
{
    SqliteArchive sqlite;
    int lookups = 0;
    for (ArchiveTable* table : {&archive(), &reversedArchive()}) {
        for (ProbeSet set : {ProbeSet::Hits, ProbeSet::Misses, ProbeSet::LargeHits}) {
            const bool hits = set != ProbeSet::Misses;
            for (const Probe& probe : probes(set)) {
                double theirs = 0, inArray = 0;
                const ArchiveRead read = table->LocateCurs(CatalogueIndex(probe.index), probe.date);
                const bool ours = read.found();
                if (!read.isOk() || ours != sqlite.lookup(probe.index, probe.date, theirs) ||
                    (ours && read.rate() != theirs) || ours != hits ||
                    rateArray().lookup(probe.index, probe.date, inArray) != hits ||
                    (hits && inArray != theirs))
                    throw std::runtime_error(QStringLiteral("LocateCurs(%1, %2) differs from SQLite")
                                                 .arg(probe.index)
                                                 .arg(probe.date.toString(Qt::ISODate))
                                                 .toStdString());
                ++lookups;
            }
        }
        for (int index = 1; index < valutaCount(); ++index) {
            std::vector<std::pair<qint64, double>> ours, theirs;
            if (!table
                     ->forEachRecordOf(
                         CatalogueIndex(index),
                         [&ours](QDate date, double curs) { ours.emplace_back(date.toJulianDay(), curs); })
                     .isOk())
                throw std::runtime_error("the benchmark archive cannot be read");
            sqlite.ratesOf(index, [&theirs](qint64 day, double curs) { theirs.emplace_back(day, curs); });
            std::stable_sort(ours.begin(), ours.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Currencies past the generated ones have no rates.
            if (ours != theirs || int(ours.size()) != (index <= Currencies ? Days : 0))
                throw std::runtime_error(
                    QStringLiteral("the rates of currency %1 differ from SQLite's").arg(index).toStdString());
        }
    }
    std::fprintf(
        stderr,
        "%d lookups on the archive and its reversed copy and the rates of %d currencies agree with SQLite\n",
        lookups, Currencies);
}

// Looks up the probes of `set` in turn, one an iteration, and sums the rates found, so that no
// lookup is optimised away. `rateOf` gives a probe's rate, 0 for a miss.
template <typename RateOf> void timeLookups(benchmark::State& state, ProbeSet set, const RateOf& rateOf)
{
    const std::vector<Probe>& list = probes(set);
    size_t i = 0;
    double sum = 0;
    for (auto _ : state)
        sum += rateOf(list[i++ % list.size()]);
    benchmark::DoNotOptimize(sum);
}

void BM_LocateCurs(benchmark::State& state, ProbeSet set, bool reversed)
{
    ArchiveTable& table = reversed ? reversedArchive() : archive();
    timeLookups(state, set, [&table](const Probe& probe) {
        return table.LocateCurs(CatalogueIndex(probe.index), probe.date).rate();
    });
}
BENCHMARK_CAPTURE(BM_LocateCurs, hit, ProbeSet::Hits, false);
BENCHMARK_CAPTURE(BM_LocateCurs, miss, ProbeSet::Misses, false);
BENCHMARK_CAPTURE(BM_LocateCurs, hit_reversed, ProbeSet::Hits, true);
BENCHMARK_CAPTURE(BM_LocateCurs, hit_large, ProbeSet::LargeHits, false);

void BM_SqliteLookup(benchmark::State& state, ProbeSet set)
{
    SqliteArchive sqlite;
    timeLookups(state, set, [&sqlite](const Probe& probe) {
        double curs = 0;
        return sqlite.lookup(probe.index, probe.date, curs) ? curs : 0.0;
    });
}
BENCHMARK_CAPTURE(BM_SqliteLookup, hit, ProbeSet::Hits);
BENCHMARK_CAPTURE(BM_SqliteLookup, miss, ProbeSet::Misses);
BENCHMARK_CAPTURE(BM_SqliteLookup, hit_large, ProbeSet::LargeHits);

// The same probes in the plain array: the floor.
void BM_ArrayByDay(benchmark::State& state, ProbeSet set)
{
    const RateArray& array = rateArray();
    timeLookups(state, set, [&array](const Probe& probe) {
        double curs = 0;
        return array.lookup(probe.index, probe.date, curs) ? curs : 0.0;
    });
}
BENCHMARK_CAPTURE(BM_ArrayByDay, hit, ProbeSet::Hits);
BENCHMARK_CAPTURE(BM_ArrayByDay, hit_large, ProbeSet::LargeHits);

// What the archive page's load asks of the archive: one currency's dates and rates.
void BM_RatesOfOneCurrency(benchmark::State& state)
{
    ArchiveTable& table = archive();
    for (auto _ : state) {
        int kept = 0;
        static_cast<void>(table.forEachRecordOf(CatalogueIndex(Dollar), [&kept](QDate date, double curs) {
            benchmark::DoNotOptimize(date);
            benchmark::DoNotOptimize(curs);
            ++kept;
        }));
        if (kept != Days)
            state.SkipWithError("wrong record count");
    }
}
BENCHMARK(BM_RatesOfOneCurrency)->Unit(benchmark::kMicrosecond);

// The same through SQLite's range query on its key.
void BM_SqliteRatesOfOneCurrency(benchmark::State& state)
{
    SqliteArchive sqlite;
    for (auto _ : state) {
        int kept = 0;
        sqlite.ratesOf(Dollar, [&kept](qint64 day, double curs) {
            benchmark::DoNotOptimize(day);
            benchmark::DoNotOptimize(curs);
            ++kept;
        });
        if (kept != Days)
            state.SkipWithError("wrong record count");
    }
}
BENCHMARK(BM_SqliteRatesOfOneCurrency)->Unit(benchmark::kMicrosecond);

// The opening benchmarks open the archive themselves: the shared one is closed first, as the
// program never opens it twice.
void BM_OpenWithIndex(benchmark::State& state)
{
    archive().close();
    const QString folder = dataFolder();
    // An opening that builds the index writes its file; one that uses it leaves it as it was.
    const QDateTime written = QFileInfo(folder + ArchiveTable::IndexName).lastModified();
    for (auto _ : state) {
        ArchiveTable table;
        if (!table.open(folder))
            state.SkipWithError("cannot open the benchmark archive");
        state.PauseTiming();
        table.close();
        state.ResumeTiming();
    }
    if (QFileInfo(folder + ArchiveTable::IndexName).lastModified() != written)
        state.SkipWithError("the index was not used");
}
BENCHMARK(BM_OpenWithIndex)->Unit(benchmark::kMillisecond);

void BM_OpenWithMissingIndex(benchmark::State& state)
{
    archive().close();
    const QString folder = dataFolder();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(folder + ArchiveTable::IndexName);
        ArchiveTable table;
        state.ResumeTiming();
        if (!table.open(folder) || !QFile::exists(folder + ArchiveTable::IndexName))
            state.SkipWithError("the index was not built");
        state.PauseTiming();
        table.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWithMissingIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The least a rebuild of the index must do: one pass over the table, every live record's
// currency, date and rate read into an array; BM_OpenWithMissingIndex is measured against it.
void BM_RebuildFloor(benchmark::State& state)
{
    archive().close();
    for (auto _ : state) {
        DbfTable table;
        state.PauseTiming();
        table.open(dataFolder() + ArchiveTable::FileName, false);
        state.ResumeTiming();
        const int id = table.fieldIndex("VALUTAID"), date = table.fieldIndex("CURSDATE"),
                  curs = table.fieldIndex("CURS");
        std::vector<Row> rows;
        rows.reserve(table.physicalRecordCount());
        DbfRecordWalk walk(table);
        walk.forEachLiveRecord([&](const char* record, quint32) {
            rows.push_back({int(walk.floatIn(record, id)), walk.dateIn(record, date).toJulianDay(),
                            walk.floatIn(record, curs)});
        });
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        table.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RebuildFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// A reader (a script beside the desktop copy, --offline) with the index file as the writer left
// it, beside the same reader without it, which builds the index in memory.
void BM_OpenForReading(benchmark::State& state, bool withIndexFile)
{
    archive().close();
    const QString folder = dataFolder();
    const QString index = folder + ArchiveTable::IndexName;
    const QString aside = index + QStringLiteral(".aside");
    if (!withIndexFile && !QFile::rename(index, aside))
        state.SkipWithError("the index file could not be put aside");
    for (auto _ : state) {
        ArchiveTable table;
        // A reader never writes the index file: with it in place it reads it, without it it
        // builds the index in memory.
        if (!table.openForReading(folder))
            state.SkipWithError("cannot open the benchmark archive");
        state.PauseTiming();
        table.close();
        state.ResumeTiming();
    }
    if (!withIndexFile)
        QFile::rename(aside, index);
}
BENCHMARK_CAPTURE(BM_OpenForReading, index_file, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenForReading, built_in_memory, false)->Unit(benchmark::kMillisecond)->Iterations(3);

// Append and post of one rate into a copy of the archive.
void BM_AppendPost(benchmark::State& state)
{
    archive().close();
    const QString source = dataFolder();
    const QString folder = source + "append/";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile::copy(source + ArchiveTable::FileName, folder + ArchiveTable::FileName);
    QFile::copy(source + ArchiveTable::IndexName, folder + ArchiveTable::IndexName);
    ArchiveTable table;
    if (!table.open(folder)) {
        state.SkipWithError("cannot open the copy");
        return;
    }
    const CatalogueIndex dollar = valutaIndexOfId(840).value_or(RoubleIndex);
    int day = 0;
    for (auto _ : state) {
        static_cast<void>(
            table.store(dollar, FirstDay.addDays(Days + day++), 26.5, ArchiveTable::Existing::Keep));
    }
    table.close();
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_AppendPost);

} // namespace

int main(int argc, char** argv)
{
    Days = BenchArchive::takeDays(argc, argv);
    QCoreApplication app(argc, argv);
    try {
        ensureData();
        if (argc == 2 && strcmp(argv[1], "--make-data") == 0) {
            std::printf("%s\n", qPrintable(dataFolder()));
            return 0;
        }
        checkAgreement();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    benchmark::AddCustomContext("records", std::to_string(Currencies * Days));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
