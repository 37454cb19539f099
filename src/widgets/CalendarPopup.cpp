/*
 * Drops a month view from an owner widget and reports one chosen day. popUp() selects a day, finds
 * a place on the screen and takes the focus; a click or Enter then leads through pick() to the
 * picked signal. Escape and a press outside close the popup without that signal.
 */
#include "widgets/CalendarPopup.h"

#include "system/clock/Clock.h"

#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QTextCharFormat>

CalendarPopup::CalendarPopup(QWidget* owner, QWidget* toggle)
    : QCalendarWidget(owner), m_owner(owner), m_toggle(toggle)
{
    setWindowFlags(Qt::Popup);
    setObjectName(QStringLiteral("calendar"));
    setLocale(QLocale());
    setFirstDayOfWeek(QLocale().firstDayOfWeek());
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(true);
    setMinimumDate(QDate(1900, 1, 1));
    setMaximumDate(QDate(9999, 12, 31));
    QTextCharFormat weekend;
    weekend.setForeground(QColor(Qt::red));
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
    connect(this, &QCalendarWidget::clicked, this, &CalendarPopup::pick);
    connect(this, &QCalendarWidget::activated, this, &CalendarPopup::pick);
}

void CalendarPopup::popUp(const QDate& date)
{
    const QDate shown = date.isValid() ? date : Clock::today();
    setSelectedDate(shown);
    setCurrentPage(shown.year(), shown.month());
    // The placing below reads height() and width(), so the size has to be settled first.
    adjustSize();
    QPoint position = m_owner->mapToGlobal(QPoint(0, m_owner->height()));
    if (const QScreen* screen = m_owner->screen()) {
        const QRect available = screen->availableGeometry();
        // With the owner from 980 to 1000, a popup 200 high and a screen ending at 1079, 1000 +
        // 200 is too low, so the top goes to 980 - 200 = 780.
        if (position.y() + height() > available.bottom())
            position.setY(m_owner->mapToGlobal(QPoint(0, 0)).y() - height());
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow, when the popup is wider than the screen.
        position.setX(std::clamp(position.x(), available.left(),
                                 std::max(available.left(), available.right() - width())));
    }
    move(position);
    show();
    setFocus(Qt::PopupFocusReason);
}

void CalendarPopup::pick(const QDate& date)
{
    // Hidden first, so that slots of picked run with the popup already closed.
    hide();
    emit picked(date);
}

void CalendarPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QCalendarWidget::keyPressEvent(event);
}

void CalendarPopup::mousePressEvent(QMouseEvent* event)
{
    // A press on the opening button closes the popup; without this the button would get the
    // press as well and open it again.
    const QPoint global = event->globalPosition().toPoint();
    if (!rect().contains(event->position().toPoint()) &&
        QRect(m_toggle->mapToGlobal(QPoint(0, 0)), m_toggle->size()).contains(global))
        setAttribute(Qt::WA_NoMouseReplay);
    QCalendarWidget::mousePressEvent(event);
}
