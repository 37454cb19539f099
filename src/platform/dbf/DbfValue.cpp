/*
 * Converts between the fixed-width text of table fields and numbers, dates and logical values. The
 * functions share no state and work on caller-supplied bytes without a terminator. Blank or
 * unreadable numbers and dates come back as empty results rather than as zero, and formatNumber
 * reports a value that does not fit.
 */
#include "platform/dbf/DbfValue.h"

#include <cmath>
#include <cstring>

namespace DbfValue {

namespace {

// Powers up to 1e22 are exact doubles; parseNumber divides by 1e15 at most, as it accepts no more
// than 15 digits there.
const double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                              1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                              1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Zero bytes count as blanks, and a length of 0 is blank.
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
    quint64 mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    bool simple = i < end;
    for (; i < end && simple; ++i) {
        const char c = bytes[i];
        if (isDigit(c)) {
            mantissa = mantissa * 10 + quint64(c - '0');
            // Fifteen digits stay below 2^53, so the integer converts to double exactly. Leading
            // zeros count as digits too.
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
        const double value = double(mantissa) / PowersOfTen[decimals];
        return negative ? -value : value;
    }

    // Takes longer numbers and exponents such as "1e5"; the finiteness check also turns away "inf"
    // and "nan".
    const QByteArray text(bytes + begin, end - begin);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Right-aligns in exactly length bytes: 3.5 with length 8 and 2 decimals becomes four spaces and
// "3.50". On false, out is untouched.
bool formatNumber(double value, int length, int decimals, char* out)
{
    if (!std::isfinite(value))
        return false;
    // -0.0004 with 3 decimals scales to 0.4 and rounds to 0, so the sign is dropped.
    if (std::round(std::fabs(value) * std::pow(10.0, decimals)) == 0)
        value = 0; // no "-0.000"
    const QByteArray text = QByteArray::number(value, 'f', decimals);
    if (text.size() > length)
        return false;
    const int pad = length - int(text.size());
    memset(out, ' ', size_t(pad));
    memcpy(out + pad, text.constData(), size_t(text.size()));
    return true;
}

// Reads up to 8 bytes and stops at the first that is not a digit, so a blank field gives a null
// date. An impossible day such as 20240230 gives an invalid one.
QDate parseDate(const char* bytes)
{
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    int position = 0;
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < widths[part]; ++i, ++position) {
            if (!isDigit(bytes[position]))
                return {};
            parts[part] = parts[part] * 10 + (bytes[position] - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

void formatDate(QDate date, char* out)
{
    // Only years of four digits fit the eight bytes; other dates become spaces, which parseDate
    // reads as no date.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) {
        memset(out, ' ', 8);
        return;
    }
    const QByteArray text = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    memcpy(out, text.constData(), 8);
}

bool parseLogical(char byte)
{
    return byte == 'T' || byte == 't' || byte == 'Y' || byte == 'y';
}

} // namespace DbfValue
