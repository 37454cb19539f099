/*
 * Builds the Russian status sentences for a refresh from its summary or, when it ended early, from
 * the date and reason alone. Dates go through one formatter, and the time of the next attempt is
 * added only when it is valid. Nothing is stored between calls.
 */
#include "rates/RefreshStatus.h"

namespace {

QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The text brings its own leading full stop, so it can follow a sentence that has none; an invalid
// time gives an empty string.
QString nextAttemptText(QTime nextAttempt)
{
    return nextAttempt.isValid()
               ? QStringLiteral(". Следующая попытка в %1").arg(nextAttempt.toString(QStringLiteral("HH:mm")))
               : QString();
}

} // namespace

QString refreshFailedText(QDate date, const QString& reason, QTime nextAttempt)
{
    // Both values go into a single arg call, so a "%1" inside the reason is not taken for a
    // placeholder.
    return QStringLiteral("Курсы на %1 не получены: %2").arg(day(date), reason) +
           nextAttemptText(nextAttempt);
}

QString refreshStatusText(const RefreshSummary& summary, QTime nextAttempt)
{
    // Tested first, because with nothing watched the obtained count is zero too and would read as
    // a failure.
    if (summary.watched == 0)
        return QStringLiteral("Не выбрано ни одной валюты");
    const int obtained = int(summary.obtained.size());
    QString text;
    if (obtained > 0) {
        text = QStringLiteral("Курсы ЦБ РФ на %1").arg(day(summary.quotationDate));
        if (summary.quotationDate < summary.date)
            text += QStringLiteral(" — новых на %1 нет").arg(day(summary.date));
        // With 3 of 5 rates obtained this reports 2 of 5 missing, followed by the reason if there
        // is one.
        if (obtained < summary.watched) {
            text +=
                QStringLiteral("; не получено %1 из %2").arg(summary.watched - obtained).arg(summary.watched);
            if (!summary.reason.isEmpty())
                text += QStringLiteral(": ") + summary.reason;
        }
    } else {
        QString reason = summary.reason;
        if (reason.isEmpty())
            reason = summary.online ? QStringLiteral("в ответе сервиса их нет")
                                    : QStringLiteral("в архиве их нет, а сервис не запрашивался");
        text = QStringLiteral("Курсы на %1 не получены: %2").arg(day(summary.date), reason);
    }
    if (obtained < summary.watched && nextAttempt.isValid())
        text += QStringLiteral(". Следующая попытка в %1").arg(nextAttempt.toString(QStringLiteral("HH:mm")));
    return text;
}
