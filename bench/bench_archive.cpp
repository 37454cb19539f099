// The rates archive on 1,000,000 records (122 currencies, 8,200 days each) against SQLite with
// the same rows and an index on (valutaid, cursdate), measured in the same run.
//
//   bench_archive [benchmark options]   the timings
//   bench_archive --memory              peak and resident memory of an open archive, in MB
//   bench_archive --memory-rebuild      the same when the index has to be built at the open
//
// The data lies in $KOVRIDA_BENCH_DATA (default: ./bench-data) and is made on the first run.
#include "ArchiveTable.h"
#include "Catalogue.h"
#include "DbfValue.h"
#include "DbfWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>

namespace {

constexpr int Days = 8200;
// The first 122 currencies of the catalogue, which make the million records.
constexpr int Currencies = 122;
const QDate FirstDay(2001, 1, 1);

QString dataFolder()
{
    const QString folder = qEnvironmentVariable("KOVRIDA_BENCH_DATA", QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    return QDir(folder).absolutePath() + u'/';
}

// Catalogue indexes 1..122 stand for the currencies; the rate is a function of both.
double rateOf(int index, int day)
{
    return 10.0 + index + (day % 997) / 1000.0;
}

void generateArchive(const QString& folder)
{
    const QString path = folder + ArchiveTable::FileName;
    const quint32 count = quint32(Currencies) * Days;
    {
        QFile file(path + ".new");
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the benchmark archive");
        DbfWriter writer(file, ArchiveTable::fieldDefinitions(), count);
        char record[44];
        for (int day = 0; day < Days; ++day) {
            const QByteArray date = FirstDay.addDays(day).toString("yyyyMMdd").toLatin1();
            for (int index = 1; index <= Currencies; ++index) {
                DbfValue::formatNumber(valutaInfo(index).ValutaId, 18, 9, record);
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

void generateSqlite(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    check(sqlite3_exec(db, "CREATE TABLE valuta(valutaid INTEGER, cursdate INTEGER, curs REAL);", nullptr,
                       nullptr, nullptr),
          db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO valuta VALUES(?,?,?)", -1, &insert, nullptr), db);
    for (int day = 0; day < Days; ++day) {
        for (int index = 1; index <= Currencies; ++index) {
            sqlite3_bind_int(insert, 1, valutaInfo(index).ValutaId);
            sqlite3_bind_int64(insert, 2, FirstDay.addDays(day).toJulianDay());
            sqlite3_bind_double(insert, 3, rateOf(index, day));
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT; CREATE INDEX valuta_key ON valuta(valutaid, cursdate);", nullptr, nullptr,
                       nullptr),
          db);
    sqlite3_close(db);
}

// Made once; kept between runs while complete.
void ensureData()
{
    const QString folder = dataFolder();
    if (QFileInfo(folder + ArchiveTable::FileName).size() !=
        32 + 3 * 32 + 1 + qint64(Currencies) * Days * 45 + 1)
        generateArchive(folder);
    if (!QFile::exists(folder + "valuta.sqlite"))
        generateSqlite(folder + "valuta.sqlite");
}

struct Probe
{
    int index;
    QDate date;
};

std::vector<Probe> probes(bool hits)
{
    QRandomGenerator random(42);
    std::vector<Probe> list;
    for (int i = 0; i < 4096; ++i) {
        const int index = 1 + int(random.bounded(Currencies));
        const int day = int(random.bounded(Days));
        list.push_back({index, FirstDay.addDays(hits ? day : Days + day)});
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

sqlite3* database()
{
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        check(sqlite3_open_v2(QFile::encodeName(dataFolder() + "valuta.sqlite").constData(), &opened,
                              SQLITE_OPEN_READONLY, nullptr),
              opened);
        return opened;
    }();
    return db;
}

void BM_LocateCurs(benchmark::State& state, bool hits)
{
    ArchiveTable& table = archive();
    const std::vector<Probe> list = probes(hits);
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        const Probe& probe = list[i++ % list.size()];
        if (table.LocateCurs(probe.index, probe.date))
            sum += table.curs();
    }
    benchmark::DoNotOptimize(sum);
    if (hits && sum == 0)
        state.SkipWithError("no record found");
}
BENCHMARK_CAPTURE(BM_LocateCurs, hit, true);
BENCHMARK_CAPTURE(BM_LocateCurs, miss, false);

void BM_SqliteIndexedLookup(benchmark::State& state, bool hits)
{
    sqlite3* db = database();
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT curs FROM valuta WHERE valutaid = ? AND cursdate = ?", -1, &select,
                             nullptr),
          db);
    const std::vector<Probe> list = probes(hits);
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        const Probe& probe = list[i++ % list.size()];
        sqlite3_bind_int(select, 1, valutaInfo(probe.index).ValutaId);
        sqlite3_bind_int64(select, 2, probe.date.toJulianDay());
        if (sqlite3_step(select) == SQLITE_ROW)
            sum += sqlite3_column_double(select, 0);
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK_CAPTURE(BM_SqliteIndexedLookup, hit, true);
BENCHMARK_CAPTURE(BM_SqliteIndexedLookup, miss, false);

// What the archive page does: the whole table, keeping one currency's records.
void BM_WalkOneCurrency(benchmark::State& state)
{
    ArchiveTable& table = archive();
    const int usd = 31;
    for (auto _ : state) {
        int kept = 0;
        table.forEachRecordOf(usd, [&kept](QDate, double) { ++kept; });
        if (kept != Days)
            state.SkipWithError("wrong record count");
    }
}
BENCHMARK(BM_WalkOneCurrency)->Unit(benchmark::kMillisecond);

void BM_SqliteScanOneCurrency(benchmark::State& state)
{
    sqlite3* db = database();
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT cursdate, curs FROM valuta NOT INDEXED WHERE valutaid = ?", -1,
                             &select, nullptr),
          db);
    for (auto _ : state) {
        int kept = 0;
        sqlite3_bind_int(select, 1, 840);
        while (sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(select, 0));
            benchmark::DoNotOptimize(sqlite3_column_double(select, 1));
            ++kept;
        }
        sqlite3_reset(select);
        if (kept != Days)
            state.SkipWithError("wrong record count");
    }
    sqlite3_finalize(select);
}
BENCHMARK(BM_SqliteScanOneCurrency)->Unit(benchmark::kMillisecond);

void BM_OpenWithMissingIndex(benchmark::State& state)
{
    const QString folder = dataFolder();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(folder + ArchiveTable::IndexName);
        ArchiveTable table;
        state.ResumeTiming();
        if (!table.open(folder) || !table.table().indexRebuilt())
            state.SkipWithError("the index was not built");
    }
}
BENCHMARK(BM_OpenWithMissingIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// Append and post of one rate into a copy of the 1,000,000-record archive.
void BM_AppendPost(benchmark::State& state)
{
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
    int day = 0;
    for (auto _ : state) {
        table.append();
        table.setValutaId(840);
        table.setCursDate(FirstDay.addDays(Days + day++));
        table.setCurs(26.5);
        table.post();
    }
    table.close();
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_AppendPost);

// VmHWM (peak) and VmRSS of this process, in MB.
QPair<double, double> memory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double peak = 0, resident = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmHWM:")
                peak = parts[1].toDouble() / 1024;
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                resident = parts[1].toDouble() / 1024;
        }
    }
    return {peak, resident};
}

int measureMemory(bool rebuild)
{
    const QString folder = dataFolder();
    if (rebuild)
        QFile::remove(folder + ArchiveTable::IndexName);
    ArchiveTable table;
    if (!table.open(folder))
        return 1;
    int found = 0;
    for (const Probe& probe : probes(true))
        found += table.LocateCurs(probe.index, probe.date) ? 1 : 0;
    int kept = 0;
    table.forEachRecordOf(31, [&kept](QDate, double) { ++kept; });
    const auto [peak, resident] = memory();
    std::printf("open archive of %u records%s: peak %.1f MB, resident %.1f MB (%d lookups found, %d records "
                "walked)\n",
                table.table().physicalRecordCount(), rebuild ? ", index built at the open" : "", peak,
                resident, found, kept);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && (strcmp(argv[1], "--memory") == 0 || strcmp(argv[1], "--memory-rebuild") == 0)) {
        // The data must exist already: making it would count in the peak.
        if (!QFile::exists(dataFolder() + ArchiveTable::FileName)) {
            std::fprintf(stderr, "run the benchmarks first\n");
            return 1;
        }
        return measureMemory(strcmp(argv[1], "--memory-rebuild") == 0);
    }
    ensureData();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
