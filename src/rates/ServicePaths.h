#pragma once

#include <QDate>
#include <QString>

// Request paths of the rates service's documents.
namespace ServicePaths {

// All currencies on one date.
QString daily(QDate date);
// One currency, by the service's identifier ("R01235", "R01020A"), over a period.
QString dynamic(QDate first, QDate last, const QString& serviceId);
// The service's list of the currencies it quotes daily, or of those it quotes monthly.
QString currencyList(bool monthly);

// The service's address: built in, or KOVRIDA_RATES_URL (scheme, host and port) when set.
QString baseUrl();

} // namespace ServicePaths
