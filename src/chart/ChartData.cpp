/*
 * Turns gathered pairs of rouble rates into chart points, one division per day, and words the
 * chart's title.
 */
#include "chart/ChartData.h"

#include "chart/CursList.h"

namespace ChartData {

QList<Point> points(const TCursList& CursList, QDate first, QDate last)
{
    QList<Point> result;
    // An invalid `first` or `last` ends the loop at once, giving an empty list.
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        const qsizetype position = CursList.IndexOf(day);
        if (position < 0)
            continue;
        const TCursRecord& record = CursList.Items(position);
        // Rates 90 and 100 give 0.9. The test also keeps a missing reference rate, stored as 0,
        // out of the division.
        if (record.Rate[0] > 0 && record.Rate[1] > 0)
            result.append(Point{day, record.Rate[0] / record.Rate[1]});
    }
    return result;
}

QString title(const QString& caption, const QString& referenceName, const QString& startText,
              const QString& endText)
{
    return caption + QStringLiteral("/\"%1\" за период с %2 по %3").arg(referenceName, startText, endText);
}

} // namespace ChartData
