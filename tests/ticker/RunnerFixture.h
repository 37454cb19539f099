#pragma once

#include "ArchiveTable.h"
#include "RateLookup.h"
#include "RunnerLine.h"
#include "ServiceClient.h"
#include "ValutaSlots.h"
#include "XmlScanner.h"

// A ticker line whose pieces the test sets itself; its lookup stands over a closed archive.
struct RunnerFixture
{
    ArchiveTable archive;
    ServiceClient client{{}};
    XmlScanner parser;
    RateLookup lookup{archive, client, parser};
    ValutaSlots valuta;
    RunnerLine line{lookup, valuta};

    void set(int index, const QString& text, const QString& change = QString(), int trend = 0)
    {
        line.RunnerText[index] = text;
        line.RunnerChange[index] = change;
        line.RunnerTrend[index] = quint8(trend);
    }
};
