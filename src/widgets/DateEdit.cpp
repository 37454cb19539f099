/*
 * Combines a masked text field with a calendar that is created on demand. The text is the only
 * store of the date: date() parses it at each call and setDate() rewrites it. A day picked in the
 * calendar goes through setDate() before acceptDate is emitted. The button is a child placed by
 * hand over a reserved text margin, so it is moved again at each resize.
 */
#include "widgets/DateEdit.h"

#include "widgets/CalendarPopup.h"
#include "widgets/DrawnIcon.h"
#include "widgets/LineEditRoom.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace {

// Serves as both the text margin and the button's width; the two must agree or digits would run
// under the button.
constexpr int kButtonWidth = 18;

// A small calendar sheet: a header bar over a grid of days.
QIcon calendarIcon(const QPalette& palette)
{
    const QColor ink = palette.color(QPalette::ButtonText);
    return drawnIcon(
        [ink](QPainter& painter) {
            painter.setPen(QPen(ink, 1));
            // The half-pixel offsets centre the one-pixel pen on whole pixels, so the outline
            // fills pixels 0 to 11 across.
            painter.drawRect(QRectF(0.5, 1.5, 11, 10));
            painter.fillRect(QRectF(0, 1, 12, 3), ink);
            // x takes 2, 5 and 8, and y takes 5, 7 and 9, giving nine day marks.
            for (int x = 2; x <= 8; x += 3)
                for (int y = 5; y <= 9; y += 2)
                    painter.fillRect(QRectF(x, y, 2, 1), ink);
        },
        12);
}

// Day, month and year of a text "d.m.yyyy" (blanks of the mask allowed), or a null date.
QDate parseDate(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 3)
        return {};
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString part = parts.at(i).trimmed();
        bool ok = false;
        numbers[i] = part.toInt(&ok);
        // toInt() would also take a sign, as in "+5", so each character must be a digit from 0 to
        // 9.
        if (!ok || part.isEmpty() ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return {};
    }
    // Without this a half-typed year such as "20" would be read as the year 20.
    if (parts.at(2).trimmed().size() != 4)
        return {};
    // The parts are stored as day, month, year and passed in reverse. QDate checks the calendar:
    // 31.02.2024 gives a null date.
    return QDate(numbers[2], numbers[1], numbers[0]);
}

} // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    setInputMask(QStringLiteral("99.99.9999;_"));
    m_button->setObjectName(QStringLiteral("calendarButton"));
    m_button->setToolTip(QStringLiteral("Календарь"));
    m_button->setAccessibleName(QStringLiteral("Календарь"));
    m_button->setIcon(calendarIcon(palette()));
    m_button->setIconSize(QSize(12, 12));
    m_button->setCursor(Qt::ArrowCursor);
    // A click on the button leaves the keyboard focus in the text field.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    connect(m_button, &QToolButton::clicked, this, &DateEdit::showCalendar);
    setTextMargins(0, 0, kButtonWidth, 0);
    placeButton();
}

QDate DateEdit::date() const
{
    return parseDate(text());
}

void DateEdit::setDate(const QDate& date)
{
    // The padded format fills each digit place of the mask: 5 March 2024 becomes "05.03.2024".
    if (date.isValid())
        setText(date.toString(QStringLiteral("dd.MM.yyyy")));
    else
        clear();
}

void DateEdit::showCalendar()
{
    // Keys still reach a read-only field, so the check sits here, where the button and the
    // keyboard paths meet.
    if (isReadOnly() || !isEnabled())
        return;
    // Made on first use: a calendar widget is among the dearest parts of a window to make.
    if (!m_calendar) {
        m_calendar = new CalendarPopup(this, m_button);
        // Connected inside the creation branch, so reopening the calendar does not add a second
        // connection. The field is set before the signal, so a receiver that calls date() gets the
        // picked day.
        connect(m_calendar, &CalendarPopup::picked, this, [this](const QDate& picked) {
            setDate(picked);
            emit acceptDate(picked);
        });
    }
    // An empty or incomplete text passes a null date here.
    m_calendar->popUp(date());
}

QSize DateEdit::sizeHint() const
{
    return QSize(lineEditWidthFor(*this, {QStringLiteral("00.00.0000")}), QLineEdit::sizeHint().height());
}

QSize DateEdit::minimumSizeHint() const
{
    // Equal to the preferred size, so a layout does not squeeze the field until the date is cut
    // off.
    return sizeHint();
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    // These keys return before the base class sees them, so the line edit does not act on them
    // too.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void DateEdit::placeButton()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // With width 120, height 24 and a frame of 2, the button gets x 100, y 2, width 18 and height
    // 20, ending just inside the frame.
    m_button->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, height() - 2 * frame);
}
