#pragma once

#include "archive/ArchiveRead.h"
#include "catalogue/CatalogueIndex.h"
#include "rates/LookupResult.h"

#include <QDate>

class ArchiveTable;

// GetCurs without the network: the rate of a currency on a date as the archive holds it, the
// quotation in force on a date and the previous quotation, with the dates QuotationDates
// decides. The ticker composes its line from this alone. Every answer says when the archive
// could not be read; nothing throws.
class ArchiveRates
{
public:
    explicit ArchiveRates(ArchiveTable& archive);

    // Found when the archive holds the quotation for the date; `rate` is then roubles per unit and
    // `date` the quotation's date. A monthly currency is sought under the last two days of the
    // month before, and `date` moves to the first of them even when nothing is found, where the
    // service is asked next. Failed when the archive cannot be read.
    LookupResult GetCurs(CatalogueIndex index, double& rate, QDate& date) const;

    // The quotation in force on `date`: the archive's own quotation for the date or, when it has
    // none, the latest daily quotation before it that the service can still be answering with.
    ArchiveRead inForce(CatalogueIndex index, QDate date) const;

    // The latest quotation the archive holds before `date`, however old; for a currency the
    // service no longer quotes.
    ArchiveRead lastBefore(CatalogueIndex index, QDate date) const;

    // Found when the service no longer quotes the currency (its list does not name it) and the
    // archive holds no quotation of it on or after `date`: nothing is asked for it.
    LookupResult notQuotedOn(CatalogueIndex index, QDate date) const;

    // The quotation before the one dated `quotationDate`: the latest archived quotation before it
    // within the service's longest gap for a daily currency, the monthly quotation just before
    // for a monthly one. None when the archive holds none.
    ArchiveRead PrevCursDate(CatalogueIndex index, QDate quotationDate) const;

private:
    // The latest record of the currency dated from `from` back to `to`.
    ArchiveRead latest(CatalogueIndex index, QDate from, QDate to) const;

    ArchiveTable& m_archive;
};
