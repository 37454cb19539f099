#pragma once

#include <QCalendarWidget>

// The drop-down calendar of a date edit: a popup month view with Saturday and Sunday marked,
// that reports the day the user picks (a click, or Enter on the selected day) and closes on a
// pick, on Escape and on a click outside.
class CalendarPopup : public QCalendarWidget
{
    Q_OBJECT

public:
    // `owner` is the widget it drops down from; `toggle` the button that opens it, a press on
    // which closes the popup without opening it again at once.
    CalendarPopup(QWidget* owner, QWidget* toggle);

    // Shows the month of `date` (today's when null) below the owner, or above it when the
    // screen has no room below.
    void popUp(const QDate& date);

signals:
    void picked(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void pick(const QDate& date);

    QWidget* m_owner;
    QWidget* m_toggle;
};
