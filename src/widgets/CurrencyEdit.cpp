/*
 * Keeps a rounded, bounded number and shows it as one of two texts: the plain number during
 * editing, the formatted one otherwise. setValue() and takeTypedText() both round first, then
 * bound, and emit valueChanged only when the number differs; of the two, only setValue() writes
 * the text again. Changes of focus and of the read-only state switch the text through showValue().
 */
#include "widgets/CurrencyEdit.h"

#include "formats/format/FormatFloat.h"
#include "widgets/LineEditRoom.h"
#include "widgets/NumberValidator.h"

#include <algorithm>

CurrencyEdit::CurrencyEdit(QWidget* parent) : QLineEdit(parent), m_validator(new NumberValidator(this))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_validator->setDecimals(m_decimalPlaces);
    // textEdited comes from the user's edits only, so the setText() in showValue() does not lead
    // back into takeTypedText().
    connect(this, &QLineEdit::textEdited, this, &CurrencyEdit::takeTypedText);
    // A longer or shorter text asks the layout for its room again.
    connect(this, &QLineEdit::textChanged, this, &QWidget::updateGeometry);
    showValue();
}

void CurrencyEdit::setValue(double value)
{
    const double rounded = bounded(RoundHalfAway(value, m_decimalPlaces));
    const bool changed = rounded != m_value;
    m_value = rounded;
    showValue();
    if (changed)
        emit valueChanged(m_value);
}

void CurrencyEdit::setDecimalPlaces(int places)
{
    m_decimalPlaces = std::clamp(places, 0, 15);
    m_validator->setDecimals(m_decimalPlaces);
    // A value of 1.25 cut to one place becomes 1.3 and is signalled; going back to two places
    // leaves it at 1.3.
    setValue(m_value);
}

void CurrencyEdit::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
    showValue();
}

void CurrencyEdit::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_validator->setRange(minimum, maximum);
    setValue(m_value);
}

void CurrencyEdit::setReadOnly(bool readOnly)
{
    // The base class goes first, because editing() reads its read-only state.
    QLineEdit::setReadOnly(readOnly);
    showValue();
}

void CurrencyEdit::setRoomFor(const QStringList& texts)
{
    m_roomFor = texts;
    updateGeometry();
}

QSize CurrencyEdit::sizeHint() const
{
    const QSize hint = QLineEdit::sizeHint();
    if (m_roomFor.isEmpty())
        return hint;
    return {lineEditWidthFor(*this, m_roomFor + QStringList{text()}), hint.height()};
}

QSize CurrencyEdit::minimumSizeHint() const
{
    const QSize hint = QLineEdit::minimumSizeHint();
    if (m_roomFor.isEmpty())
        return hint;
    // The same width as in sizeHint(), so a layout that respects the minimum cannot squeeze the
    // shown text.
    return {lineEditWidthFor(*this, m_roomFor + QStringList{text()}), hint.height()};
}

double CurrencyEdit::bounded(double value) const
{
    if (m_minimum == 0 && m_maximum == 0)
        return value;
    // std::clamp needs a minimum that does not exceed the maximum.
    return std::clamp(value, m_minimum, m_maximum);
}

void CurrencyEdit::showValue()
{
    if (editing()) {
        setValidator(m_validator);
        setText(FormatFloat(QStringLiteral("0.") + QString(m_decimalPlaces, u'#'), m_value));
    } else {
        setValidator(nullptr);
        setText(FormatFloat(m_displayFormat, m_value));
    }
}

void CurrencyEdit::takeTypedText(const QString& text)
{
    const double typed = bounded(RoundHalfAway(NumberValidator::valueOf(text), m_decimalPlaces));
    if (typed == m_value)
        return;
    // The text stays as typed, which leaves the cursor alone; showValue() replaces it when the
    // focus leaves.
    m_value = typed;
    emit valueChanged(m_value);
}

void CurrencyEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!isReadOnly()) {
        showValue();
        // Comes after showValue(), because setText() drops any selection.
        selectAll();
    }
}

void CurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    showValue();
}
