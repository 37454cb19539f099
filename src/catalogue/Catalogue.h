#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

struct ServiceListItem;

// One currency the program knows. A currency is referred to everywhere by its index in the
// catalogue; index 0 is the rouble, against which all rates are quoted.
struct TValutaInfo
{
    int ValutaId;                   // ISO 4217 numeric code; key in the archive and in setting names
    int ServiceCode;                // the rates service's number: its identifier is "R0" and this number
    const char* Name;               // Russian display name, UTF-8
    bool Monthly;                   // quoted by the service once a month, at least in its early years
    const char* ServiceSuffix = ""; // letter the service puts after the number (R01020A), if any
    const char* CharCode = "";      // ISO 4217 letter code (the code of its time for a currency gone)
};

// Rows 0..122 are the original catalogue; the built-in ones after them came with today's service.
// The rows after the built-in ones come from the service's own list (setListedValuta).
inline constexpr int BuiltInValutaCount = 136;
inline constexpr CatalogueIndex RoubleIndex{0};
inline constexpr int OriginalValutaCount = 123;
// A board position is kept in a byte, so no more rows than that.
inline constexpr int MaxValutaCount = 256;

// The number of rows of this run: the built-in ones and those the service's list added.
int valutaCount();
// Every row of this run, the rouble first; and every row but the rouble's.
inline auto valutaIndices()
{
    return catalogueRange(0, valutaCount());
}
inline auto foreignValutaIndices()
{
    return catalogueRange(1, valutaCount());
}
// True when the index is one of this run's rows.
inline bool inCatalogue(CatalogueIndex index)
{
    return index.row() >= 0 && index.row() < valutaCount();
}

// Makes the rows after the built-in ones those of the service's list that no earlier row
// carries, in the list's order. Everything sized by the catalogue is made after this.
void setListedValuta(const QList<ServiceListItem>& items);

const TValutaInfo& valutaInfo(CatalogueIndex index);
QString valutaName(CatalogueIndex index);
// The service's built-in identifier of the currency: "R0", its number and its letter suffix.
QString valutaServiceId(CatalogueIndex index);
// The catalogue index of a letter code, in any case; none when no row bears it.
std::optional<CatalogueIndex> valutaIndexOfCode(const QString& code);
// The catalogue index of the currency that carries this ValutaId; none when none does.
std::optional<CatalogueIndex> valutaIndexOfId(int valutaId);
