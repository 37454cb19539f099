#pragma once

#include "chart/ChartWindowEntry.h"

#include <QString>

// The chart window's library, found and loaded at the first chart: beside the program (the build
// tree, a program folder) or where it is installed beside it, never through the library search
// path.
class ChartLibrary
{
public:
    // The library's entry point, loaded once per process; null when the library could not be
    // loaded, and errorString() says why.
    static ChartWindowEntry entry();
    static QString errorString();
};
