// The ticker window at the fast speed (10 ms per step) with 30 currencies, for a given number of
// seconds (default 20); prints the share of one core this process used and, given the process id
// of the X server as the second argument, the share the X server used over the same time, from
// the user and system times in /proc/PID/stat. Run it on a real X server or Xvfb
// (tools/ticker_cpu.sh).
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
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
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
            valutaName(index) + QStringLiteral("  %1,%2").arg(index * 7).arg(1234 + index);
        line.RunnerChange[index] = QStringLiteral("  (+0,%1)").arg(index * 13);
        line.RunnerTrend[index] = quint8(index % 3);
    }

    QTemporaryDir dir;
    Registry registry(dir.filePath(QStringLiteral("Kovrida.reg")));
    QAction miRunner;
    miRunner.setCheckable(true);
    TfmRunner ticker(line, registry, QStringLiteral("\\Software\\Kervalon\\Kovrida"), &miRunner);
    ticker.SetSpeed(RunnerSettings::Speed::Fast);

    QElapsedTimer wall;
    double cpuAtStart = 0;
    double serverAtStart = 0;
    const int settle = 1000; // start measuring once the window is up
    QTimer::singleShot(settle, [&] {
        cpuAtStart = processSeconds("self");
        if (!server.isEmpty())
            serverAtStart = processSeconds(server);
        wall.start();
    });
    QTimer::singleShot(settle + seconds * 1000, [&] {
        const double cpu = processSeconds("self") - cpuAtStart;
        const double elapsed = wall.elapsed() / 1000.0;
        std::printf("ticker at %d ms per step on %s: %.2f s CPU in %.2f s = %.2f %% of one core\n",
                    RunnerSettings::interval(ticker.GetSpeed()), qPrintable(QGuiApplication::platformName()),
                    cpu, elapsed, 100.0 * cpu / elapsed);
        if (!server.isEmpty()) {
            const double serverCpu = processSeconds(server) - serverAtStart;
            std::printf("X server (process %s): %.2f s CPU = %.2f %% of one core\n", server.constData(),
                        serverCpu, 100.0 * serverCpu / elapsed);
            std::printf("together: %.2f %% of one core\n", 100.0 * (cpu + serverCpu) / elapsed);
        }
        QApplication::quit();
    });
    return QApplication::exec();
}
