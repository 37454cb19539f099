/*
 * Checks numeric text while it is typed and turns it into a number. validate() first rewrites the
 * separators in place, then splits the text into sign, integer and fraction, and last compares the
 * result of valueOf() with the bounds. Both methods depend on the same default locale.
 */
#include "widgets/NumberValidator.h"

#include <QLocale>
#include <algorithm>

namespace {
constexpr int kMaxIntegerDigits = 15;
}

void NumberValidator::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

QValidator::State NumberValidator::validate(QString& input, int&) const
{
    const QString separator = QLocale().decimalPoint();
    if (m_decimals > 0) {
        input.replace(u'.', separator);
        input.replace(u',', separator);
    }
    const bool bounded = m_minimum != 0 || m_maximum != 0;
    // The views below point into `input`, so it must not change from here on.
    QStringView rest(input);
    if (rest.startsWith(u'-')) {
        if (bounded && m_minimum >= 0)
            return Invalid;
        rest = rest.mid(1);
    }
    const qsizetype point = m_decimals > 0 ? rest.indexOf(separator) : -1;
    const QStringView integer = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + separator.size());
    const auto digitsOnly = [](QStringView s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digitsOnly(integer) || !digitsOnly(fraction) || integer.size() > kMaxIntegerDigits ||
        fraction.size() > m_decimals)
        return Invalid;
    const double value = valueOf(input);
    // The bounds are inclusive and hold for half-typed text too: with a minimum of 10, the "5" of
    // "50" would already be refused.
    if (bounded && (value < m_minimum || value > m_maximum))
        return Invalid;
    // Text without a digit, such as "-" or a lone separator, can still become a number.
    return integer.isEmpty() && fraction.isEmpty() ? Intermediate : Acceptable;
}

double NumberValidator::valueOf(const QString& text)
{
    QString plain = text;
    plain.replace(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    return ok ? value : 0.0;
}
