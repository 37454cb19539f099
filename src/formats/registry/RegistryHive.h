#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

// The keys and values of a settings hive and their REGEDIT4 text form. Key paths are given
// below HKEY_CURRENT_USER, without a leading backslash ("Software\Kervalon\Kovrida"; "" for the
// root). Names compare without regard to case; the spelling first met is kept.
class RegistryHive
{
public:
    struct Value
    {
        enum class Kind
        {
            Text,  // "name"="text"
            Dword, // "name"=dword:0000002a
            Bytes  // "name"=hex:..; other registry types as hex(N):..
        };
        QString name; // empty for the key's default value, written @
        Kind kind = Kind::Text;
        QString text;
        quint32 dword = 0;
        QByteArray bytes;
        quint32 bytesType = 3; // the registry type number of Bytes values; 3 is plain binary

        bool operator==(const Value&) const = default;
    };

    class Key
    {
    public:
        explicit Key(const QString& path = QString()) : m_path(path) {}

        const QString& path() const { return m_path; }
        // In the order first met.
        const QList<Value>& values() const { return m_values; }
        // The value of this name, or nullptr.
        const Value* find(const QString& name) const;
        // Sets the value of its name, keeping the spelling of the name first met; false when the
        // value was so already.
        bool set(Value value);

        // Lines met under this key that could not be read, as they were (a wrapped line with its
        // breaks), written back after its values.
        QStringList keptLines;

    private:
        QString m_path;
        QList<Value> m_values;
        QHash<QString, qsizetype> m_positions; // case-folded name -> index in m_values
    };

    // Reads the text form line by line; lines that cannot be read are kept as they are (as
    // text) where they stand, and so are the lines under a key of another root. The text may be
    // UTF-8, the program's own form, or what the registry editor writes: windows-1251 after
    // "REGEDIT4", or UTF-16LE with its byte-order mark after "Windows Registry Editor Version
    // 5.00". `ownForm` tells whether the text was the program's own form read whole: UTF-8
    // after "REGEDIT4", every line read (or no text at all).
    static RegistryHive parse(const QByteArray& text, bool* ownForm = nullptr);
    // Writes the text form (UTF-8 after "REGEDIT4"); long binary values are wrapped as the
    // registry editor does.
    void write(QIODevice& device) const;

    qsizetype keyCount() const { return m_keys.size(); }
    Key& key(qsizetype index) { return m_keys[index]; }
    const Key& key(qsizetype index) const { return m_keys.at(index); }
    // The index of the key with this path, or -1.
    qsizetype findKey(const QString& path) const;
    // Whether the key is there, written itself or implied by a key below it.
    bool keyExists(const QString& path) const;
    // The index of the key with this path, added at the end when missing.
    qsizetype addKey(const QString& path);

    // Lines before the first key that could not be read, written back after the first line.
    QStringList keptLines;

private:
    QList<Key> m_keys;
    QHash<QString, qsizetype> m_keyPositions; // case-folded path -> index in m_keys
};
