// The gathering of one currency's history from the archive, as the chart window and
// `kovrida --history` do it, over 31 days and over 126 years (01.01.1901 to 31.12.2026) of an
// archive holding the dollar's rate for every one of those days, and the writing of those days
// as the script prints them. The time per day of both sizes side by side: equal when the work is
// linear in the days asked.
//
//   bench_history [benchmark options]   the timings
//   bench_history --make-data           only makes the archive and prints its folder
//
// The archive lies in $KOVRIDA_BENCH_DATA/history (bench-data/history without it).
#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "chart/CursList.h"
#include "chart/RateHistory.h"
#include "chart/RateSeriesWriter.h"
#include "formats/dbf/DbfValue.h"
#include "formats/dbf/DbfWriter.h"
#include "rates/RateLookup.h"
#include "rates/ServiceClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

const QDate FirstDay(1901, 1, 1);
const QDate LastDay(2026, 12, 31);
const CatalogueIndex Dollar = *valutaIndexOfCode(QStringLiteral("USD"));

QString dataFolder()
{
    const QString folder =
        qEnvironmentVariable("KOVRIDA_BENCH_DATA", QStringLiteral("bench-data")) + QStringLiteral("/history");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath() + u'/';
}

int dayCount()
{
    return int(FirstDay.daysTo(LastDay)) + 1; // 46,021
}

void ensureArchive(const QString& folder)
{
    const QString path = folder + ArchiveTable::FileName;
    if (QFile::exists(path)) {
        try {
            DbfTable made;
            made.open(path, false);
            if (made.physicalRecordCount() == quint32(dayCount()))
                return;
        } catch (const std::exception&) {
            // Made anew below.
        }
    }
    {
        QFile file(path + ".new");
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the benchmark archive");
        DbfWriter writer(file, ArchiveTable::fieldDefinitions(), quint32(dayCount()));
        char record[44];
        for (QDate day = FirstDay; day <= LastDay; day = day.addDays(1)) {
            DbfValue::formatNumber(840, 18, 9, record);
            memcpy(record + 18, day.toString("yyyyMMdd").toLatin1().constData(), 8);
            DbfValue::formatNumber(30.0 + (day.toJulianDay() % 997) / 100.0, 18, 9, record + 26);
            writer.writeRecord(record);
        }
        writer.finish();
    }
    QFile::remove(path);
    QFile::rename(path + ".new", path);
    QFile::remove(folder + ArchiveTable::IndexName);
}

void BM_HistoryFromArchive(benchmark::State& state)
{
    ArchiveTable archive;
    if (!archive.open(dataFolder())) {
        state.SkipWithError("cannot open the benchmark archive");
        return;
    }
    ServiceClient client([](ServiceClient::Credentials&) { return false; });
    RateLookup lookup(archive, client);
    RateHistory history(lookup, client);
    const int days = int(state.range(0));
    const QDate first = LastDay.addDays(1 - days);
    TCursList list;
    for (auto _ : state) {
        if (!history.gatherSeries(Dollar, first, LastDay, list, false).isOk() || list.Count() != days) {
            state.SkipWithError("the history lacks days");
            return;
        }
        benchmark::DoNotOptimize(list.Items(days - 1).Rate[0]);
    }
    state.SetItemsProcessed(state.iterations() * days);
    // Seconds per day gathered: the same at both sizes when the gathering is linear.
    state.counters["per_day"] = benchmark::Counter(double(state.iterations()) * days,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HistoryFromArchive)->Arg(31)->Arg(46021)->Unit(benchmark::kMicrosecond);

// The writing of the gathered days as `kovrida --history` prints them (CSV, the default), time
// per day at both sizes.
void BM_HistoryWritten(benchmark::State& state)
{
    const int days = int(state.range(0));
    QList<RateSeriesWriter::Quotation> series;
    for (QDate day = LastDay.addDays(1 - days); day <= LastDay; day = day.addDays(1))
        series.append({day, 30.0 + (day.toJulianDay() % 997) / 100.0});
    const QString code = QStringLiteral("USD");
    for (auto _ : state)
        benchmark::DoNotOptimize(RateSeriesWriter::render(RateSeriesWriter::Format::Csv, code, series));
    state.SetItemsProcessed(state.iterations() * days);
    state.counters["per_day"] = benchmark::Counter(double(state.iterations()) * days,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HistoryWritten)->Arg(31)->Arg(46021)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    try {
        ensureArchive(dataFolder());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (argc == 2 && strcmp(argv[1], "--make-data") == 0) {
        std::printf("%s\n", qPrintable(dataFolder()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
