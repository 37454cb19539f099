#include "RateLookup.h"

#include "ArchiveTable.h"
#include "Catalogue.h"
#include "RateDocuments.h"
#include "ServiceClient.h"
#include "ServicePaths.h"
#include "ServiceQuoting.h"
#include "TemporaryDocument.h"

#include <exception>

RateLookup::RateLookup(ArchiveTable& archive, ServiceClient& client, QObject* parent)
    : QObject(parent), m_archive(archive), m_archiveRates(archive), m_client(client)
{
}

bool RateLookup::GetCurs(bool online, int index, double& rate, QDate& date)
{
    // The archive first; it moves the date of a monthly currency to the first monthly date.
    const QDate asked = date;
    if (m_archiveRates.GetCurs(index, rate, date))
        return true;
    bool found = false;
    // The service's identifier and the monthly rule follow the date asked for: the service has
    // changed both for some currencies over the years.
    const QString serviceId = ServiceQuoting::serviceIdOn(index, asked);
    const bool monthly = ServiceQuoting::monthlyOn(index, asked);
    // No document is asked for without a date: the service would get "00/00/0".
    if (!online || !date.isValid())
        return false;

    const QDate firstDate = date;
    const QDate lastDate = monthly ? date.addDays(1) : date;
    const TemporaryDocument file;

    if (!m_client.DownloadFile(ServicePaths::dynamic(firstDate, lastDate, serviceId), file.fileName()))
        return false;
    const DocumentRate dynamic = ReadDynamicCurs(file.fileName(), date);
    if (!dynamic.valueText.isEmpty())
        storeResult(index, dynamic.valueText, dynamic.nominal, date, rate, found);
    file.remove();
    if (found)
        return true;

    if (!m_client.DownloadFile(ServicePaths::daily(firstDate), file.fileName()))
        return false;
    const DocumentRate daily = ReadDailyCurs(file.fileName(), serviceId, date);
    if (!daily.valueText.isEmpty())
        storeResult(index, daily.valueText, daily.nominal, date, rate, found);
    return found;
}

void RateLookup::storeResult(int index, const QString& valueText, int nominal, QDate date, double& rate,
                             bool& found)
{
    // Figures that are not a rate leave `found` false; a rate that cannot be stored is still
    // returned as found. Either way the rate reads 0 and the failure stops here.
    const std::optional<double> value = rateFromValue(valueText, nominal, date);
    if (!value) {
        rate = 0;
        return;
    }
    rate = *value;
    found = true;
    if (StoreRate(index, date, rate, Existing::Replace) == StoreOutcome::Failed)
        rate = 0;
}

RateLookup::StoreOutcome RateLookup::StoreRate(int index, QDate date, double rate, Existing existing)
{
    if (!m_archive.isOpen())
        return StoreOutcome::ArchiveClosed;
    try {
        if (m_archive.LocateCurs(index, date)) {
            if (existing == Existing::Keep)
                return StoreOutcome::Kept;
            m_archive.edit();
        } else {
            m_archive.append();
            m_archive.setValutaId(valutaInfo(index).ValutaId);
            m_archive.setCursDate(date);
        }
        m_archive.setCurs(rate);
        m_archive.post();
    } catch (const std::exception&) {
        m_archive.cancel();
        return StoreOutcome::Failed;
    }
    emit rateStored(index);
    return StoreOutcome::Stored;
}
