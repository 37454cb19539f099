#pragma once

#include <QDate>
#include <QString>

// Request paths of the rates service's two documents.
namespace ServicePaths {

// All currencies on one date.
QString daily(QDate date);
// One currency, by its service code, over a period.
QString dynamic(QDate first, QDate last, int serviceCode);
// The service's identifier of a currency: "R0" and its service code.
QString currencyId(int serviceCode);

// The service's address: built in, or KOVRIDA_RATES_URL (scheme, host and port) when set.
QString baseUrl();

} // namespace ServicePaths
