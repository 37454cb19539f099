#pragma once

#include <QString>

// Folders that only the current user may enter: temporary files and run-time markers never go
// to a fixed name in a shared folder, where another user could plant a link or read them.
class PrivateFolder
{
public:
    // Creates `path` with mode 0700, or accepts it when it already is a real folder (not a link)
    // owned by the user; its mode is then tightened to 0700. Returns false when it is unsafe.
    static bool ensure(const QString& path);

    // The folder for the program's temporary files, ending in '/'.
    static QString tempDir();

    // The folder of the user's run-time locks, ending in '/': the same for every process of the
    // user however it was started (a desktop session, cron, a plain shell), so it depends on no
    // session variable. The user's run-time folder /run/user/<uid> when the system keeps one,
    // else a private folder in the home folder; empty when neither is safe.
    static QString lockDir();
};

// The temporary folder of the program, ending in a path separator.
QString GetTempDir();
