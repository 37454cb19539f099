#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// What one refresh of the board found out, for the status line and the tray icon.
struct RefreshSummary
{
    QDate date;          // the date asked for
    bool online = false; // the service could be asked
    int watched = 0;
    int obtained = 0;
    QDate quotationDate; // the latest quotation date among the rates obtained
    QString reason;      // why a download gave nothing, when one did
};

// The status line's sentence for a refresh: the quotation date the rates were published under
// (and that nothing newer exists for the date asked for), or why they were not obtained and when
// the hourly update tries again (`nextAttempt`, invalid when it is off).
QString refreshStatusText(const RefreshSummary& summary, QTime nextAttempt);

// The same sentence for a refresh of `date` that ended early for `reason`.
QString refreshFailedText(QDate date, const QString& reason, QTime nextAttempt);
