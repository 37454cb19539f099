#pragma once

#include "rates/LookupResult.h"

#include <QDate>
#include <QString>

class ServiceClient;

// The program's copy of the service's currency list, kept beside the settings: read at start,
// fetched again by the first round of a day that must ask the service for a single currency (a
// round that the archive and the day's daily document serve needs no list), and handed to the
// lookups. Without the
// network, or with an answer that cannot be read, the copy kept before goes on serving; an
// answer never takes a currency away.
class ServiceCurrencyList
{
public:
    explicit ServiceCurrencyList(ServiceClient& client);

    // Reads the kept copy (none is fine) and hands its items to the lookups.
    void load(const QString& fileName);

    // When the copy was fetched before `today`: fetches the daily and the monthly list and,
    // when both can be read, merges them into the copy and saves it. Found when the copy was
    // renewed (not found also when the renewed copy serves this run but cannot be saved). A
    // failed or cancelled download of ServiceClient::DownloadFile comes back as it is.
    LookupResult refreshIfStale(QDate today);

    QString errorString() const { return m_error; }

private:
    ServiceClient& m_client;
    QString m_fileName;
    QDate m_fetched;
    QString m_error;
};
