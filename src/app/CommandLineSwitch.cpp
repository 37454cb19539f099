/*
 * Compares everything after the slash as one switch, so "/gm" matches neither "g" nor "m".
 */
#include "app/CommandLineSwitch.h"

bool FindCmdLineSwitch(const QStringList& arguments, const QString& letter)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(u'/') && argument.mid(1).compare(letter, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
