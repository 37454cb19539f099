#pragma once

#include <QLineEdit>

class NumberValidator;

// A numeric field for sums and rates, right-aligned. Its value is kept rounded half away from
// zero to its decimal places. When it is not being edited it shows
// FormatFloat(displayFormat(), value()); while it has the focus (and is not read-only) it shows
// the plain number with the locale's decimal separator and takes digits, one separator (a full
// stop or a comma typed becomes the locale's) and a minus sign when negative values are allowed.
// An empty field is 0. A read-only field always shows the formatted value.
class CurrencyEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CurrencyEdit(QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Rounds to the decimal places and holds within the bounds; emits valueChanged on a change.
    void setValue(double value);

    int decimalPlaces() const { return m_decimalPlaces; }
    // 0..15; the value is rounded again to the new number of places.
    void setDecimalPlaces(int places);

    QString displayFormat() const { return m_displayFormat; }
    // A FormatFloat pattern, ",0.00" by default; "(не получен)" shows only that text.
    void setDisplayFormat(const QString& format);

    // Bounds of the value, which must include 0; both 0 (the default) means none.
    void setRange(double minimum, double maximum);

    // Reads the plain number while editing and the formatted value otherwise.
    void setReadOnly(bool readOnly);

    // The field asks for room for each of these texts in its font, and for the whole of the
    // text it shows, however long, so that a layout never cuts a value.
    void setRoomFor(const QStringList& texts);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The value changed, by a keystroke or by setValue.
    void valueChanged(double value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool editing() const { return hasFocus() && !isReadOnly(); }
    double bounded(double value) const;
    void showValue();
    void takeTypedText(const QString& text);

    NumberValidator* m_validator;
    double m_value = 0;
    int m_decimalPlaces = 2;
    QString m_displayFormat = QStringLiteral(",0.00");
    double m_minimum = 0;
    double m_maximum = 0;
    QStringList m_roomFor;
};
