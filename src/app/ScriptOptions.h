#pragma once

#include "catalogue/CatalogueIndex.h"
#include "chart/RateSeriesWriter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// The GNU-style options of a run from a script ("kovrida --rate USD"), beside the slash switches
// of the desktop start. A start is such a run when one of its arguments begins with "--".
class ScriptOptions
{
public:
    // Exit statuses of a script run, printed by --help and in the manual page.
    enum ExitCode
    {
        Done = 0,
        ArchiveBusy = 1,
        BadArguments = 2,
        NoRate = 3,
    };

    enum class Request
    {
        Rate,
        History,
        Import,
        Help
    };

    static bool isScriptRun(const QStringList& arguments);

    // Reads the arguments after the program name; false with errorString() for any argument
    // that is unknown, misplaced or not a code, a date, a format or a file name.
    bool parse(const QStringList& arguments);
    QString errorString() const { return m_errorString; }
    // The text of --help, exit statuses included.
    QString helpText() const { return m_helpText; }

    Request request() const { return m_request; }
    // The currencies asked for, in the order given.
    const QList<CatalogueIndex>& currencies() const { return m_currencies; }
    // --date; null when not given (today is meant).
    QDate date() const { return m_date; }
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    RateSeriesWriter::Format format() const { return m_format; }
    // --output; empty for standard output (not given, or "-").
    QString output() const { return m_output; }
    bool offline() const { return m_offline; }
    // --import's file and whether differing archived rates give way to the file's (--replace).
    QString importFile() const { return m_importFile; }
    bool replace() const { return m_replace; }

    // A date as DD.MM.YYYY or YYYY-MM-DD, or the word "today" or "tomorrow" (after Clock's
    // today); null for anything else.
    static QDate dateFromText(const QString& text);

private:
    bool fail(const QString& message);
    // Why the parser refused the arguments, in words of our own.
    bool readCodes(const QString& list);
    bool readDate(const QString& option, const QString& text, QDate& date);
    // Options of another request than `request` (named in the message) are refused.
    bool refuseOthers(const QCommandLineParser& parser, const QStringList& others, const QString& request);
    bool parseRate(const QCommandLineParser& parser);
    bool parseHistory(const QCommandLineParser& parser);
    bool parseImport(const QCommandLineParser& parser);

    QString m_errorString;
    QString m_helpText;
    Request m_request = Request::Help;
    QList<CatalogueIndex> m_currencies;
    QDate m_date;
    QDate m_from;
    QDate m_to;
    RateSeriesWriter::Format m_format = RateSeriesWriter::Format::Csv;
    QString m_output;
    bool m_offline = false;
    QString m_importFile;
    bool m_replace = false;
};
