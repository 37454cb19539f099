#pragma once

#include "catalogue/Catalogue.h"

#include <QDate>
#include <QString>
#include <vector>

class ArchiveRates;
class ValutaSlots;

// The line of watched rates that the ticker scrolls: per currency index (rouble aside) a name piece, a
// change piece and the trend that decides its colour. Composed from the archive only, plus the
// quotation of today that the rates refresh remembered, so it never goes to the network.
class RunnerLine
{
public:
    enum Trend : quint8
    {
        Unchanged = 0,
        Rose = 1,
        Fell = 2
    };

    // Holds a piece for every currency of `valuta`.
    RunnerLine(const ArchiveRates& rates, const ValutaSlots& valuta);

    // Recomposes the pieces of every watched currency for today. True when at least one of them
    // has a rate, that is when there is anything to show.
    bool BuildRunnerText();

    const ValutaSlots& valuta() const { return m_valuta; }

    // The name and rate, "Евро  34,5678"; empty when the currency is not on the ticker.
    std::vector<QString> RunnerText;
    // The change against the previous quotation, "  (+0,1234)"; empty when there is none.
    std::vector<QString> RunnerChange;
    std::vector<quint8> RunnerTrend;

private:
    bool compose(CatalogueIndex index, QDate today);

    const ArchiveRates& m_rates;
    const ValutaSlots& m_valuta;
};
