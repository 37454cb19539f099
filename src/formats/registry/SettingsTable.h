#pragma once

#include "formats/registry/Registry.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// One value of a settings group in the program's key: its name, its type in the file and the
// member of the group's struct that holds it. The member's initial value is its default.
template <class Group> class SettingsValue
{
public:
    // A DWORD of 1 or 0.
    static SettingsValue flag(const char* name, bool Group::*member)
    {
        return integer(
            name, [member](Group& group, quint32 value) { group.*member = value == 1; },
            [member](const Group& group) { return group.*member ? 1u : 0u; });
    }

    // A DWORD taken as it is, or through `apply`, which may keep what the member holds.
    static SettingsValue number(const char* name, int Group::*member,
                                std::function<int(quint32 value, int held)> apply = nullptr)
    {
        return integer(
            name,
            [member, apply](Group& group, quint32 value) {
                group.*member = apply ? apply(value, group.*member) : qint32(value);
            },
            [member](const Group& group) { return quint32(group.*member); });
    }

    // A DWORD read into and written from the group by the two functions.
    static SettingsValue integer(const char* name, std::function<void(Group&, quint32)> read,
                                 std::function<quint32(const Group&)> written)
    {
        const QString key = QString::fromLatin1(name);
        return SettingsValue(
            [key, read](const Registry& registry, Group& group) {
                const std::optional<quint32> value = registry.ReadInteger(key);
                if (value)
                    read(group, *value);
                return value.has_value();
            },
            [key, written](Registry& registry, const Group& group) {
                return registry.WriteInteger(key, written(group));
            });
    }

    // A string; with `keepEmpty`, an empty string leaves the member as it was.
    static SettingsValue text(const char* name, QString Group::*member, bool keepEmpty = false)
    {
        const QString key = QString::fromLatin1(name);
        return SettingsValue(
            [key, member, keepEmpty](const Registry& registry, Group& group) {
                const std::optional<QString> value = registry.ReadString(key);
                if (value && !(keepEmpty && value->isEmpty()))
                    group.*member = *value;
                return value.has_value();
            },
            [key, member](Registry& registry, const Group& group) {
                return registry.WriteString(key, group.*member);
            });
    }

    // A date as an ISO string; empty for no date.
    static SettingsValue date(const char* name, QDate Group::*member)
    {
        const QString key = QString::fromLatin1(name);
        return SettingsValue(
            [key, member](const Registry& registry, Group& group) {
                const std::optional<QString> value = registry.ReadString(key);
                if (value)
                    group.*member = QDate::fromString(*value, Qt::ISODate);
                return value.has_value();
            },
            [key, member](Registry& registry, const Group& group) {
                return registry.WriteString(key, (group.*member).toString(Qt::ISODate));
            });
    }

    // A double as the eight bytes of its binary form; any other length is of the wrong type.
    static SettingsValue real(const char* name, double Group::*member)
    {
        const QString key = QString::fromLatin1(name);
        return SettingsValue(
            [key, member](const Registry& registry, Group& group) {
                const std::optional<QByteArray> value = registry.ReadBinaryData(key);
                if (!value || value->size() != qsizetype(sizeof(double)))
                    return false;
                std::memcpy(&(group.*member), value->constData(), sizeof(double));
                return true;
            },
            [key, member](Registry& registry, const Group& group) {
                QByteArray bytes(sizeof(double), '\0');
                std::memcpy(bytes.data(), &(group.*member), sizeof(double));
                return registry.WriteBinaryData(key, bytes);
            });
    }

    bool read(const Registry& registry, Group& group) const { return m_read(registry, group); }
    bool write(Registry& registry, const Group& group) const { return m_write(registry, group); }

private:
    using Reader = std::function<bool(const Registry&, Group&)>;
    using Writer = std::function<bool(Registry&, const Group&)>;
    SettingsValue(Reader read, Writer write) : m_read(std::move(read)), m_write(std::move(write)) {}

    Reader m_read;
    Writer m_write;
};

// The values of a settings group in the order they are read and written. Reading ends at the
// first value missing or of the wrong type, the values before it staying applied; writing ends
// at the first failed write. Values added in later versions go at the end, so that the files of
// older versions read as before.
template <class Group> class SettingsTable
{
public:
    SettingsTable(std::initializer_list<SettingsValue<Group>> values) : m_values(values) {}

    void read(const Registry& registry, Group& group) const
    {
        for (const SettingsValue<Group>& value : m_values) {
            if (!value.read(registry, group))
                return;
        }
    }

    bool write(Registry& registry, const Group& group) const
    {
        for (const SettingsValue<Group>& value : m_values) {
            if (!value.write(registry, group))
                return false;
        }
        return true;
    }

private:
    std::vector<SettingsValue<Group>> m_values;
};
