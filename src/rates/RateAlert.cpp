/*
 * Decides whether a rate meets a user's condition and words that condition for display.
 */
#include "rates/RateAlert.h"

#include "formats/format/FormatFloat.h"
#include "rates/RatePresentation.h"

#include <QLocale>
#include <cmath>

bool RateAlert::isMetBy(double rate, std::optional<double> previousRate) const
{
    switch (kind) {
    case Kind::Above:
        // The comparisons are strict: a rate equal to the value meets neither Above nor Below.
        return rate > value;
    case Kind::Below:
        return rate < value;
    // Rises and falls count alike. From 90 to 92 the change is 2 / 90 * 100, about 2.22 percent,
    // which meets a value of 2 but not 2.5.
    case Kind::ChangeOver:
        // A previous rate of 0 is a damaged record, not a quotation to measure against.
        return previousRate && *previousRate > 0 &&
               std::abs(rate - *previousRate) / *previousRate * 100.0 > value;
    }
    return false;
}

QString RateAlert::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Above:
        return QStringLiteral("выше");
    case Kind::Below:
        return QStringLiteral("ниже");
    case Kind::ChangeOver:
        return QStringLiteral("изменение больше");
    }
    return {};
}

QString RateAlert::conditionText() const
{
    // The 'g' format drops trailing zeros, so 2.0 is shown as "2".
    if (kind == Kind::ChangeOver)
        return kindText(kind) + u' ' + QLocale().toString(value, 'g', 15) + QStringLiteral(" %");
    return kindText(kind) + u' ' + FormatFloat(RatePresentation::RateFormat, value);
}
