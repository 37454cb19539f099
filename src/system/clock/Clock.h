#pragma once

#include <QDate>

// The one source of today's date in the program, so that tests can fix it.
class Clock
{
public:
    // The fixed date when one is set, otherwise the system's current date.
    static QDate today();
    // Fixes today's date; a null date returns to the system's date.
    static void setToday(const QDate& date);
};
