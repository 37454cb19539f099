// The archive page on an archive of bench_archive (122 currencies, one rate a day each): loading one
// currency into the grid, sorting it by a title click and drawing the grid.
//
//   bench_archivepage [--records=N] [benchmark options]   (N as for bench_archive: 1,000,000 unless
//                                                         given; bench_archive makes the data)
#include "BenchArchive.h"
#include "archive/ArchivePage.h"
#include "archive/ArchiveTable.h"
#include "catalogue/ValutaSlots.h"
#include "widgets/DataGrid.h"
#include "widgets/MemoryTableModel.h"
#include "widgets/SaveDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

int Days = 8200;
constexpr int Dollar = 31;

QString dataFolder()
{
    return BenchArchive::folder(Days);
}

struct Page
{
    Page()
    {
        archive.open(dataFolder());
        page = std::make_unique<ArchivePage>(archive, valuta, dialog, [] { return QDate(2010, 6, 15); });
        page->resize(360, 480);
        page->show();
        box = page->findChild<QComboBox*>("cbValuta");
        box->setCurrentIndex(Dollar);
        // The dollar loaded as a user picks it: the cursor key onto it from the currency below.
        pick(Qt::Key_Up);
    }

    // A cursor key on the currency list, which picks and loads the currency it lands on.
    void pick(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    }

    ArchiveTable archive;
    ValutaSlots valuta;
    SaveDialog dialog{nullptr};
    std::unique_ptr<ArchivePage> page;
    QComboBox* box = nullptr;
};

// Made and destroyed in main(), within the application's life: widgets must not outlive it.
Page* thePage = nullptr;

Page& page()
{
    return *thePage;
}

// A load reads the currency's records through the index and fills, sorts and positions the grid:
// each step picks the dollar's neighbour or the dollar again with a cursor key, as a user walks the
// list; both have a rate every day.
void BM_LoadCurrency(benchmark::State& state)
{
    ArchivePage& archivePage = *page().page;
    const MemoryTableModel* rows = archivePage.findChild<MemoryTableModel*>("taArchive");
    for (auto _ : state) {
        const bool down = archivePage.valutaIndex() == CatalogueIndex(Dollar);
        page().pick(down ? Qt::Key_Down : Qt::Key_Up);
        if (archivePage.valutaIndex() != CatalogueIndex(down ? Dollar + 1 : Dollar))
            state.SkipWithError("the key loaded no other currency");
        else if (rows->rowCount() != Days)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_LoadCurrency)->Unit(benchmark::kMillisecond);

// A title click on the loaded rows.
void BM_SortByRate(benchmark::State& state)
{
    DataGrid* grid = page().page->findChild<DataGrid*>("dbArchive");
    for (auto _ : state)
        grid->pressTitle(1);
}
BENCHMARK(BM_SortByRate)->Unit(benchmark::kMillisecond);

// Drawing the grid at a place far down the list, as a scroll does.
void BM_ScrollAndPaint(benchmark::State& state)
{
    DataGrid* grid = page().page->findChild<DataGrid*>("dbArchive");
    QScrollBar* bar = grid->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 997) % (bar->maximum() + 1));
        benchmark::DoNotOptimize(grid->viewport()->grab());
    }
}
BENCHMARK(BM_ScrollAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Days = BenchArchive::takeDays(argc, argv);
    QApplication app(argc, argv);
    if (!QFile::exists(dataFolder() + ArchiveTable::FileName)) {
        std::fprintf(stderr, "run bench_archive first: it makes the archive\n");
        return 1;
    }
    Page instance;
    thePage = &instance;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    thePage = nullptr;
    return 0;
}
