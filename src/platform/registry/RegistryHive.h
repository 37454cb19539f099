#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <optional>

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

    struct Key
    {
        QString path;
        QList<Value> values;
    };

    // Reads the text form. Empty when the text is damaged anywhere: not UTF-8, no "REGEDIT4"
    // first line, a line that is neither a key, a value, a comment nor blank, a value before
    // the first key, another root than HKEY_CURRENT_USER, or a value that does not read.
    static std::optional<RegistryHive> parse(const QByteArray& text);
    // Writes the text form; long binary values are wrapped as the registry editor does.
    void write(QIODevice& device) const;

    // The index of the key with this path, or -1.
    qsizetype findKey(const QString& path) const;
    // Whether the key is there, written itself or implied by a key below it.
    bool keyExists(const QString& path) const;
    // The index of the key with this path, added at the end when missing.
    qsizetype addKey(const QString& path);
    // The value of this name in a key, or nullptr.
    static Value* findValue(Key& key, const QString& name);
    static const Value* findValue(const Key& key, const QString& name);

    QList<Key> keys;
};
