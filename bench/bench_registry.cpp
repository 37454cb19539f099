// Reading the settings file against its number of values: one key holding 10,000 to 160,000
// values and a tenth as many further keys. Google Benchmark fits the growth (expected: N).
//
//   bench_registry [benchmark options]
#include "formats/registry/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

QByteArray settingsText(int count)
{
    QByteArray text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Value" + QByteArray::number(i) +
                "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') + '\n';
    for (int i = 0; i < count / 10; ++i)
        text += "\n[HKEY_CURRENT_USER\\Software\\Other\\Key" + QByteArray::number(i) + "]\n\"A\"=\"b\"\n";
    return text;
}

void ReadSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Kovrida.reg"));
    {
        QFile file(fileName);
        const QByteArray text = settingsText(int(state.range(0)));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            throw std::runtime_error("cannot write the benchmark settings");
    }
    for (auto _ : state) {
        Registry registry(fileName);
        benchmark::DoNotOptimize(registry.OpenKey(QStringLiteral("\\Software\\Kervalon\\Kovrida"), false));
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(ReadSettings)
    ->RangeMultiplier(2)
    ->Range(10000, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
