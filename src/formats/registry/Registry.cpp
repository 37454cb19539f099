/*
 * Keeps a tree of keys and typed values in memory, loaded from one text file by the constructor
 * and written back whole by flush(). Reads and writes act on the key opened last and fail while
 * none is open. A successful write changes only memory; the file follows when the key is closed or
 * the object destroyed, and only if something changed. A file that could not be read whole starts
 * as an empty tree and is backed up before being replaced.
 */
#include "formats/registry/Registry.h"

#include "system/userdirs/XdgFolders.h"
#include "system/wholefile/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A settings file larger than this is not a settings file of the program.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// The hive in the file; `ownForm` false when the file is there but was not read whole in the
// program's own form.
RegistryHive readHive(const QString& fileName, bool& ownForm)
{
    QFile file(fileName);
    // A missing file counts as read whole, since there is nothing to back up. The failures below
    // leave this false.
    ownForm = !file.exists();
    if (ownForm || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return {};
    // One byte more than the limit is requested, so that a file that grew after the size check is
    // still noticed.
    const QByteArray text = file.read(kMaxFileSize + 1);
    if (text.size() > kMaxFileSize || file.error() != QFileDevice::NoError)
        return {};
    return RegistryHive::parse(text, &ownForm);
}

// "\Software\Kervalon\Kovrida" as "Software\Kervalon\Kovrida"; empty when a part is empty.
std::optional<QString> keyPath(const QString& path)
{
    const QString relative = path.startsWith(u'\\') ? path.mid(1) : path;
    // The empty path is returned before the split, which would make one empty part of it and
    // refuse it. Doubled and trailing backslashes are refused.
    if (relative.isEmpty())
        return relative;
    for (const QString& part : relative.split(u'\\'))
        if (part.isEmpty())
            return std::nullopt;
    return relative;
}

bool fitsOnLine(const QString& text)
{
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(0));
}

} // namespace

QString Registry::defaultFileName()
{
    return XdgFolders::programConfig() + QStringLiteral("/Kovrida.reg");
}

// readHive() sets m_readWhole while m_hive is being initialised, so an initialiser of m_readWhole
// that ran later would overwrite the result.
Registry::Registry(const QString& fileName) : m_fileName(fileName), m_hive(readHive(fileName, m_readWhole))
{
}

Registry::~Registry()
{
    // The result is lost here; a caller who needs to know whether saving worked calls CloseKey()
    // first.
    flush();
}

bool Registry::OpenKey(const QString& path, bool canCreate)
{
    // The previous key is closed even if opening fails, but its unsaved changes stay in memory for
    // the next flush().
    m_currentKey.reset();
    m_saveChecked.reset();
    const std::optional<QString> relative = keyPath(path);
    if (!relative)
        return false;
    const qsizetype index = m_hive.findKey(*relative);
    if (index >= 0) {
        m_currentKey = index;
    } else if (m_hive.keyExists(*relative)) {
        // The key exists without an entry of its own. Adding one does not mark the tree as
        // changed, so merely opening a key never rewrites the file.
        m_currentKey = m_hive.addKey(*relative);
    } else if (canCreate) {
        m_currentKey = m_hive.addKey(*relative);
        m_dirty = true;
    }
    return m_currentKey.has_value();
}

bool Registry::CloseKey()
{
    m_currentKey.reset();
    m_saveChecked.reset();
    return flush();
}

const RegistryHive::Value* Registry::find(const QString& name) const
{
    if (!m_currentKey)
        return nullptr;
    return m_hive.key(*m_currentKey).find(name);
}

std::optional<quint32> Registry::ReadInteger(const QString& name) const
{
    const RegistryHive::Value* value = find(name);
    if (!value || value->kind != RegistryHive::Value::Kind::Dword)
        return std::nullopt;
    return value->dword;
}

std::optional<QByteArray> Registry::ReadBinaryData(const QString& name) const
{
    const RegistryHive::Value* value = find(name);
    if (!value || value->kind != RegistryHive::Value::Kind::Bytes || value->bytesType != 3)
        return std::nullopt;
    return value->bytes;
}

std::optional<QString> Registry::ReadString(const QString& name) const
{
    const RegistryHive::Value* value = find(name);
    if (!value || value->kind != RegistryHive::Value::Kind::Text)
        return std::nullopt;
    return value->text;
}

bool Registry::WriteInteger(const QString& name, quint32 number)
{
    RegistryHive::Value value;
    value.kind = RegistryHive::Value::Kind::Dword;
    value.dword = number;
    return write(name, value);
}

bool Registry::WriteBinaryData(const QString& name, const QByteArray& data)
{
    RegistryHive::Value value;
    value.kind = RegistryHive::Value::Kind::Bytes;
    value.bytes = data;
    return write(name, value);
}

bool Registry::WriteString(const QString& name, const QString& text)
{
    if (!fitsOnLine(text))
        return false;
    RegistryHive::Value value;
    value.text = text;
    return write(name, value);
}

bool Registry::write(const QString& name, RegistryHive::Value value)
{
    if (!m_currentKey || !fitsOnLine(name))
        return false;
    // Checked at the first write after a key is opened and remembered until the next open or
    // close, so a run of writes probes the disk once.
    if (!m_saveChecked)
        m_saveChecked = canSave();
    if (!*m_saveChecked)
        return false;
    value.name = name;
    if (m_hive.key(*m_currentKey).set(std::move(value)))
        m_dirty = true;
    return true;
}

bool Registry::canSave() const
{
    if (!QDir().mkpath(QFileInfo(m_fileName).absolutePath()))
        return false;
    WholeFile probe(m_fileName);
    return probe.open(); // dropped unwritten
}

bool Registry::flush()
{
    if (!m_dirty)
        return true;
    // Needed although canSave() does the same: a key created by OpenKey() gets here without any
    // write having called it.
    if (!QDir().mkpath(QFileInfo(m_fileName).absolutePath()))
        return false;
    // A file that was not read whole is kept beside before it is first replaced.
    if (!m_readWhole && QFileInfo::exists(m_fileName)) {
        WholeFile backup(m_fileName + QStringLiteral(".bak"));
        if (!backup.open() || !backup.copyFrom(m_fileName) || !backup.commit())
            return false;
    }
    WholeFile file(m_fileName);
    if (!file.open())
        return false;
    m_hive.write(file);
    if (!file.commit())
        return false;
    // The file now holds the program's own form, so later saves need no backup. Every earlier
    // return leaves m_dirty set, and the next flush() tries again.
    m_readWhole = true;
    m_dirty = false;
    return true;
}
