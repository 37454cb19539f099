#pragma once

#include <QString>

// Formats `value` by a picture in the manner of Delphi's FormatFloat, with the separators of the
// default locale (QLocale()):
//   0        a digit, always shown (leading and trailing zeros as needed)
//   #        a digit, shown only when significant
//   .        the decimal separator; the first one fixes its place, and it is shown only when
//            digits follow it
//   ,        anywhere in a section: group the integer part by thousands
//   '...' "..." literal text; any other character is literal as well
//   ;        separates up to three sections: positive, negative, zero. A negative value formatted
//            by its own section shows no minus sign (the section writes what it wants); with no
//            (or an empty) negative section the first section is used with a leading "-". The
//            zero section serves values that are zero once rounded.
// The value is rounded half away from zero to the number of decimal placeholders, working on its
// decimal digits (15 significant digits), so 2.675 with "0.00" gives 2.68. A section without any
// digit placeholder prints only its literal text ("(не получен)"). NaN and infinities print "NAN",
// "INF" and "-INF"; magnitudes of 1e18 and more are written in general form.
QString FormatFloat(const QString& pattern, double value);

// `value` rounded half away from zero to `decimals` places (0..15) on its decimal digits, the
// same rounding FormatFloat applies.
double RoundHalfAway(double value, int decimals);
