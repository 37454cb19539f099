#pragma once

#include "formats/registry/RegistryHive.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The current user's settings hive, kept as one UTF-8 text file in the REGEDIT4 form of the
// Windows registry editor:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Kervalon\Kovrida]
//   "Width"=dword:000001a9
//   "Delta"=hex:00,00,00,00,00,00,24,40
//   "RunnerFontName"="MS Sans Serif"
//
// The file is read once, when the object is made, line by line: every line that can be read is
// read, in the program's UTF-8 form or in the registry editor's own encodings; lines that
// cannot be read, values and keys the program does not know are all kept when the file is
// saved. A file that is missing or cannot be read at all reads as an empty hive, without a
// message. Before a file that was not read whole in the program's own form is first replaced,
// it is copied beside as "<name>.bak"; when that copy fails, the file is not replaced. Keys and
// value names compare without regard to case, as in the registry.
//
// Writes collect in memory and the file is saved whole (write, then rename) when the key is
// closed, so closing after some hundred writes saves once. The first write after a key is opened
// checks that the file can be saved, and fails when it cannot; callers that stop at the first
// failed write thus write nothing into a file that cannot be saved. CloseKey reports the save.
class Registry
{
public:
    // $XDG_CONFIG_HOME/Kervalon/Kovrida.reg, $XDG_CONFIG_HOME defaulting to ~/.config.
    static QString defaultFileName();

    explicit Registry(const QString& fileName = defaultFileName());
    // Saves changes still pending (a key left open); the result of that save is lost.
    ~Registry();

    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Opens the key at `path` below HKEY_CURRENT_USER, "\Software\Kervalon\Kovrida"; the
    // leading backslash is optional. With `canCreate` a missing key is made. Any key open
    // before is closed first. False when the key is missing (and may not be made) or the path
    // has an empty part.
    bool OpenKey(const QString& path, bool canCreate);
    // Closes the open key and saves the file when anything changed. False when the save failed;
    // the changes then stay pending for the next save.
    bool CloseKey();
    bool hasCurrentKey() const { return m_currentKey.has_value(); }

    // Reads of the open key; empty when no key is open, the value is missing or is of another
    // type (a DWORD is not binary data, and so on).
    std::optional<quint32> ReadInteger(const QString& name) const;
    std::optional<QByteArray> ReadBinaryData(const QString& name) const;
    std::optional<QString> ReadString(const QString& name) const;

    // Writes into the open key; false when no key is open, the file cannot be saved, or the
    // name or string holds a line break or NUL, which the file form cannot hold.
    bool WriteInteger(const QString& name, quint32 value);
    bool WriteBinaryData(const QString& name, const QByteArray& data);
    bool WriteString(const QString& name, const QString& value);

    // Saves the file now when anything changed; false when the save failed.
    bool flush();

private:
    const RegistryHive::Value* find(const QString& name) const;
    bool write(const QString& name, RegistryHive::Value value);
    bool canSave() const;

    QString m_fileName;
    bool m_readWhole = true; // the file, when there, was read whole in the program's own form
    RegistryHive m_hive;
    std::optional<qsizetype> m_currentKey;
    std::optional<bool> m_saveChecked; // whether the file can be saved, checked once per open key
    bool m_dirty = false;
};
