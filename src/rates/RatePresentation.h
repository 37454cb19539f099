#pragma once

#include <QDate>
#include <QString>
#include <optional>

// How a board row shows a currency's rate.
struct RatePresentation
{
    enum class Colour
    {
        WindowText,
        Rise,
        Fall,
        Stale
    };

    double value = 0.0;
    QString displayFormat;
    Colour colour = Colour::WindowText;
    QString hint;

    static const QString NotObtainedFormat; // "(не получен)"
    static const QString RateFormat;        // the rate in roubles, grouped, 2 to 8 decimals

    // No rate obtained.
    static RatePresentation notObtained();
    // A rate quoted on `quotationDate` for the `requested` date; `previousRate` is the rate of the
    // quotation before it, when the archive has one. `today` decides whether the rate is stale.
    static RatePresentation obtained(double rate, QDate quotationDate, QDate requested, QDate today,
                                     std::optional<double> previousRate);
};
