#pragma once

#include <QString>

class QFileDevice;
class QIODevice;

// Why the last operation on the file failed, in Russian. Qt's own errorString() is English (the
// system's message for the error number, or a text of Qt's); this names the same cause in the
// user's language, and falls back to the kind of operation that failed for a cause it does not
// know.
QString fileErrorText(const QFileDevice& file);
// The same for any device a writer is given: a file's cause in Russian; other devices (ours, such
// as WholeFile) say it in their own words.
QString deviceErrorText(const QIODevice& device);
// The same for an error number (errno) of a system call.
QString systemErrorText(int errorNumber);
