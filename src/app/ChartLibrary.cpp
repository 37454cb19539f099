/*
 * Looks up the chart window's entry point by name in one library object, which both functions
 * share so that errorString() speaks of entry()'s attempt.
 */
#include "app/ChartLibrary.h"

#include "system/library/ProgramLibrary.h"

namespace {

ProgramLibrary& library()
{
    static ProgramLibrary chartLibrary(QStringLiteral(KOVRIDA_CHART_LIBRARY));
    return chartLibrary;
}

} // namespace

ChartWindowEntry ChartLibrary::entry()
{
    return reinterpret_cast<ChartWindowEntry>(library().resolve(ChartWindowEntryName));
}

QString ChartLibrary::errorString()
{
    return QStringLiteral("Окно графика не открыть: %1.").arg(library().errorString());
}
