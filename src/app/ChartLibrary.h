#pragma once

#include "chart/ChartWindowEntry.h"

#include <QString>

// The chart window's library (ProgramLibrary), loaded at the first chart.
class ChartLibrary
{
public:
    // The library's entry point; null when the library could not be loaded, and errorString()
    // says why.
    static ChartWindowEntry entry();
    static QString errorString();
};
