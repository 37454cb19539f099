#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QDate>
#include <QList>
#include <QString>

// One item of the service's own currency list, as the program last saw it.
struct ServiceListItem
{
    QString id;         // the service's identifier, "R01020A"
    QString parentCode; // the identifier of the currency's first form, "R01020"
    int isoNumCode = 0; // ISO 4217 numeric code; 0 when the list gives none
    QString isoCharCode;
    QString name;
    bool daily = false; // listed among the currencies the service quotes every working day
    QDate since;        // the day the program first saw it listed as quoted daily
};

// How the service quotes a currency on a given date. Many currencies it once quoted monthly are
// quoted every working day now: the monthly rule holds only for the dates before the switch.
// The switch dates are built in where known; the service's list adds what it says since.
namespace ServiceQuoting {

// The first day of daily quotation of a service identifier as built in; invalid when unknown.
QDate builtInDailySince(const QString& serviceId);

// The items of the service's list that the lookups follow (empty until a list has been read).
void setListItems(const QList<ServiceListItem>& items);
const QList<ServiceListItem>& listItems();

// The identifier to ask the service for the currency on this date: the built-in one, or a
// newer identifier of the same currency that the service's list quotes daily in its place.
QString serviceIdOn(CatalogueIndex index, QDate date);

// False when the service's list is known and names the currency neither by its identifier nor
// as a newer form of the same currency (same parent code and ISO number): the service no longer
// quotes it. True while no list has been read.
bool listed(CatalogueIndex index);

// True when the currency is looked up under the monthly rule on this date.
bool monthlyOn(CatalogueIndex index, QDate date);

// The list after a fresh answer: items of the answer replace those of the same identifier,
// items the answer lacks stay. An item keeps the day it was first seen quoted daily; one newly
// seen so gets `today`.
QList<ServiceListItem> merge(const QList<ServiceListItem>& known, const QList<ServiceListItem>& answer,
                             QDate today);

} // namespace ServiceQuoting
