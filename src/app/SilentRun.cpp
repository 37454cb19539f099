#include "app/SilentRun.h"

#include "app/CommandLineSwitch.h"
#include "app/ListedCatalogue.h"
#include "app/MainSettings.h"
#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceListFile.h"
#include "formats/registry/Registry.h"
#include "rates/RateLookup.h"
#include "rates/RatesRefresh.h"
#include "rates/ServiceClient.h"
#include "rates/ServiceCurrencyList.h"
#include "system/clock/Clock.h"
#include "system/net/CredentialStore.h"

#include <chrono>
#include <memory>

namespace {

// A silent run from cron outwaits another copy's fetch of the archive.
constexpr std::chrono::seconds ArchiveWait{30};

// Each watched rate the refresh did not obtain, by name.
void reportMissingRates(const RefreshSummary& summary, SilentRunReport& report)
{
    for (const auto& [index, reason] : summary.missing) {
        report.rateNotFetched(
            QStringLiteral("Курс «%1» на %2 не получен: %3")
                .arg(valutaName(index), summary.date.toString(QStringLiteral("dd.MM.yyyy")),
                     reason.isEmpty() ? QStringLiteral("в ответе сервиса его нет") : reason));
    }
}

} // namespace

SilentRunReport SilentRun::run(const QStringList& arguments, const QString& archiveFolder)
{
    SilentRunReport report;
    ValutaSlots valuta = slotsOfListedCatalogue();
    // Nobody is there to answer the proxy's question; credentials kept in the keyring still serve.
    ServiceClient client([](ServiceClient::Credentials&) { return false; });
    client.setCredentialStore(std::make_unique<CredentialStore>(QStringLiteral("Kovrida")));
    ArchiveTable archive;
    RateLookup lookup(archive, client);
    ServiceCurrencyList currencyList(client);
    RatesRefresh refresh(lookup, valuta, [](CatalogueIndex, const RatePresentation&) {});

    if (!archive.open(archiveFolder, ArchiveWait))
        report.archiveNotUsable(archive.errorString());
    if (!archive.conversionError().isEmpty())
        report.archiveNotConverted(archive.conversionError());

    Registry registry;
    MainSettings settings;
    settings.load(registry, valuta);
    currencyList.load(ServiceListFile::defaultFileName());
    // The first round of a day that asks the service for a single currency renews its list first.
    lookup.setBeforeFirstRequest([&currencyList] { return currencyList.refreshIfStale(Clock::today()); });
    valuta.repairOrder();

    const bool online = FindCmdLineSwitch(arguments, QStringLiteral("g"));
    const LookupResult refreshed = refresh.RefreshRates(online, true, Clock::today());
    if (online)
        reportMissingRates(refresh.lastRefresh(), report);
    if (!refreshed.isOk())
        report.rateNotFetched(refreshed.message());
    else
        for (const QString& notice : refresh.lastRefresh().notices)
            report.notice(notice);

    // The window's state too, though no window was made: the next start with one restores it.
    settings.save(registry, valuta);
    return report;
}
