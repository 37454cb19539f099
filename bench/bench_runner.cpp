// One paint of the ticker line with 30 watched currencies, the work the ticker does on every
// timer tick (up to 100 times a second at the fast speed): the line copied from the strip it was
// drawn into. Beside it the same paint when the line changed since the last one, so that the
// strip is drawn anew, as after a refresh of the rates.
#include "archive/ArchiveTable.h"
#include "catalogue/ValutaSlots.h"
#include "rates/ArchiveRates.h"
#include "ticker/RunnerLine.h"
#include "ticker/RunnerPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

struct Line
{
    ArchiveTable archive;
    ArchiveRates rates{archive};
    ValutaSlots valuta;
    RunnerLine line{rates, valuta};

    Line()
    {
        for (int index = 1; index <= 30; ++index) {
            line.RunnerText[index] = valutaName(CatalogueIndex(index)) +
                                     QStringLiteral("  %1,%2").arg(index * 7).arg(1234 + index);
            if (index % 3 != 0)
                line.RunnerChange[index] =
                    QStringLiteral("  (%1%2)").arg(index % 2 ? "+" : "-").arg(index * 0.0123);
            line.RunnerTrend[index] = quint8(index % 3);
        }
    }
};

void paintLine(benchmark::State& state, int width, bool changing)
{
    Line fixture;
    RunnerPainter runnerPainter(fixture.line);
    runnerPainter.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QImage image(width, 23, QImage::Format_ARGB32_Premultiplied);
    int scrollPos = 0;
    for (auto _ : state) {
        if (changing)
            fixture.line.RunnerTrend[1] = fixture.line.RunnerTrend[1] == 1 ? 2 : 1;
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::black);
        scrollPos = runnerPainter.paint(painter, image.size(), scrollPos - 1);
        benchmark::DoNotOptimize(scrollPos);
    }
}

void BM_PaintLine30(benchmark::State& state)
{
    paintLine(state, int(state.range(0)), false);
}
BENCHMARK(BM_PaintLine30)->Arg(508)->Arg(1920)->Unit(benchmark::kMicrosecond);

void BM_RedrawLine30(benchmark::State& state)
{
    paintLine(state, int(state.range(0)), true);
}
BENCHMARK(BM_RedrawLine30)->Arg(508)->Arg(1920)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
