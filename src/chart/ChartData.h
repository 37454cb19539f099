#pragma once

#include <QDate>
#include <QList>
#include <QString>

class TCursList;

// What a chart of gathered rates shows.
namespace ChartData {

struct Point
{
    QDate date;
    double value; // units of the reference currency per one unit of the charted currency
};

// One point for every day from `first` to `last`, in date order, that has a record with both
// rates above 0; days without one get no point.
QList<Point> points(const TCursList& CursList, QDate first, QDate last);

// The chart's title: the window caption, then /"reference" за период с <start> по <end>.
QString title(const QString& caption, const QString& referenceName, const QString& startText,
              const QString& endText);

} // namespace ChartData
