#pragma once

#include "catalogue/CatalogueIndex.h"

class QString;
class RateLookup;
class SaveDialog;
class ServiceClient;

// The chart window lives in a shared library of its own, which the program loads when a user
// first opens a chart: with Qt Charts, print support and Qt SVG behind it, it would otherwise
// weigh on every start. Its one entry point, exported under ChartWindowEntryName: shows the
// chart of the currency `valutaIndex` in a modal window titled `title` until the user closes it.
extern "C" void kovridaChartWindow(CatalogueIndex valutaIndex, const QString& title, RateLookup& lookup,
                                   ServiceClient& client, SaveDialog& saveDialog);
using ChartWindowEntry = decltype(&kovridaChartWindow);
inline constexpr const char* ChartWindowEntryName = "kovridaChartWindow";
