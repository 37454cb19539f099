/*
 * Answers today's date from one program-wide override while that is valid, otherwise from the
 * system.
 */
#include "system/clock/Clock.h"

namespace {
QDate fixedToday;
}

QDate Clock::today()
{
    return fixedToday.isValid() ? fixedToday : QDate::currentDate();
}

void Clock::setToday(const QDate& date)
{
    fixedToday = date;
}
