#pragma once

#include <QLibrary>
#include <QString>

// One of the program's own libraries, which parts a start does not need live in: loaded at the
// first resolve() by its file name from the program's folder (the build tree, a program folder)
// or from where it is installed beside the program, never through the system's library search,
// with every symbol resolved at once, so that a library of another build fails here and not in
// the middle of its work. It stays loaded for the life of the process.
class ProgramLibrary
{
public:
    explicit ProgramLibrary(const QString& fileName);
    ProgramLibrary(const ProgramLibrary&) = delete;
    ProgramLibrary& operator=(const ProgramLibrary&) = delete;

    // The function the library exports under `name`; null when the library could not be loaded
    // or lacks it, and errorString() then says why.
    QFunctionPointer resolve(const char* name);
    QString errorString() const { return m_error; }

private:
    bool load();

    QString m_fileName;
    QLibrary m_library;
    QString m_error;
    bool m_tried = false;
};
