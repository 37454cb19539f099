#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QString>

// What the currency picker finds for a search text: a currency matches when its name contains
// the text, its letter code begins with it (in any case) or its digit code begins with it.
// An empty text matches every currency.
namespace CurrencySearch {

bool matches(CatalogueIndex index, const QString& text);

// "Доллар США — USD, 840": the name with the codes that tell currencies of one name apart.
QString caption(CatalogueIndex index);

} // namespace CurrencySearch
