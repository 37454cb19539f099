#pragma once

#include <QValidator>
#include <optional>

// Accepts what may be typed into a numeric field: an optional minus sign (when negative values
// are allowed), up to 15 integer digits and up to `decimals` digits after the default locale's
// decimal separator. A full stop or a comma typed as separator becomes the locale's. Text whose
// value lies beyond the bounds is refused.
class NumberValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    void setDecimals(int decimals) { m_decimals = decimals; }
    // Bounds; both 0 means none. They are expected to include 0.
    void setRange(double minimum, double maximum);

    State validate(QString& input, int& pos) const override;

    // The value of an accepted text; 0 for an empty text or a lone sign.
    static double valueOf(const QString& text);

private:
    int m_decimals = 2;
    double m_minimum = 0;
    double m_maximum = 0;
};
