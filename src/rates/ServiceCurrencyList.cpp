/*
 * Keeps the service's list of currencies current, at most one successful fetch a day. load must
 * come first: it sets the file name and hands the saved items to ServiceQuoting. refreshIfStale
 * then downloads the monthly and daily lists, merges them into the saved copy and publishes the
 * result before saving it.
 */
#include "rates/ServiceCurrencyList.h"

#include "catalogue/ServiceListFile.h"
#include "catalogue/ServiceQuoting.h"
#include "rates/CurrencyListDocument.h"
#include "rates/ServiceClient.h"
#include "rates/ServicePaths.h"
#include "rates/TemporaryDocument.h"

ServiceCurrencyList::ServiceCurrencyList(ServiceClient& client) : m_client(client)
{
}

void ServiceCurrencyList::load(const QString& fileName)
{
    m_fileName = fileName;
    ServiceListFile copy;
    copy.load(fileName);
    m_fetched = copy.fetched;
    ServiceQuoting::setListItems(copy.items);
}

LookupResult ServiceCurrencyList::refreshIfStale(QDate today)
{
    // A list fetched today is left alone; one fetched yesterday, or with no valid date, is asked
    // for again.
    if (m_fileName.isEmpty() || (m_fetched.isValid() && m_fetched >= today))
        return LookupResult::ok(false);
    const TemporaryDocument file;
    QList<ServiceListItem> answer;
    // The daily list last, so that an item the service names in both counts as daily.
    for (const bool monthly : {true, false}) {
        const LookupResult downloaded =
            m_client.DownloadFile(ServicePaths::currencyList(monthly), file.fileName());
        // Nothing has been changed yet, so a failure in either list keeps the old items and date,
        // and the next call tries again.
        if (!downloaded.found()) {
            m_error = QStringLiteral("Список валют не получен.");
            return downloaded;
        }
        const std::optional<QList<ServiceListItem>> items = ReadCurrencyList(file.fileName(), !monthly);
        file.remove();
        // An empty monthly list is accepted, an empty daily one counts as unreadable.
        if (!items || (!monthly && items->isEmpty())) {
            m_error = QStringLiteral("Список валют не прочитан.");
            return LookupResult::ok(false);
        }
        answer = ServiceQuoting::merge(answer, *items, today);
    }

    ServiceListFile copy;
    copy.load(m_fileName);
    copy.items = ServiceQuoting::merge(copy.items, answer, today);
    copy.fetched = today;
    // The answer serves this run even when the copy cannot be saved.
    m_fetched = today;
    ServiceQuoting::setListItems(copy.items);
    // The result is then not found, yet m_fetched is already today, so this object does not
    // download again today.
    if (!copy.save(m_fileName)) {
        m_error = copy.errorString();
        return LookupResult::ok(false);
    }
    return LookupResult::ok();
}
