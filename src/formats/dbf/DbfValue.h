#pragma once

#include <QByteArray>
#include <QDate>
#include <optional>

// Conversions between field bytes and values. Numbers are plain ASCII in the C locale whatever
// the user's locale; blank fields are null.
namespace DbfValue {

bool isBlank(const char* bytes, int length);

// The number in a numeric field; none when blank or not a number.
std::optional<double> parseNumber(const char* bytes, int length);
// Writes `value` right-aligned with `decimals` places; false when it does not fit or is not finite.
bool formatNumber(double value, int length, int decimals, char* out);

// The Julian day of "yyyymmdd", read without making a QDate for walks over many records; none
// when blank or not a calendar date of years 1 to 9999.
std::optional<qint32> julianDay(const char* bytes);
// The date of "yyyymmdd"; a null date when blank or not a calendar date.
QDate parseDate(const char* bytes);
// "yyyymmdd", or eight blanks for a null date or a year outside 1..9999.
void formatDate(QDate date, char* out);

bool parseLogical(char byte);

} // namespace DbfValue
