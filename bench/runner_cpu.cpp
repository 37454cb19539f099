// The ticker window at the fast speed (10 ms per step) with 30 currencies beside its repaint
// floor, a window of its size that only repaints its background at the same step, each for a
// given number of seconds (default 20); prints the share of one core this process used and,
// given the process id of the X server as the second argument, the share the X server used over
// the same time, from the user and system times in /proc/PID/stat. Run it on a real X server or
// Xvfb (tools/ticker_cpu.sh).
#include "archive/ArchiveTable.h"
#include "catalogue/ValutaSlots.h"
#include "formats/registry/Registry.h"
#include "rates/ArchiveRates.h"
#include "ticker/RunnerForm.h"
#include "ticker/RunnerLine.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// utime + stime of a process ("self" or a process id), in seconds.
double processSeconds(const QByteArray& process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(process)));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The repaint floor: a window of the ticker's size, kind and attributes that only fills its
// background, wholly, at every step of the same timer interval.
class FloorWindow : public QWidget
{
public:
    FloorWindow(QSize size, int interval) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(size);
        move(301, 140);
        connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        m_timer.start(interval);
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }

private:
    QTimer m_timer;
};

// Measures `seconds` of CPU time of this process and of the X server from one second after it
// is called, then calls `done` with the two shares of one core.
void measure(int seconds, const QByteArray& server, const std::function<void(double own, double x)>& done)
{
    struct Start
    {
        QElapsedTimer wall;
        double own = 0;
        double x = 0;
    };
    auto start = std::make_shared<Start>();
    const int settle = 1000; // the window is up and drawn
    QTimer::singleShot(settle, [start, server] {
        start->own = processSeconds("self");
        if (!server.isEmpty())
            start->x = processSeconds(server);
        start->wall.start();
    });
    QTimer::singleShot(settle + seconds * 1000, [start, server, done] {
        const double elapsed = start->wall.elapsed() / 1000.0;
        const double own = (processSeconds("self") - start->own) / elapsed;
        const double x = server.isEmpty() ? 0 : (processSeconds(server) - start->x) / elapsed;
        done(100 * own, 100 * x);
    });
}

void report(const char* what, double own, double x, bool withServer)
{
    if (withServer)
        std::printf("%-34s program %5.2f %%, X server %5.2f %%, together %5.2f %% of one core\n", what, own,
                    x, own + x);
    else
        std::printf("%-34s program %5.2f %% of one core\n", what, own);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const QByteArray server = argc > 2 ? QByteArray(argv[2]) : QByteArray();

    ArchiveTable archive;
    ArchiveRates rates(archive);
    ValutaSlots valuta;
    RunnerLine line(rates, valuta);
    for (int index = 1; index <= 30; ++index) {
        line.RunnerText[index] =
            valutaName(CatalogueIndex(index)) + QStringLiteral("  %1,%2").arg(index * 7).arg(1234 + index);
        line.RunnerChange[index] = QStringLiteral("  (+0,%1)").arg(index * 13);
        line.RunnerTrend[index] = quint8(index % 3);
    }

    QTemporaryDir dir;
    Registry registry(dir.filePath(QStringLiteral("Kovrida.reg")));
    QAction miRunner;
    miRunner.setCheckable(true);
    const int interval = RunnerSettings::interval(RunnerSettings::Speed::Fast);
    std::printf("%d s each at %d ms per step on %s, the repaint floor first, then the ticker\n", seconds,
                interval, qPrintable(QGuiApplication::platformName()));

    // The floor first, then the ticker at the fast speed, each measured alone.
    auto floor = std::make_unique<FloorWindow>(QSize(508, 24), interval);
    std::unique_ptr<TfmRunner> ticker;
    double floorTotal = 0;
    measure(seconds, server, [&](double own, double x) {
        report("repaint floor (background only):", own, x, !server.isEmpty());
        floorTotal = own + x;
        floor.reset();
        ticker = std::make_unique<TfmRunner>(line, registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"),
                                             &miRunner);
        ticker->SetSpeed(RunnerSettings::Speed::Fast);
        measure(seconds, server, [&](double tickerOwn, double tickerX) {
            report("ticker (30 currencies):", tickerOwn, tickerX, !server.isEmpty());
            if (floorTotal > 0)
                std::printf("ticker against the floor: %.2fx (goal 1.0x)\n",
                            (tickerOwn + tickerX) / floorTotal);
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
