#pragma once

#include <QString>
#include <optional>

// The entry that starts the program at logon: an XDG autostart desktop entry,
// $XDG_CONFIG_HOME/autostart/Kovrida.desktop ($XDG_CONFIG_HOME defaulting to ~/.config). It is
// read and written as the command text the program keeps for its start at logon: the program's
// full path followed by " /g /m".
class AutoStart
{
public:
    static QString defaultFileName();

    explicit AutoStart(const QString& fileName = defaultFileName());

    // Writes the entry whose command runs `programPath` with the arguments " /g /m"; the path
    // is quoted in the command line when it needs to be. False when the file cannot be written.
    bool write(const QString& programPath) const;
    // Removes the entry; false when it is still there afterwards.
    bool remove() const;
    // The entry's command as text: the program path (unquoted) followed by the rest of the
    // command line, "/usr/bin/kovrida /g /m". Empty when there is no entry, it cannot be read,
    // has no command, or is switched off (Hidden, or disabled by the desktop's settings).
    std::optional<QString> read() const;

    // Whether the command text starts with the program's full path, compared without regard
    // to case; the arguments after the path are not examined.
    static bool startsWithProgram(const QString& command, const QString& programPath);

private:
    QString m_fileName;
};
