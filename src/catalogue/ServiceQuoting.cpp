/*
 * Answers which identifier a currency has on a date and whether the monthly rule applies then,
 * from built-in switch dates and one process-wide list of service items. The list starts empty and
 * is replaced whole by setListItems; until then the lookups rest on the catalogue and the built-in
 * dates. For a monthly row, monthlyOn first asks serviceIdOn for the identifier and then compares
 * the date with that identifier's switch day. Apart from this state, merge works only on its
 * arguments, so its result takes effect once it is handed to setListItems.
 */
#include "catalogue/ServiceQuoting.h"

#include "catalogue/Catalogue.h"

#include <QHash>
#include <algorithm>

namespace ServiceQuoting {

namespace {

QList<ServiceListItem>& items()
{
    static QList<ServiceListItem> list;
    return list;
}

// The pointer goes into the shared list, so it must not be kept across a setListItems call.
const ServiceListItem* findItem(const QString& id)
{
    for (const ServiceListItem& item : items()) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// The built-in day wins because the list's day is only when the program first saw the item as
// daily, which can be later than the real switch.
QDate dailySince(const QString& serviceId)
{
    const QDate builtIn = builtInDailySince(serviceId);
    if (builtIn.isValid())
        return builtIn;
    const ServiceListItem* item = findItem(serviceId);
    return item && item->daily ? item->since : QDate();
}

} // namespace

QDate builtInDailySince(const QString& serviceId)
{
    // From February 2010 on, the service quotes these every working day (they joined the daily
    // list at the turn of that year).
    static const QDate since2010(2010, 2, 1);
    // Quoted daily in the service's documents of November 2023; the earlier day of their switch
    // is not built in.
    static const QDate since2023(2023, 11, 2);
    static const QHash<QString, QDate> dates{
        {QStringLiteral("R01020A"), since2010}, {QStringLiteral("R01060"), since2010},
        {QStringLiteral("R01100"), since2010},  {QStringLiteral("R01115"), since2010},
        {QStringLiteral("R01135"), since2010},  {QStringLiteral("R01270"), since2010},
        {QStringLiteral("R01370"), since2010},  {QStringLiteral("R01375"), since2010},
        {QStringLiteral("R01435"), since2010},  {QStringLiteral("R01500"), since2010},
        {QStringLiteral("R01565"), since2010},  {QStringLiteral("R01585F"), since2010},
        {QStringLiteral("R01670"), since2010},  {QStringLiteral("R01710A"), since2010},
        {QStringLiteral("R01717"), since2010},  {QStringLiteral("R01760"), since2010},
        {QStringLiteral("R01810"), since2010},  {QStringLiteral("R01815"), since2010},
        {QStringLiteral("R01150"), since2023},  {QStringLiteral("R01200"), since2023},
        {QStringLiteral("R01210"), since2023},  {QStringLiteral("R01230"), since2023},
        {QStringLiteral("R01240"), since2023},  {QStringLiteral("R01280"), since2023},
        {QStringLiteral("R01355"), since2023},  {QStringLiteral("R01530"), since2023},
        {QStringLiteral("R01675"), since2023},  {QStringLiteral("R01805F"), since2023},
    };
    // The key is the full identifier with its letter: R01585F is found, R01585 gives an invalid
    // date.
    return dates.value(serviceId);
}

void setListItems(const QList<ServiceListItem>& list)
{
    items() = list;
}

const QList<ServiceListItem>& listItems()
{
    return items();
}

QString serviceIdOn(CatalogueIndex index, QDate date)
{
    const QString builtIn = valutaServiceId(index);
    const ServiceListItem* current = findItem(builtIn);
    // A built-in identifier that the list quotes daily is kept whatever the date.
    if (current && current->daily)
        return builtIn;
    const TValutaInfo& info = valutaInfo(index);
    const QString parent = QStringLiteral("R0%1").arg(info.ServiceCode);
    for (const ServiceListItem& item : items()) {
        // The ISO number tells forms under one parent apart: for the row with ISO 986 and R01115,
        // a daily item R01115A with parent R01115 and ISO 986 is taken from its first day on,
        // while one with another number is not. Requiring a number above 0 keeps items without a
        // code from matching a row whose ValutaId is 0.
        if (item.daily && item.id != builtIn && item.parentCode == parent && item.isoNumCode > 0 &&
            item.isoNumCode == info.ValutaId && item.since.isValid() && date >= item.since)
            return item.id;
    }
    return builtIn;
}

bool listed(CatalogueIndex index)
{
    if (items().isEmpty() || index == RoubleIndex)
        return true;
    const QString builtIn = valutaServiceId(index);
    const TValutaInfo& info = valutaInfo(index);
    const QString parent = QStringLiteral("R0%1").arg(info.ServiceCode);
    return std::any_of(items().cbegin(), items().cend(), [&](const ServiceListItem& item) {
        return item.id == builtIn || (item.parentCode == parent && item.isoNumCode == info.ValutaId);
    });
}

bool monthlyOn(CatalogueIndex index, QDate date)
{
    if (!valutaInfo(index).Monthly)
        return false;
    const QDate since = dailySince(serviceIdOn(index, date));
    // The switch day itself is already daily: R01020A, built in from 2010-02-01, is monthly on
    // 2010-01-31 and no longer on 2010-02-01. With no known day the row stays monthly.
    return !since.isValid() || date < since;
}

QList<ServiceListItem> merge(const QList<ServiceListItem>& known, const QList<ServiceListItem>& answer,
                             QDate today)
{
    QList<ServiceListItem> merged = known;
    for (ServiceListItem item : answer) {
        auto old = std::find_if(merged.begin(), merged.end(),
                                [&item](const ServiceListItem& k) { return k.id == item.id; });
        // Must run before the old item is overwritten, as it reads the old day. An item that stops
        // being daily loses its day and gets a new `today` if it returns.
        item.since = !item.daily ? QDate() : old != merged.end() && old->daily ? old->since : today;
        if (old != merged.end())
            *old = item;
        else
            merged.append(item);
    }
    return merged;
}

} // namespace ServiceQuoting
