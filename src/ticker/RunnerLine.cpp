#include "ticker/RunnerLine.h"

#include "catalogue/ValutaSlots.h"
#include "formats/format/FormatFloat.h"
#include "rates/ArchiveRates.h"
#include "rates/RatePresentation.h"
#include "system/clock/Clock.h"

RunnerLine::RunnerLine(const ArchiveRates& rates, const ValutaSlots& valuta)
    : RunnerText(std::size_t(valuta.count())), RunnerChange(std::size_t(valuta.count())),
      RunnerTrend(std::size_t(valuta.count())), m_rates(rates), m_valuta(valuta)
{
}

bool RunnerLine::BuildRunnerText()
{
    const QDate today = Clock::today();
    bool anyRate = false;
    for (const CatalogueIndex index : m_valuta.indices()) {
        RunnerText[std::size_t(index.row())].clear();
        if (m_valuta[index].Visible && compose(index, today))
            anyRate = true;
    }
    return anyRate;
}

bool RunnerLine::compose(CatalogueIndex index, QDate today)
{
    const auto at = std::size_t(index.row());
    // The quotation in force today as the archive holds it, else the one today's refresh got.
    QDate date = today;
    double rate = 0.0;
    // An archive that cannot be read has no quotation to show.
    if (const ArchiveRead inForce = m_rates.inForce(index, today); inForce.found()) {
        date = inForce.date();
        rate = inForce.rate();
    } else {
        const TValutaSlot& slot = m_valuta[index];
        if (!slot.TodayCursDate.isValid())
            return false;
        date = slot.TodayCursDate;
        rate = slot.TodayCurs;
    }
    RunnerText[at] =
        valutaName(index) + QStringLiteral("  ") + FormatFloat(RatePresentation::NumberFormat, rate);
    RunnerTrend[at] = Unchanged;
    RunnerChange[at].clear();

    // The same previous quotation as the board's row, so that both show the same change. A
    // previous rate of 0 is a damaged record, not a quotation: the board shows no change for it.
    const std::optional<double> previous = m_rates.PrevCursDate(index, date).foundRate();
    const RatePresentation::Trend trend = RatePresentation::trendOf(rate, previous);
    if (trend == RatePresentation::Trend::Unchanged)
        return true;
    RunnerTrend[at] = trend == RatePresentation::Trend::Rose ? Rose : Fell;
    RunnerChange[at] = QStringLiteral("  (%1)").arg(RatePresentation::changeText(rate, previous));
    return true;
}
