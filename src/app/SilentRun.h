#pragma once

#include "app/SilentRunReport.h"

#include <QString>
#include <QStringList>

// The silent run ("/h", from cron or a timer): the start-up and shut-down work of the program
// without its window. The archive is opened, the watched rates of today looked up (with "/g"
// fetched from the service into the archive) and the settings written back as they were read;
// the report says what failed. Nothing is shown and nothing is asked.
class SilentRun
{
public:
    // `archiveFolder` holds the rates archive: the program file's folder.
    static SilentRunReport run(const QStringList& arguments, const QString& archiveFolder);
};
