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

    enum class State
    {
        NotObtained,
        Obtained, // the quotation of the date asked, or the service's last one for it
        InForce,  // the archive's last quotation before the date, not confirmed for it
        NotQuoted // the service no longer quotes the currency
    };

    // How a rate moved against the previous quotation.
    enum class Trend
    {
        Unchanged, // also: no previous quotation, or one of 0 (a damaged record)
        Rose,
        Fell
    };

    State state = State::NotObtained;
    Trend trend = Trend::Unchanged;
    double value = 0.0;
    QString displayFormat;
    Colour colour = Colour::WindowText;
    QString hint;

    static const QString NotObtainedFormat; // "(не получен)"
    static const QString NotQuotedFormat;   // "(не котируется)"
    static const QString NumberFormat;      // a rate or change: grouped, 2 to 8 decimals
    static const QString RateFormat;        // the rate in roubles, grouped, 2 to 8 decimals

    // No rate obtained.
    static RatePresentation notObtained();
    // A rate quoted on `quotationDate` for the `requested` date; `previousRate` is the rate of the
    // quotation before it, when the archive has one. `today` decides whether the rate is stale.
    static RatePresentation obtained(double rate, QDate quotationDate, QDate requested, QDate today,
                                     std::optional<double> previousRate);

    // The archive's last quotation before the date asked, shown while nothing confirms it for
    // that date: grey, its hint names its date.
    static RatePresentation inForce(double rate, QDate quotationDate);

    // A currency the service no longer quotes; the hint names its last quotation in the archive,
    // when there is one.
    static RatePresentation notQuoted(std::optional<double> lastRate, QDate lastDate);

    static Trend trendOf(double rate, std::optional<double> previousRate);

    // The change against the previous quotation, signed: "+0,1123", "-0,25". Empty when there is
    // no previous rate, when it is 0 (a damaged record, not a quotation) or equals the rate.
    static QString changeText(double rate, std::optional<double> previousRate);
};
