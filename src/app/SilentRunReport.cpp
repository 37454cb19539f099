/*
 * Gathers the messages of a run in order of arrival and keeps two flags beside them, which are set
 * and never cleared; the exit status is worked out from the flags alone.
 */
#include "app/SilentRunReport.h"

void SilentRunReport::archiveNotUsable(const QString& reason)
{
    m_archiveNotUsable = true;
    m_lines.append(QStringLiteral("Архив курсов недоступен: %1").arg(reason));
}

void SilentRunReport::archiveNotConverted(const QString& reason)
{
    m_archiveNotUsable = true;
    m_lines.append(reason);
}

void SilentRunReport::rateNotFetched(const QString& reason)
{
    m_ratesNotFetched = true;
    m_lines.append(reason);
}

void SilentRunReport::notice(const QString& text)
{
    m_lines.append(text);
}

int SilentRunReport::exitCode() const
{
    // Tested first, so a run with both failures ends with 4, not 3.
    if (m_archiveNotUsable)
        return ArchiveNotUsable;
    return m_ratesNotFetched ? RatesNotFetched : Success;
}
