#pragma once

#include "archive/ArchiveTable.h"
#include "catalogue/ValutaSlots.h"
#include "rates/ArchiveRates.h"
#include "ticker/RunnerLine.h"

// A ticker line whose pieces the test sets itself; its rates come from a closed archive.
struct RunnerFixture
{
    ArchiveTable archive;
    ArchiveRates rates{archive};
    ValutaSlots valuta;
    RunnerLine line{rates, valuta};

    void set(int index, const QString& text, const QString& change = QString(), int trend = 0)
    {
        line.RunnerText[index] = text;
        line.RunnerChange[index] = change;
        line.RunnerTrend[index] = quint8(trend);
    }
};
