/*
 * Formats numbers by a pattern and rounds them on their decimal digits rather than in binary.
 * FormatFloat() first deals with the values that no pattern is applied to, then parses the pattern
 * into sections, picks one by sign, and rounds the digits to that section's decimals. Only then is
 * it known whether the value shows as zero, which may switch to the third section before render()
 * fills the placeholders. RoundHalfAway() shares the digit extraction and the rounding, so both
 * agree on every half.
 */
#include "formats/format/FormatFloat.h"

#include <QList>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Both public functions stop at this many decimals; decimal placeholders beyond it print nothing.
constexpr int kMaxDecimals = 15;

// The decimal digits of a magnitude taken to 15 significant digits: the integer part without
// leading zeros (empty for 0) and the fraction digits known.
struct Digits
{
    QString integer;
    QString fraction;

    // An empty string counts as zero too, so this holds for a default Digits as well as for one
    // padded with zeros.
    bool isZero() const
    {
        const auto zero = [](const QString& s) { return s.count(u'0') == s.size(); };
        return zero(integer) && zero(fraction);
    }
};

Digits decimalDigits(double magnitude)
{
    Digits digits;
    if (magnitude == 0)
        return digits;
    // One digit before the point and 14 after it make 15, which drops the binary error: 2.675 is
    // stored slightly below its decimal value, yet comes out as 2.67500000000000 and so rounds up
    // to 2.68.
    const QString scientific = QString::number(magnitude, 'e', 14); // d.dddddddddddddde+XX
    const qsizetype exponentAt = scientific.indexOf(u'e');
    QString mantissa = scientific.left(exponentAt);
    mantissa.remove(u'.');
    const int exponent = scientific.mid(exponentAt + 1).toInt();
    if (exponent >= 0) {
        const qsizetype integerLength = exponent + 1;
        if (integerLength >= mantissa.size()) {
            // 1e16 has 17 integer digits, so the 15 known ones are followed by two zeros.
            digits.integer = mantissa + QString(integerLength - mantissa.size(), u'0');
        } else {
            digits.integer = mantissa.left(integerLength);
            digits.fraction = mantissa.mid(integerLength);
        }
    } else {
        // 0.05 has exponent -2, so one zero goes before the mantissa and the fraction starts with
        // 05.
        digits.fraction = QString(-exponent - 1, u'0') + mantissa;
    }
    return digits;
}

// Rounds half away from zero to exactly `places` fraction digits.
void roundDigits(Digits& digits, int places)
{
    if (digits.fraction.size() <= places) {
        digits.fraction += QString(places - digits.fraction.size(), u'0');
        return;
    }
    // The first dropped digit alone decides, since the digits after it cannot bring a half below a
    // half.
    const bool roundUp = digits.fraction.at(places) >= u'5';
    digits.fraction.truncate(places);
    if (!roundUp)
        return;
    // The carry runs through both parts as one string. 9.99 to one place leaves 99, which turns to
    // 00 and gets a leading 1; split again from the right, 100 becomes 10 and 0.
    QString all = digits.integer + digits.fraction;
    qsizetype i = all.size() - 1;
    while (i >= 0 && all.at(i) == u'9') {
        all[i] = u'0';
        --i;
    }
    // Also reached when no digits are left at all: 0.6 to no places has an empty string here and
    // becomes 1.
    if (i < 0)
        all.prepend(u'1');
    else
        all[i] = QChar(all.at(i).unicode() + 1);
    digits.integer = all.left(all.size() - places);
    digits.fraction = all.right(places);
}

// One element of a pattern; text is filled for literals only.
struct Token
{
    enum Kind
    {
        Zero,
        Hash,
        Point,
        Literal
    } kind;
    QString text;
};

struct Section
{
    QList<Token> tokens;
    // Turns false at any character, even a comma or an empty pair of quotes, so such a section is
    // still chosen for its values.
    bool empty = true;
    bool grouping = false;
    int integerPlaces = 0; // digit placeholders before the decimal point
    int minInteger = 0;    // integer digits always shown: from the first '0' to the point
    int decimalPlaces = 0; // digit placeholders after the decimal point
    int minDecimals = 0;   // decimals always shown: up to the last '0' after the point

    bool hasDigits() const { return integerPlaces + decimalPlaces > 0; }
};

// Works in two passes: the first splits the pattern into tokens, the second counts the
// placeholders. The result has at least one section, which FormatFloat() relies on.
QList<Section> parseSections(const QString& pattern)
{
    QList<Section> sections(1);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u';') {
            // A third separator ends the parsing, and whatever follows it is ignored.
            if (sections.size() == 3)
                break;
            sections.append(Section());
            continue;
        }
        Section& section = sections.last();
        section.empty = false;
        if (c == u'\'' || c == u'"') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the pattern as its text.
            const qsizetype stop = end < 0 ? pattern.size() : end;
            section.tokens.append(Token{Token::Literal, pattern.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == u'0') {
            section.tokens.append(Token{Token::Zero, {}});
        } else if (c == u'#') {
            section.tokens.append(Token{Token::Hash, {}});
        } else if (c == u'.') {
            section.tokens.append(Token{Token::Point, {}});
        } else if (c == u',') {
            section.grouping = true;
        } else {
            section.tokens.append(Token{Token::Literal, QString(c)});
        }
    }
    for (Section& section : sections) {
        bool afterPoint = false;
        int firstZero = -1;
        for (const Token& token : section.tokens) {
            if (token.kind == Token::Point) {
                afterPoint = true;
            } else if (token.kind == Token::Zero || token.kind == Token::Hash) {
                if (!afterPoint) {
                    if (token.kind == Token::Zero && firstZero < 0)
                        firstZero = section.integerPlaces;
                    ++section.integerPlaces;
                } else {
                    ++section.decimalPlaces;
                    if (token.kind == Token::Zero)
                        section.minDecimals = section.decimalPlaces;
                }
            }
        }
        // Every placeholder from the first '0' to the point is required, even a '#': "0##" always
        // shows three digits, "#,##0" at least one.
        section.minInteger = firstZero < 0 ? 0 : section.integerPlaces - firstZero;
        section.decimalPlaces = std::min(section.decimalPlaces, kMaxDecimals);
        section.minDecimals = std::min(section.minDecimals, kMaxDecimals);
    }
    return sections;
}

