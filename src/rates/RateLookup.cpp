#include "RateLookup.h"

#include "ArchiveTable.h"
#include "Catalogue.h"
#include "PrivateFolder.h"
#include "RateDocuments.h"
#include "ServiceClient.h"
#include "ServicePaths.h"
#include "ServiceQuoting.h"

#include <QFile>
#include <exception>

RateLookup::RateLookup(ArchiveTable& archive, ServiceClient& client, XmlScanner& parser, QObject* parent)
    : QObject(parent), m_archive(archive), m_client(client), m_parser(parser)
{
}

QDate RateLookup::firstMonthlyDate(QDate date)
{
    return QDate(date.year(), date.month(), 1).addDays(-2);
}

bool RateLookup::GetCurs(bool online, int index, double& rate, QDate& date)
{
    bool found = false;
    if (index == RoubleIndex) {
        rate = 1.0;
        return true;
    }
    // The service's identifier and the monthly rule follow the date asked for: the service has
    // changed both for some currencies over the years.
    const QString serviceId = ServiceQuoting::serviceIdOn(index, date);
    const bool monthly = ServiceQuoting::monthlyOn(index, date);

    // The archive first. A monthly currency is looked up under the last two days of the
    // month before; the date argument moves to the first of them whatever happens later.
    if (monthly) {
        date = firstMonthlyDate(date);
        found = m_archive.LocateCurs(index, date) || m_archive.LocateCurs(index, date.addDays(1));
    } else {
        found = m_archive.LocateCurs(index, date);
    }
    if (found) {
        rate = m_archive.curs();
        if (monthly)
            date = m_archive.cursDate();
        return true;
    }
    // No document is asked for without a date: the service would get "00/00/0".
    if (!online || !date.isValid())
        return false;

    const QDate firstDate = date;
    const QDate lastDate = monthly ? date.addDays(1) : date;
    const QString file = GetTempDir() + QStringLiteral("TMP.txt");

    if (!m_client.DownloadFile(ServicePaths::dynamic(firstDate, lastDate, serviceId), file))
        return false;
    const DocumentRate dynamic = ReadDynamicCurs(m_parser, file, date);
    if (!dynamic.valueText.isEmpty())
        storeResult(index, dynamic.valueText, dynamic.nominal, date, rate, found);
    QFile::remove(file);
    if (found)
        return true;

    if (!m_client.DownloadFile(ServicePaths::daily(firstDate), file))
        return false;
    const DocumentRate daily = ReadDailyCurs(m_parser, file, serviceId, date);
    if (!daily.valueText.isEmpty())
        storeResult(index, daily.valueText, daily.nominal, date, rate, found);
    QFile::remove(file);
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
