#pragma once

#include <QString>

// Keeps a second copy of the same program file from running for the same user, however each was
// started. The guard is an exclusive lock on a file named after the program's file name in the
// user's lock folder (PrivateFolder::lockDir); the kernel drops the lock when the process ends,
// however it ends.
class InstanceGuard
{
public:
    // Takes the guard for the given program file name (the file-name part of the program path).
    explicit InstanceGuard(const QString& programFileName);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when another process holds the guard of this name. Any other failure to take the
    // guard is not reported: the program then runs unprotected.
    bool anotherCopyRuns() const { return m_anotherCopyRuns; }

    // The file-name part of a program path.
    static QString instanceName(const QString& programPath);

    // The path of the running program file, for the guard's name.
    static QString programPath(const char* argv0);

private:
    int m_fd = -1;
    bool m_anotherCopyRuns = false;
};
