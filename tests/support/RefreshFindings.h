#pragma once

#include "rates/RefreshStatus.h"

#include <QDate>
#include <QList>
#include <algorithm>

// What a refresh of `asked` found when it obtained exactly these rates, as the refresh itself
// sums them up. Header only: for tests of what the findings are told as.
inline RefreshSummary refreshFindings(bool online, QDate asked, const QList<RefreshedRate>& obtained)
{
    RefreshSummary summary;
    summary.date = asked;
    summary.online = online;
    summary.watched = int(obtained.size());
    summary.obtained = obtained;
    for (const RefreshedRate& rate : obtained)
        summary.quotationDate = std::max(summary.quotationDate, rate.quotationDate);
    return summary;
}
