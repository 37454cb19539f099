#pragma once

#include "catalogue/CatalogueIndex.h"
#include "rates/LookupResult.h"

#include <QDate>
#include <QString>
#include <QStringList>

class RateLookup;

// What a result field of the converter shows after a conversion.
struct ConversionResult
{
    double value = 0.0;    // rounded to the result's decimal places; 0 when a rate is unknown
    QString displayFormat; // CurrencyConverter::KnownFormat or UnknownFormat
    QString hint;          // "Сумма на dd.mm.yyyy" (the date of the rates used); empty when unknown
    // An error that ended the lookups early (a cancelled credentials dialog, an archive that
    // cannot be read...): nothing else of the result is to be shown.
    LookupResult lookup = LookupResult::ok();

    bool known() const { return !hint.isEmpty(); }
};

// The converter's arithmetic: a sum in one currency expressed in another at the official rates
// of a date, and the markup added to it.
class CurrencyConverter
{
public:
    static const QString InitialFormat; // ",0.00##": the result fields before the first conversion
    static const QString KnownFormat;   // ",0.00######": a converted sum
    static const QString UnknownFormat; // "(неизвестно)": a rate was missing or 0
    static constexpr int MaxDecimals = 4;

    explicit CurrencyConverter(RateLookup& lookup);

    // `sum` of the currency `from` in the currency `into` (catalogue indices), rounded half away
    // from zero to `decimals` places. Both rates may be fetched from the rates service. The
    // target's rate is asked for at the date the source's lookup left, so a source quoted
    // monthly takes the target to the date of its quotation; the hint names the date as both
    // lookups left it. A missing source rate leaves the target unasked. An error of the lookups
    // comes back in the result's `lookup`.
    ConversionResult convert(double sum, CatalogueIndex from, CatalogueIndex into, QDate date,
                             int decimals) const;

    // The total of an already rounded sum with a markup of `percent`, rounded the same way.
    static double withMarkup(double sum, double percent, int decimals);

private:
    // The rate of one side at `date`, which the lookup may move; the archive's quotation in force
    // when nothing is found for the date itself, with a line for the hint in `archived`. Not found
    // when neither has one; failed when the archive cannot be read.
    LookupResult rateOf(CatalogueIndex index, QDate& date, double& rate, QStringList& archived) const;

    RateLookup& m_lookup;
};
