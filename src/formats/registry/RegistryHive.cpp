#include "formats/registry/RegistryHive.h"

#include <QStringDecoder>
#include <QStringList>
#include <optional>

namespace {

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");
constexpr int kWrapColumn = 76;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A quoted string starting at `pos`, with \\ and \" as its only escapes; `pos` ends after the
// closing quote.
std::optional<QString> readQuoted(const QString& line, qsizetype& pos)
{
    if (pos >= line.size() || line.at(pos) != u'"')
        return std::nullopt;
    QString text;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            pos = i + 1;
            return text;
        }
        if (c == u'\\') {
            if (i + 1 >= line.size() || (line.at(i + 1) != u'\\' && line.at(i + 1) != u'"'))
                return std::nullopt;
            text += line.at(++i);
        } else {
            text += c;
        }
    }
    return std::nullopt;
}

std::optional<quint32> readHexNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 number = 0;
    for (const QChar c : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt;
        number = number * 16 + static_cast<quint32>(digit);
    }
    return number;
}

std::optional<QByteArray> readHexBytes(QStringView list)
{
    QByteArray bytes;
    if (list.isEmpty())
        return bytes;
    for (QStringView item : list.split(u',')) {
        item = item.trimmed();
        const std::optional<quint32> byte = item.size() <= 2 ? readHexNumber(item) : std::nullopt;
        if (!byte)
            return std::nullopt;
        bytes.append(static_cast<char>(*byte));
    }
    return bytes;
}

// The data after '=' of a value line.
bool readData(QStringView data, RegistryHive::Value& value)
{
    using Kind = RegistryHive::Value::Kind;
    if (data.startsWith(u'"')) {
        const QString line = data.toString();
        qsizetype pos = 0;
        const std::optional<QString> text = readQuoted(line, pos);
        if (!text || pos != line.size())
            return false;
        value.kind = Kind::Text;
        value.text = *text;
        return true;
    }
    if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const std::optional<quint32> number = readHexNumber(data.mid(6));
        if (!number)
            return false;
        value.kind = Kind::Dword;
        value.dword = *number;
        return true;
    }
    if (!data.startsWith(u"hex", Qt::CaseInsensitive))
        return false;
    data = data.mid(3);
    quint32 type = 3;
    if (data.startsWith(u'(')) {
        const qsizetype close = data.indexOf(u')');
        const std::optional<quint32> number =
            close > 0 ? readHexNumber(data.mid(1, close - 1)) : std::nullopt;
        if (!number)
            return false;
        type = *number;
        data = data.mid(close + 1);
    }
    if (!data.startsWith(u':'))
        return false;
    const std::optional<QByteArray> bytes = readHexBytes(data.mid(1));
    if (!bytes)
        return false;
    value.kind = Kind::Bytes;
    value.bytesType = type;
    value.bytes = *bytes;
    return true;
}

// The path of a "[HKEY_CURRENT_USER\...]" line below the root.
std::optional<QString> readKeyLine(QStringView line)
{
    if (!line.endsWith(u']'))
        return std::nullopt;
    const QStringView inner = line.mid(1, line.size() - 2);
    if (!inner.startsWith(kRoot, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView rest = inner.mid(kRoot.size());
    if (rest.isEmpty())
        return QString();
    if (!rest.startsWith(u'\\'))
        return std::nullopt;
    const QString path = rest.mid(1).toString();
    for (const QString& part : path.split(u'\\'))
        if (part.isEmpty())
            return std::nullopt;
    return path;
}

std::optional<RegistryHive::Value> readValueLine(const QString& line)
{
    RegistryHive::Value value;
    qsizetype pos = 0;
    if (line.startsWith(u'@')) {
        pos = 1;
    } else {
        const std::optional<QString> name = readQuoted(line, pos);
        if (!name)
            return std::nullopt;
        value.name = *name;
    }
    if (pos >= line.size() || line.at(pos) != u'=')
        return std::nullopt;
    if (!readData(QStringView(line).mid(pos + 1), value))
        return std::nullopt;
    return value;
}

// The lines of the text, decoded. UTF-16LE when it starts with its byte-order mark; otherwise each
// line is UTF-8 when it reads as UTF-8 and windows-1251 (the registry editor's REGEDIT4 form on
// a Russian system) when it does not. `ownForm` is cleared when anything was not UTF-8.
QStringList physicalLines(const QByteArray& text, bool& ownForm)
{
    if (text.startsWith("\xff\xfe")) {
        ownForm = false;
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom);
        return QString(utf16.decode(QByteArrayView(text).sliced(2))).split(u'\n');
    }
    const QByteArray body = text.startsWith("\xef\xbb\xbf") ? text.mid(3) : text;
    // A byte-order mark inside the text is a character like any other.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QStringDecoder windows1251("windows-1251");
    QStringList lines;
    for (const QByteArray& line : body.split('\n')) {
        if (QByteArrayView(line).isValidUtf8()) {
            lines.append(utf8.decode(line));
            continue;
        }
        ownForm = false;
        lines.append(windows1251.isValid() ? QString(windows1251.decode(line)) : QString::fromLatin1(line));
    }
    return lines;
}

// A line as read: the physical lines trimmed and joined where a line ends in a backslash (the
// editor's wrapped hex data), and the same physical lines as they were, to write back a line
// that cannot be read so that it reads the same way again.
struct LogicalLine
{
    QString text;
    QString raw;
};

QList<LogicalLine> logicalLines(const QStringList& physical)
{
    QList<LogicalLine> lines;
    lines.reserve(physical.size());
    LogicalLine pending;
    bool continued = false;
    for (QString line : physical) {
        line = line.trimmed();
        if (continued)
            pending.raw += u'\n';
        pending.raw += line;
        if (line.endsWith(u'\\') && !line.startsWith(u'[')) {
            pending.text += line.chopped(1);
            continued = true;
            continue;
        }
        pending.text = (pending.text + line).trimmed();
        lines.append(pending);
        pending = {};
        continued = false;
    }
    if (continued) {
        // Cut short at the end: written back, a line of its own keeps it from joining the next.
        pending.text = pending.text.trimmed();
        pending.raw += u'\n';
        lines.append(pending);
    }
    return lines;
}

QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

QString valueLine(const RegistryHive::Value& value)
{
    using Kind = RegistryHive::Value::Kind;
    QString line = (value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name)) + u'=';
    switch (value.kind) {
    case Kind::Text:
        return line + quoted(value.text);
    case Kind::Dword:
        return line + QStringLiteral("dword:%1").arg(value.dword, 8, 16, QLatin1Char('0'));
    case Kind::Bytes:
        break;
    }
    line += value.bytesType == 3 ? QStringLiteral("hex:")
                                 : QStringLiteral("hex(%1):").arg(value.bytesType, 0, 16);
    qsizetype column = line.size();
    for (qsizetype i = 0; i < value.bytes.size(); ++i) {
        const QString byte =
            QStringLiteral("%1").arg(static_cast<uchar>(value.bytes.at(i)), 2, 16, QLatin1Char('0'));
        const bool last = i + 1 == value.bytes.size();
        if (column + 3 > kWrapColumn && !last) {
            line += QStringLiteral("\\\n  ");
            column = 2;
        }
        line += last ? byte : byte + u',';
        column += 3;
    }
    return line;
}

} // namespace

