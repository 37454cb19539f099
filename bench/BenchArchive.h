#pragma once

#include <QDir>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>

// The generated archives the benchmarks share: the first 122 currencies of the catalogue, one rate
// a day each, in $KOVRIDA_BENCH_DATA/<records>/ (default: ./bench-data/<records>/).
namespace BenchArchive {

constexpr int Currencies = 122;
constexpr long DefaultRecords = 1000000;

// Takes --records=N out of the arguments and gives the days of the archive for N records (or for
// DefaultRecords): whole tens of days, so 1,000,000 asked gives the 1,000,400 records of 8,200 days.
inline int takeDays(int& argc, char** argv)
{
    long records = DefaultRecords;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0) {
            records = std::max(1L, std::atol(argv[i] + 10));
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    return int((records + Currencies * 10 - 1) / (Currencies * 10) * 10);
}

// The folder of the archive of `days` days, ending in '/'.
inline QString folder(int days)
{
    return QDir(qEnvironmentVariable("KOVRIDA_BENCH_DATA", QStringLiteral("bench-data")) + u'/' +
                QString::number(qint64(Currencies) * days))
               .absolutePath() +
           u'/';
}

} // namespace BenchArchive
