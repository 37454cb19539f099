#pragma once

#include "RatesService.h"
#include "archive/ArchiveTable.h"
#include "rates/RateLookup.h"
#include "rates/ServiceClient.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

// An archive in a temporary folder, the rate lookup over it and, when a test starts it, the local
// rates service with known quotations. Temporary downloads go to the folder too. Until the service
// starts nothing listens at the rates address, and the credentials dialog is always cancelled.
class RatesFixture
{
public:
    RatesFixture();
    ~RatesFixture();

    // Quotations as the service's JSON file takes them: {"dd.mm.yyyy": {"R01235": [nominal, "value"]}}.
    bool startService(const QJsonObject& rates, const QString& mode = QStringLiteral("normal"));
    QStringList requests() const;
    // Appends a rate of the currency.
    void store(CatalogueIndex index, QDate date, double curs);
    // Appends a rate written straight into the table, past the archive's check of a rate.
    void storeRaw(CatalogueIndex index, QDate date, double curs);
    // The archive's records of a currency, by date (a date twice means a duplicate).
    QList<std::pair<QDate, double>> records(CatalogueIndex index);

    static QString day(QDate date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

    QTemporaryDir dir;
    ArchiveTable archive;
    ServiceClient client;
    RateLookup lookup;
    std::unique_ptr<RatesService> service;
};
