#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// One currency's rates over a period as other programs read them: CSV and JSON for scripts and
// spreadsheets, price directives for hledger and ledger. Dates are ISO dates and rates roubles
// per unit with a decimal point, whatever the user's locale, so that every reader takes them as
// they stand.
class RateSeriesWriter
{
public:
    enum class Format
    {
        Csv,
        Json,
        Ledger
    };

    struct Quotation
    {
        QDate date;
        double rate = 0;
    };

    // The format named "csv", "json" or "ledger" (in any case); false for any other name.
    static bool formatNamed(const QString& name, Format& format);

    // The rate in plain decimal notation, no exponent, as few digits as give back the same double.
    static QString rateText(double rate);

    // The quotations of the currency with this letter code, in the order given.
    static QByteArray render(Format format, const QString& code, const QList<Quotation>& series);
};
