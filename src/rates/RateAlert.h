#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QDate>
#include <QString>
#include <optional>

// A user's rule on one currency's rate: above a value, below a value, or a change against the
// previous quotation of more than a share in percent. It remembers the last quotation date it was
// told for, so that each quotation meets it once.
struct RateAlert
{
    enum class Kind
    {
        Above,
        Below,
        ChangeOver
    };

    CatalogueIndex index; // the currency
    Kind kind = Kind::Above;
    double value = 0.0; // roubles per unit for Above and Below; percent for ChangeOver
    QDate toldDate;     // the quotation date last told; null before the first

    // True when a quotation of `rate`, with `previousRate` before it, meets the rule.
    bool isMetBy(double rate, std::optional<double> previousRate) const;

    // The condition as the user reads it: "выше 95,00 р.", "ниже 90,50 р.", "изменение больше 2 %".
    QString conditionText() const;

    // The words of each kind, in the order of Kind, as the rule dialog offers them.
    static QString kindText(Kind kind);

    bool operator==(const RateAlert& other) const = default;
};
