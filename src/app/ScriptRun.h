#pragma once

#include "archive/ArchiveTable.h"
#include "rates/RateLookup.h"
#include "rates/ServiceClient.h"
#include "rates/ServiceCurrencyList.h"

#include <QStringList>

class OutputTarget;
class ScriptOptions;

// A run from a script: answers --rate or --history on standard output (or into a file), or
// writes the rates of a file into the archive (--import), and ends,
// without a window or a display. It does not take the single-copy guard, so a script also runs
// beside the desktop copy: it then reads the archive without writing it (the desktop copy holds
// the writers' lock), and what only the service could answer ends with exit status 1.
class ScriptRun
{
public:
    // The whole run, from the arguments after the program name to the exit status.
    static int run(int argc, char** argv, const QStringList& arguments);

private:
    explicit ScriptRun(const ScriptOptions& options);
    int rates();
    int history();
    int import();
    // The history's text into the checked --output file; false, with the reason reported, when
    // it could not be written whole or something else took its name since the check.
    bool writeFile(const OutputTarget& target, const QByteArray& text);
    // The files the program keeps, which no output may replace.
    QStringList keptFiles() const;
    // Whether the service may be asked: not with --offline, nor while another copy writes.
    bool online() const;
    // One line on standard error, after the program's name.
    static void report(const QString& message);
    static QString busyMessage();

    const ScriptOptions& m_options;
    ArchiveTable m_archive;
    ServiceClient m_client;
    RateLookup m_lookup;
    ServiceCurrencyList m_currencyList; // the service's own list, kept beside the settings
    bool m_archiveBusy = false;
    QString m_openError;
};
