#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// What a rates document says of one currency: the value text (roubles for `nominal` units,
// with the locale's decimal separator) and the nominal. An empty value: no rate in the document.
struct DocumentRate
{
    QString valueText;
    int nominal = 1;
    QString error; // why the document cannot be used; empty when it can
};

// Reads the daily document in `fileName` for the currency with this service identifier. `date` moves
// to the document's date whenever its root carries a valid one, found currency or not.
DocumentRate ReadDailyCurs(const QString& fileName, const QString& serviceId, QDate& date);

// Reads the first quotation of a dynamic document; `date` moves to its date. A quotation date
// that is not a date makes the document unusable: the answer then has no value, says why in
// its error, and `date` stays as it was.
DocumentRate ReadDynamicCurs(const QString& fileName, QDate& date);

// Walks every quotation of a dynamic document and hands each one that has a date and a value to
// `visit`. A record without a date or a value is not handed over, and what it had carries over
// into the next record; a record without a nominal counts one unit. A quotation date that is
// not a date stops the walk there. Returns why the walk stopped early; empty when it read the
// document through.
QString ReadDynamicRecords(const QString& fileName,
                           const std::function<void(QDate date, const DocumentRate& rate)>& visit);

// The calendar date of a "dd.mm.yyyy" text, whatever the locale's date order; none when the
// text does not give a valid date.
std::optional<QDate> serviceDateFromText(const QString& text);

// The day of the service's first quotation, 1 July 1992: no rate is dated before it.
QDate firstServiceQuotation();

// The one rule by which a quotation read from a rates document becomes a rate: roubles per one
// unit, the value divided by the nominal. None when the figures are not a rate: the value is not
// written in the service's number form (digits with at most one decimal comma, point or the
// locale's separator; no sign, no exponent, no "NaN" or "inf"), the nominal is not a whole number
// from 1 to 1,000,000 (the largest the service has used), the date lies before the first
// quotation (1 July 1992) or more than a week after today, or the result is not a rate.
std::optional<double> rateFromValue(const QString& valueText, int nominal, QDate date);
