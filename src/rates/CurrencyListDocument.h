#pragma once

#include "catalogue/ServiceQuoting.h"

#include <QList>
#include <QString>
#include <optional>

// Reads the service's currency list (XML_valFull) in `fileName`: one item per `Item` element
// with a well-formed identifier, marked daily or not as `daily` says. None when the document is
// not such a list (an HTML page, an error text, a cut-off answer without its root).
std::optional<QList<ServiceListItem>> ReadCurrencyList(const QString& fileName, bool daily);
