#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// One currency's rates over a period as other programs read them: CSV and JSON for scripts and
// spreadsheets, price directives for hledger and ledger and for beancount. Dates are ISO dates and rates
// roubles per unit with a decimal point, whatever the user's locale, so that every reader takes them as they
// stand.
class RateSeriesWriter
{
public:
    enum class Format
    {
        Csv,
        Json,
        Ledger,
        Beancount
    };

    struct Quotation
    {
        QDate date;
        double rate = 0;
    };

    // The format named "csv", "json", "ledger" or "beancount" (in any case); false for any other name.
    static bool formatNamed(const QString& name, Format& format);

    // The rate as the archive keeps it: rounded to the decimals of its CURS field, so that a rate
    // just fetched (22,6183 for 10 units: 2.2618300000000002) and the same rate read back from the
    // archive are one number.
    static double archived(double rate);
    // The archived rate in plain decimal notation: no exponent, no trailing zeros.
    static QString rateText(double rate);

    // The quotations of the currency with this letter code, in the order given.
    static QByteArray render(Format format, const QString& code, const QList<Quotation>& series);
};
