#pragma once

#include <QDate>
#include <array>

// The two rouble rates gathered for one day of a chart: element 0 the charted currency's,
// element 1 the reference currency's. 0 means no rate.
struct TCursRecord
{
    QDate RateDate;
    std::array<double, 2> Rate{0.0, 0.0};
};
