/*
 * Maps each ready period to its button text, its hint and its first day. All three functions are
 * switches without a default, in which `All` breaks out to the final return, so that return also
 * serves a value outside the enum.
 */
#include "chart/PeriodPreset.h"

#include "rates/RateDocuments.h"

#include <algorithm>

namespace PeriodPresets {

QString caption(PeriodPreset preset)
{
    switch (preset) {
    case PeriodPreset::Month:
        return QStringLiteral("Месяц");
    case PeriodPreset::Quarter:
        return QStringLiteral("Квартал");
    case PeriodPreset::Year:
        return QStringLiteral("Год");
    case PeriodPreset::FiveYears:
        return QStringLiteral("5 лет");
    case PeriodPreset::All:
        break;
    }
    return QStringLiteral("Всё");
}

QString hint(PeriodPreset preset)
{
    switch (preset) {
    case PeriodPreset::Month:
        return QStringLiteral("Диаграмма за последний месяц");
    case PeriodPreset::Quarter:
        return QStringLiteral("Диаграмма за последние три месяца");
    case PeriodPreset::Year:
        return QStringLiteral("Диаграмма за последний год");
    case PeriodPreset::FiveYears:
        return QStringLiteral("Диаграмма за последние пять лет");
    case PeriodPreset::All:
        break;
    }
    return QStringLiteral("Диаграмма с первого курса, который публиковал ЦБ РФ");
}

// QDate keeps to real days when the target month is shorter: a month before 31 March 2023 is 28
// February 2023, and a year before 29 February 2024 is 28 February 2023.
QDate start(PeriodPreset preset, QDate today)
{
    switch (preset) {
    case PeriodPreset::Month:
        return today.addMonths(-1);
    case PeriodPreset::Quarter:
        return today.addMonths(-3);
    case PeriodPreset::Year:
        return today.addYears(-1);
    case PeriodPreset::FiveYears:
        return today.addYears(-5);
    case PeriodPreset::All:
        break;
    }
    // With `today` earlier than the first quotation the period shrinks to that one day instead of
    // starting after its end.
    return std::min(firstServiceQuotation(), today);
}

} // namespace PeriodPresets
