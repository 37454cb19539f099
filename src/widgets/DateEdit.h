#pragma once

#include <QDate>
#include <QLineEdit>

class CalendarPopup;
class QToolButton;

// A date field: a line edit with the input mask dd.mm.yyyy and, inside its right edge, a button
// (hint "Календарь") that drops down a calendar with Saturday and Sunday marked. Alt+Down and
// F4 open the calendar from the keyboard.
//
// Signals: acceptDate when the user picks a day in the calendar (the field already shows it),
// and QLineEdit::textChanged for every change of the text, typed or set.
class DateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date in the field; a null date when the text is empty or is not a date of the calendar.
    QDate date() const;
    // Shows `date` as dd.mm.yyyy; a null date empties the field.
    void setDate(const QDate& date);

    QToolButton* calendarButton() const { return m_button; }
    // The calendar, made when it first opens: null until then.
    CalendarPopup* calendar() const { return m_calendar; }
    void showCalendar();

    // Room for a whole date beside the calendar button, in the font in use.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void acceptDate(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButton();

    QToolButton* m_button;
    CalendarPopup* m_calendar = nullptr;
};
