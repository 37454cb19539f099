#include "rates/RateLookup.h"

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceQuoting.h"
#include "rates/RateDocuments.h"
#include "rates/ServiceClient.h"
#include "rates/ServicePaths.h"
#include "rates/TemporaryDocument.h"
#include "system/wholefile/FileErrorText.h"

#include <QFile>
#include <exception>
#include <stdexcept>

RateLookup::RateLookup(ArchiveTable& archive, ServiceClient& client, QObject* parent)
    : QObject(parent), m_archive(archive), m_archiveRates(archive), m_client(client)
{
}

bool RateLookup::GetCurs(bool online, int index, double& rate, QDate& date)
{
    // The archive first; it moves the date of a monthly currency to the first monthly date.
    const QDate asked = date;
    // The service's identifier and the monthly rule follow the date asked for: the service has
    // changed both for some currencies over the years.
    const bool monthly = ServiceQuoting::monthlyOn(index, asked);
    if (online && !monthly && asked == m_roundDate && m_roundRates.contains(index)) {
        rate = m_roundRates[index].rate;
        return m_roundRates[index].found;
    }
    if (m_archiveRates.GetCurs(index, rate, date))
        return true;
    bool found = false;
    const QString serviceId = ServiceQuoting::serviceIdOn(index, asked);
    // No document is asked for without a date: the service would get "00/00/0".
    if (!online || !date.isValid())
        return false;

    const QDate firstDate = date;
    const QDate lastDate = monthly ? date.addDays(1) : date;
    const TemporaryDocument file;

    if (!fetch(ServicePaths::dynamic(firstDate, lastDate, serviceId), file.fileName()))
        return false;
    const DocumentRate dynamic = ReadDynamicCurs(file.fileName(), date);
    if (!dynamic.valueText.isEmpty())
        storeResult(index, dynamic.valueText, dynamic.nominal, date, rate, found);
    file.remove();
    if (found)
        return true;

    if (!fetch(ServicePaths::daily(firstDate), file.fileName()))
        return false;
    const DocumentRate daily = ReadDailyCurs(file.fileName(), serviceId, date);
    if (!daily.valueText.isEmpty())
        storeResult(index, daily.valueText, daily.nominal, date, rate, found);
    return found;
}

RateLookup::Round::Round(RateLookup& lookup) : m_lookup(lookup)
{
    ++m_lookup.m_rounds;
}

RateLookup::Round::~Round()
{
    if (--m_lookup.m_rounds == 0) {
        m_lookup.m_roundDocuments.clear();
        m_lookup.m_roundRates.clear();
        m_lookup.m_roundDate = QDate();
        m_lookup.m_roundReason.clear();
    }
}

bool RateLookup::fetch(const QString& path, const QString& fileName)
{
    if (m_rounds == 0)
        return m_client.DownloadFile(path, fileName);
    const auto known = m_roundDocuments.constFind(path);
    if (known == m_roundDocuments.cend()) {
        RoundDocument document;
        try {
            document.downloaded = m_client.DownloadFile(path, fileName);
        } catch (...) {
            keepReason();
            throw;
        }
        keepReason();
        QFile file(fileName);
        if (document.downloaded && file.open(QIODevice::ReadOnly))
            document.body = file.readAll();
        m_roundDocuments.insert(path, document);
        return document.downloaded;
    }
    if (!known->downloaded)
        return false;
    // The document comes back as the download wrote it, so it is read as the first time.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(known->body) != known->body.size())
        throw std::runtime_error(QStringLiteral("Не удалось записать файл «%1»: %2")
                                     .arg(fileName, fileErrorText(file))
                                     .toStdString());
    return true;
}

void RateLookup::keepReason()
{
    if (m_roundReason.isEmpty())
        m_roundReason = m_client.errorString();
}

void RateLookup::TakeDaily(QDate date, const QList<int>& indexes)
{
    if (m_rounds == 0 || !date.isValid())
        return;
    QList<int> missing;
    for (const int index : indexes) {
        double rate = 0.0;
        QDate archived = date;
        if (index != RoubleIndex && !ServiceQuoting::monthlyOn(index, date) &&
            !m_archiveRates.GetCurs(index, rate, archived))
            missing.append(index);
    }
    if (missing.isEmpty())
        return;
    const TemporaryDocument file;
    if (!fetch(ServicePaths::daily(date), file.fileName()))
        return;
    m_roundDate = date;
    for (const int index : missing) {
        QDate quoted = date;
        const DocumentRate daily =
            ReadDailyCurs(file.fileName(), ServiceQuoting::serviceIdOn(index, date), quoted);
        if (quoted != date || daily.valueText.isEmpty())
            continue;
        RoundRate result;
        storeResult(index, daily.valueText, daily.nominal, date, result.rate, result.found);
        // Figures that are not a rate are left to the per-currency path, which may find others.
        if (result.found)
            m_roundRates.insert(index, result);
    }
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
