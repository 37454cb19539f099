#pragma once

#include <QString>
#include <QStringList>

// What went wrong in a silent run ("/h"), for standard error and the exit status: a run from
// cron must tell a failure from a good run without anyone reading a window.
class SilentRunReport
{
public:
    // Exit statuses of the program. Another running copy is reported before any of this.
    enum ExitCode
    {
        Success = 0,
        AnotherCopyRuns = 1,
        RatesNotFetched = 3,
        ArchiveNotUsable = 4,
    };

    void archiveNotUsable(const QString& reason);
    // A level-7 archive that could not be converted: it is used as it was for the run, but the
    // user has to act (a full disk), so the run does not count as gone well.
    void archiveNotConverted(const QString& reason);
    void rateNotFetched(const QString& reason);
    // Something the user should know that did not fail the run (an answer of the service that
    // the archive did not take).
    void notice(const QString& text);

    // One line per failure, in the order they happened.
    const QStringList& lines() const { return m_lines; }
    // An archive that cannot be used or converted outweighs missing rates.
    int exitCode() const;

private:
    QStringList m_lines;
    bool m_archiveNotUsable = false;
    bool m_ratesNotFetched = false;
};
