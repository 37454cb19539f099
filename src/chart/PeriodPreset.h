#pragma once

#include <QDate>
#include <QString>

// The ready periods beside the chart's period fields, each ending today.
enum class PeriodPreset
{
    Month,
    Quarter,
    Year,
    FiveYears,
    All
};

namespace PeriodPresets {

// "Месяц", "Квартал", "Год", "5 лет", "Всё".
QString caption(PeriodPreset preset);
// What the preset's button does, for its tooltip and for screen readers.
QString hint(PeriodPreset preset);

// The first day of the period ending on `today`: a month, three months, a year or five years
// before it; for "Всё" the day of the service's first quotation, and never a day after `today`.
// The days the archive lacks are then fetched in one request, as for the other periods.
QDate start(PeriodPreset preset, QDate today);

} // namespace PeriodPresets
