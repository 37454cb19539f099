#pragma once

#include <QDate>
#include <QString>

class ArchiveTable;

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

// The first day of the service's rate history, 01.07.1992.
QDate serviceFirstDay();
// The earliest date under which the archive holds a rate of the currency (catalogue index), or
// the service's first day when it holds none.
QDate firstQuotation(ArchiveTable& archive, int index);

// The first day of the period ending on `today`: a month, three months, a year or five years
// before it; for "Всё" the first quotation, and never a day after `today`.
QDate start(PeriodPreset preset, QDate today, QDate firstQuotation);

} // namespace PeriodPresets
