#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <utility>

// A rate one refresh obtained: roubles per unit of the currency, under the date it was quoted.
struct RefreshedRate
{
    CatalogueIndex index;
    double rate = 0.0;
    QDate quotationDate;
};

// What one refresh of the board found out, for the status line, the tray icon and the desktop
// notification of new rates.
struct RefreshSummary
{
    QDate date;          // the date asked for
    bool online = false; // the service could be asked
    int watched = 0;
    int notQuoted = 0;             // watched currencies the service no longer quotes
    QList<RefreshedRate> obtained; // in catalogue order
    QList<RefreshedRate> inForce;  // shown from the archive's last quotation before the date
    // Watched currencies whose rate for the date was not obtained (those in force among them),
    // in catalogue order, each with why its download gave nothing; empty when it gave no reason.
    QList<std::pair<CatalogueIndex, QString>> missing;
    QStringList notices; // answers of the service that were not taken, and why
    QDate quotationDate; // the latest quotation date among the rates obtained
    QString reason;      // why a download gave nothing, when one did
    QString error;       // what ended the network part early (the rows show the archive)
};

// The status line's sentence for a refresh: the quotation date the rates were published under
// (and that nothing newer exists for the date asked for), or why they were not obtained and when
// the hourly update tries again (`nextAttempt`, invalid when it is off).
QString refreshStatusText(const RefreshSummary& summary, QTime nextAttempt);
