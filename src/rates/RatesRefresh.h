#pragma once

#include "catalogue/CatalogueIndex.h"
#include "rates/LookupResult.h"
#include "rates/RatePresentation.h"
#include "rates/RefreshStatus.h"

#include <QDate>
#include <functional>

class RateLookup;
class ValutaSlots;

// Fills the rates board for one date: the rate of every watched currency, from the archive or,
// when allowed, from the service, with its change against the previous quotation.
class RatesRefresh
{
public:
    // Shows a presentation in the row of a currency.
    using RowDisplay = std::function<void(CatalogueIndex index, const RatePresentation& presentation)>;

    RatesRefresh(RateLookup& lookup, ValutaSlots& valuta, RowDisplay display);

    // Refreshes every watched currency, in catalogue order. Found when the date is today and a
    // rate was obtained: the hourly update has then done its job. An error that ended the
    // network part comes back failed or cancelled, once every row shows what the archive holds;
    // an archive that cannot be read ends the refresh where it is, failed.
    LookupResult RefreshRates(bool online, bool display, QDate date);

    // Asks the service whether it has quotations dated `date` (tomorrow's, once the bank has set
    // them), storing what its daily document quotes; the board and lastRefresh stay as they are.
    // Found when it has; failed when the archive cannot be read.
    LookupResult isQuotedOn(QDate date);

    // What the last RefreshRates found out, also when it ended by an error.
    const RefreshSummary& lastRefresh() const { return m_last; }

    // Obtains the rate of one currency and, with `display`, shows it in its row; GetCurs's
    // result, failed also when the archive cannot be read.
    LookupResult ShowCurs(CatalogueIndex index, bool online, bool display, QDate date);

private:
    QList<CatalogueIndex> watched() const; // the watched currencies, in catalogue order
    // Failed when the archive cannot be read.
    LookupResult refreshWatched(bool online, bool display, QDate date);

    RateLookup& m_lookup;
    ValutaSlots& m_valuta;
    RowDisplay m_display;
    RefreshSummary m_last;
    RefreshedRate m_shown; // the last rate ShowCurs obtained or showed from the archive
    RatePresentation::State m_shownState = RatePresentation::State::NotObtained;
};
