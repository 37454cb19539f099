#pragma once

#include <QString>

// Where the rates archive lives. Beside the program file when an archive is there already or
// the user can write that folder (portable use, and archives users already keep there);
// otherwise in the user's data folder, which a system-wide install leaves as the only place
// the user can write.
class ArchiveLocation
{
public:
    // The folder of the archive for a program in `programFolder`. The user's data folder is
    // created when it is chosen and missing.
    static QString folder(const QString& programFolder);

    // $XDG_DATA_HOME/Kovrida, by default ~/.local/share/Kovrida.
    static QString dataFolder();
};
