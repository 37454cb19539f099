/*
 * Builds the status sentence for one refresh from the counts, dates and reasons in its summary.
 * With nothing watched it returns at once; otherwise one opening is chosen by whether rates were
 * obtained, only taken from the archive, or neither. Unquoted currencies, notices and the next
 * attempt are then appended, each part bringing its own leading punctuation.
 */
#include "rates/RefreshStatus.h"

#include <algorithm>

namespace {

QString day(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString nextAttemptText(QTime nextAttempt)
{
    return nextAttempt.isValid()
               ? QStringLiteral(". Следующая попытка в %1").arg(nextAttempt.toString(QStringLiteral("HH:mm")))
               : QString();
}

} // namespace

QString refreshStatusText(const RefreshSummary& summary, QTime nextAttempt)
{
    if (summary.watched == 0)
        return QStringLiteral("Не выбрано ни одной валюты");
    // Currencies the service no longer quotes are neither missing nor tried again.
    const int quoted = summary.watched - summary.notQuoted;
    const int obtained = int(summary.obtained.size());
    const int fromArchive = int(summary.inForce.size());
    // A null QDate sorts before every valid one, so the first valid archive date replaces it. The
    // text names the latest of these dates, though some rows may hold older ones.
    QDate archived;
    for (const RefreshedRate& rate : summary.inForce)
        archived = std::max(archived, rate.quotationDate);
    QString text;
    if (quoted == 0) {
        text = QStringLiteral("Выбранные валюты сервис больше не котирует");
    } else if (obtained > 0) {
        text = QStringLiteral("Курсы ЦБ РФ на %1").arg(day(summary.quotationDate));
        if (summary.quotationDate < summary.date)
            text += QStringLiteral(" — новых на %1 нет").arg(day(summary.date));
        if (fromArchive > 0)
            text += QStringLiteral("; %1 из %2 — последние в архиве, на %3")
                        .arg(fromArchive)
                        .arg(quoted)
                        .arg(day(archived));
        // With 10 watched, 1 not quoted, 6 obtained and 2 in force from the archive, quoted is 9
        // and 9 - 6 - 2 leaves 1 with no rate to show.
        const int missing = quoted - obtained - fromArchive;
        if (missing > 0)
            text += QStringLiteral("; не получено %1 из %2").arg(missing).arg(quoted);
        if (obtained < quoted && !summary.reason.isEmpty())
            text += QStringLiteral(": ") + summary.reason;
    } else if (fromArchive > 0) {
        // Why nothing for the date itself came: the service was not asked, could not be reached
        // or had no such rates.
        const QString why = !summary.online ? QStringLiteral("сервис не запрашивался")
                            : summary.reason.isEmpty() ? QStringLiteral("новых в ответе сервиса нет")
                                                       : QStringLiteral("не получены: ") + summary.reason;
        text = QStringLiteral("Курсы ЦБ РФ на %1 — последние в архиве; на %2 %3")
                   .arg(day(archived), day(summary.date), why);
        if (fromArchive < quoted)
            text += QStringLiteral("; не получено %1 из %2").arg(quoted - fromArchive).arg(quoted);
    } else {
        QString reason = summary.reason;
        if (reason.isEmpty())
            reason = summary.online ? QStringLiteral("в ответе сервиса их нет")
                                    : QStringLiteral("в архиве их нет, а сервис не запрашивался");
        text = QStringLiteral("Курсы на %1 не получены: %2").arg(day(summary.date), reason);
    }
    // When nothing is quoted, the opening has already said so.
    if (summary.notQuoted > 0 && quoted > 0)
        text += QStringLiteral("; %1 из %2 больше не котируются").arg(summary.notQuoted).arg(summary.watched);
    // A notice with the same words as the reason is dropped to avoid saying it twice.
    for (const QString& notice : summary.notices) {
        if (notice != summary.reason)
            text += QStringLiteral(". ") + notice;
    }
    // Archive rates do not count as obtained, so the next attempt is announced even when every row
    // shows one. With nothing quoted, 0 < 0 is false and no attempt is mentioned.
    if (obtained < quoted)
        text += nextAttemptText(nextAttempt);
    return text;
}