RegistryHive RegistryHive::parse(const QByteArray& text, bool* ownForm)
{
    bool own = true;
    const QList<LogicalLine> lines = logicalLines(physicalLines(text, own));
    RegistryHive hive;
    qsizetype current = -1;
    bool foreignKey = false; // under a key line that could not be read
    const auto keep = [&](const QString& line) {
        own = false;
        (current >= 0 ? hive.m_keys[current].keptLines : hive.keptLines).append(line);
    };
    bool headerSeen = false;
    bool anyLine = false;
    for (const LogicalLine& logical : lines) {
        const QString& line = logical.text;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (!anyLine) {
            anyLine = true;
            if (line == QLatin1String("REGEDIT4") ||
                line == QLatin1String("Windows Registry Editor Version 5.00")) {
                headerSeen = true;
                own = own && line == QLatin1String("REGEDIT4");
                continue;
            }
        }
        if (line.startsWith(u'[')) {
            const std::optional<QString> path = readKeyLine(line);
            foreignKey = !path;
            if (path)
                current = hive.addKey(*path);
            else
                keep(logical.raw);
            continue;
        }
        const std::optional<Value> value = current >= 0 && !foreignKey ? readValueLine(line) : std::nullopt;
        if (value)
            hive.m_keys[current].set(*value);
        else
            keep(logical.raw);
    }
    if (ownForm)
        *ownForm = own && (headerSeen || !anyLine);
    return hive;
}

void RegistryHive::write(QIODevice& device) const
{
    QString text = QStringLiteral("REGEDIT4\n");
    for (const QString& line : keptLines)
        text += line + u'\n';
    for (const Key& key : m_keys) {
        text += QStringLiteral("\n[") + kRoot + (key.path().isEmpty() ? QString() : u'\\' + key.path()) +
                QStringLiteral("]\n");
        for (const Value& value : key.values())
            text += valueLine(value) + u'\n';
        for (const QString& line : key.keptLines)
            text += line + u'\n';
    }
    device.write(text.toUtf8());
}

qsizetype RegistryHive::findKey(const QString& path) const
{
    return m_keyPositions.value(path.toCaseFolded(), -1);
}

bool RegistryHive::keyExists(const QString& path) const
{
    if (path.isEmpty() && !m_keys.isEmpty())
        return true;
    const QString prefix = path + u'\\';
    for (const Key& key : m_keys)
        if (sameName(key.path(), path) || key.path().startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

qsizetype RegistryHive::addKey(const QString& path)
{
    const qsizetype index = findKey(path);
    if (index >= 0)
        return index;
    m_keyPositions.insert(path.toCaseFolded(), m_keys.size());
    m_keys.append(Key(path));
    return m_keys.size() - 1;
}

const RegistryHive::Value* RegistryHive::Key::find(const QString& name) const
{
    const auto position = m_positions.constFind(name.toCaseFolded());
    return position == m_positions.cend() ? nullptr : &m_values.at(*position);
}

bool RegistryHive::Key::set(Value value)
{
    const QString folded = value.name.toCaseFolded();
    const auto position = m_positions.constFind(folded);
    if (position == m_positions.cend()) {
        m_positions.insert(folded, m_values.size());
        m_values.append(std::move(value));
        return true;
    }
    Value& existing = m_values[*position];
    value.name = existing.name;
    if (existing == value)
        return false;
    existing = std::move(value);
    return true;
}