QString literalText(const Section& section)
{
    QString text;
    for (const Token& token : section.tokens)
        text += token.kind == Token::Point ? QStringLiteral(".") : token.text;
    return text;
}

// Writes the rounded digits into the placeholders of the section.
QString render(const Section& section, Digits digits, bool minus)
{
    // Returns before the sign is written, so a negative value that falls back to a text-only first
    // section shows no minus.
    if (!section.hasDigits())
        return literalText(section);
    const QLocale locale;
    QString integer = digits.integer;
    if (integer.size() < section.minInteger)
        integer.prepend(QString(section.minInteger - integer.size(), u'0'));
    QString fraction = digits.fraction;
    // Expects a fraction already rounded to this section's decimalPlaces. With "0.0#", 2.50 is cut
    // to 2.5, while 2.00 keeps one zero.
    while (fraction.size() > section.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);

    QString out;
    if (minus)
        out += u'-';
    const qsizetype length = integer.size();
    // Appends the integer digits whose place (counted from the right, 0-based) is in [low, high].
    const auto appendIntegerDigits = [&](qsizetype low, qsizetype high) {
        // A placeholder with no digit at its place prints nothing. A separator follows places 3, 6
        // and so on, never place 0, so nothing trails the last digit.
        for (qsizetype place = std::min(high, length - 1); place >= low; --place) {
            out += integer.at(length - 1 - place);
            if (section.grouping && place > 0 && place % 3 == 0)
                out += locale.groupSeparator();
        }
    };
    int integerSeen = 0;
    int decimalSeen = 0;
    bool afterPoint = false;
    for (const Token& token : section.tokens) {
        switch (token.kind) {
        case Token::Literal:
            out += token.text;
            break;
        case Token::Point:
            if (afterPoint)
                break;
            afterPoint = true;
            // No placeholder stands before the point to take the integer digits, so they are
            // written here: 12.5 with ".0" keeps its 12.
            if (section.integerPlaces == 0)
                appendIntegerDigits(0, length - 1);
            if (!fraction.isEmpty())
                out += locale.decimalPoint();
            break;
        case Token::Zero:
        case Token::Hash:
            if (!afterPoint) {
                // Places count down to 0 at the point. For 1234567 with "#,##0" the first of four
                // placeholders has place 3 and writes places 6 to 3, the others one digit each.
                // Literals can stand in between: 1234 with "00-00" gives 12-34.
                const qsizetype place = section.integerPlaces - 1 - integerSeen;
                // The leftmost placeholder also takes every digit beyond the placeholders.
                appendIntegerDigits(place, integerSeen == 0 ? length - 1 : place);
                ++integerSeen;
            } else {
                if (decimalSeen < fraction.size())
                    out += fraction.at(decimalSeen);
                ++decimalSeen;
            }
            break;
        }
    }
    return out;
}

QString generalForm(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

} // namespace

QString FormatFloat(const QString& pattern, double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const double magnitude = std::fabs(value);
    if (pattern.isEmpty() || magnitude >= 1e18)
        return generalForm(value);

    const QList<Section> sections = parseSections(pattern);
    const Section* section = &sections.at(0);
    bool minus = value < 0;
    if (minus && sections.size() > 1 && !sections.at(1).empty) {
        section = &sections.at(1);
        minus = false;
    }
    Digits digits = decimalDigits(magnitude);
    roundDigits(digits, section->decimalPlaces);
    // Tested after rounding: -0.04 with "0.0;(0.0);none" rounds to 0.0 and prints "none". Without
    // a third section the one picked by sign stays, but the minus is dropped.
    if (digits.isZero()) {
        minus = false;
        if (sections.size() > 2 && !sections.at(2).empty) {
            section = &sections.at(2);
            digits = Digits();
            // The zero section may have a different number of decimals, and render() needs the
            // fraction padded to exactly that many.
            roundDigits(digits, section->decimalPlaces);
        }
    }
    return render(*section, digits, minus);
}

double RoundHalfAway(double value, int decimals)
{
    // From 1e15 up the integer part alone has more digits than decimalDigits() keeps, so rounding
    // would damage it.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return value;
    Digits digits = decimalDigits(std::fabs(value));
    roundDigits(digits, std::clamp(decimals, 0, kMaxDecimals));
    // The added zeros keep the text a complete number when either part is empty: 0.2 to no places
    // reads "0.0".
    const QString text =
        (digits.integer.isEmpty() ? QStringLiteral("0") : digits.integer) + u'.' + digits.fraction + u'0';
    const double rounded = text.toDouble();
    return value < 0 ? -rounded : rounded;
}
