#pragma once

#include <QString>

// The user's folders as the XDG base directory rules place them, decided here once for every
// file the program keeps in them.
class XdgFolders
{
public:
    // $XDG_CONFIG_HOME, or ~/.config when it is unset or not an absolute path (the rules say a
    // relative one is to be ignored). Without a trailing separator.
    static QString configHome();

    // The program's own folder in it, shared by the settings file and the service's currency list.
    static QString programConfig();
};
