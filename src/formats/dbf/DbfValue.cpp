/*
 * Converts the raw bytes of table fields to numbers, dates and logicals, and numbers and dates
 * back to bytes. Input and output are bare pointers without a terminator: the numeric functions
 * take the field width, the date functions count on eight bytes. Blank or malformed input comes
 * back as an empty optional, a null date or false, not as an exception. parseDate() rests on
 * julianDay(), so both accept the same dates.
 */
#include "formats/dbf/DbfValue.h"

#include <cmath>
#include <cstring>

namespace DbfValue {

namespace {

const double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                              1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                              1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool isBlank(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i) {
        if (bytes[i] != ' ' && bytes[i] != '\0')
            return false;
    }
    return true;
}

std::optional<double> parseNumber(const char* bytes, int length)
{
    int begin = 0;
    int end = length;
    while (begin < end && (bytes[begin] == ' ' || bytes[begin] == '\0'))
        ++begin;
    while (end > begin && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
        --end;
    if (begin == end)
        return std::nullopt;

    // The usual "-123.456": digits gathered into an exact integer and divided once by an exact
    // power of ten, which rounds exactly as a full decimal conversion does.
    int i = begin;
    const bool negative = bytes[i] == '-';
    if (negative || bytes[i] == '+')
        ++i;
    // Up to 15 digits, leading zeros included, keep the mantissa below 10^15, within the 2^53 that
    // a double holds exactly, and keep `decimals` inside PowersOfTen.
    quint64 mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    bool simple = i < end;
    for (; i < end && simple; ++i) {
        const char c = bytes[i];
        if (isDigit(c)) {
            mantissa = mantissa * 10 + quint64(c - '0');
            if (++digits > 15)
                simple = false;
            if (point)
                ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            simple = false;
        }
    }
    if (simple && digits > 0) {
        // "-12.50" arrives here as mantissa 1250 with 2 decimals: 1250 / 100 = 12.5, then negated.
        const double value = double(mantissa) / PowersOfTen[decimals];
        return negative ? -value : value;
    }

    const QByteArray text(bytes + begin, end - begin);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool formatNumber(double value, int length, int decimals, char* out)
{
    if (!std::isfinite(value))
        return false;
    // With 3 decimals, -0.0004 scales to 0.4 and rounds to 0, so the sign is dropped before
    // formatting.
    if (std::round(std::fabs(value) * std::pow(10.0, decimals)) == 0)
        value = 0; // no "-0.000"
    const QByteArray text = QByteArray::number(value, 'f', decimals);
    if (text.size() > length)
        return false;
    // Exactly `length` bytes are written: 12.5 with 2 decimals in a width of 8 becomes three
    // blanks and "12.50". On failure `out` has not been touched.
    const int pad = length - int(text.size());
    memset(out, ' ', size_t(pad));
    memcpy(out + pad, text.constData(), size_t(text.size()));
    return true;
}

namespace {

// The days of a month of the proleptic Gregorian calendar, as QDate counts them.
int daysInMonth(int year, int month)
{
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

} // namespace

std::optional<qint32> julianDay(const char* bytes)
{
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        if (!isDigit(bytes[i]))
            return std::nullopt;
        digits[i] = bytes[i] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    // Counted in whole 400-year eras from March 1 of year 0.
    const int shifted = month <= 2 ? year - 1 : year;
    // Starting years in March puts the leap day last, so month lengths follow one formula. For
    // 20000101: shifted 1999, era 4, yearOfEra 399, dayOfYear 306, dayOfEra 146037, and 584388 +
    // 146037 + 1721120 = 2451545.
    const int era = shifted / 400;
    const int yearOfEra = shifted - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint32(era * 146097 + dayOfEra + 1721120);
}

QDate parseDate(const char* bytes)
{
    const std::optional<qint32> day = julianDay(bytes);
    return day ? QDate::fromJulianDay(*day) : QDate();
}

void formatDate(QDate date, char* out)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1 || year > 9999) {
        memset(out, ' ', 8);
        return;
    }
    for (const auto& [value, width] : {std::pair{year, 4}, {month, 2}, {day, 2}}) {
        // Digits are filled from the right, which gives leading zeros: month 3 becomes "03".
        for (int i = width - 1, rest = value; i >= 0; --i, rest /= 10)
            out[i] = char('0' + rest % 10);
        out += width;
    }
}

// Every other byte, a blank or '?' included, reads as false, so unset and false look alike here.
bool parseLogical(char byte)
{
    return byte == 'T' || byte == 't' || byte == 'Y' || byte == 'y';
}

} // namespace DbfValue
