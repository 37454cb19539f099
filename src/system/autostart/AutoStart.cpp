/*
 * Writes, reads and removes a desktop entry file, converting between a plain program path and the
 * entry's Exec value. Two layers of escaping are involved: write quotes the path for the command
 * line first and then escapes the whole value for the key file, so read undoes them in the reverse
 * order, unescapeString before commandText. The object keeps only the file name, so each call
 * works on the file as it is on disk at that moment.
 */
#include "system/autostart/AutoStart.h"

#include "system/userdirs/XdgFolders.h"
#include "system/wholefile/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

constexpr qint64 kMaxFileSize = 64 * 1024;
const QString kArguments = QStringLiteral(" /g /m");

// Characters that make a command-line argument need quotes (the Desktop Entry rules).
bool needsQuotes(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : argument)
        if (reserved.contains(c))
            return true;
    return argument.isEmpty();
}

// Doubles each percent sign, which would otherwise start a field code such as %f, and adds quotes
// only when needed: /opt/my app/kovrida is put in quotes, while /opt/50%/kovrida becomes
// /opt/50%%/kovrida without them.
QString quoteArgument(const QString& argument)
{
    QString escaped = argument;
    escaped.replace(u'%', QStringLiteral("%%"));
    if (!needsQuotes(argument))
        return escaped;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : escaped) {
        // These four keep a special meaning inside double quotes and need a backslash. The path
        // a$b becomes "a\$b" here, and escapeString then stores it as "a\\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// The escapes of a key file's string values, applied before the command line's own quoting.
QString escapeString(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Inverse of escapeString; it also accepts \s for a space, which escapeString never writes.
QString unescapeString(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end is kept, since nothing follows it to be escaped.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // A character without a meaning of its own here stands for itself, which is also how a
        // doubled backslash becomes a single one.
        const QChar next = value.at(++i);
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else
            out += next;
    }
    return out;
}

// The program and the rest of a command line: the first argument unquoted, the rest as written.
QString commandText(const QString& exec)
{
    QString program;
    qsizetype i = 0;
    if (exec.startsWith(u'"')) {
        for (i = 1; i < exec.size() && exec.at(i) != u'"'; ++i) {
            if (exec.at(i) == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec.at(i + 1)))
                ++i;
            program += exec.at(i);
        }
        // Steps over the closing quote. When the quote is missing, i ends up past the end and
        // mid() below gives an empty rest.
        ++i;
    } else {
        while (i < exec.size() && exec.at(i) != u' ' && exec.at(i) != u'\t')
            program += exec.at(i++);
    }
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program + exec.mid(i);
}

// The entries of the [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QByteArray& text)
{
    QHash<QString, QString> entries;
    bool inGroup = false;
    for (const QString& raw : QString::fromUtf8(text).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // A line without a key before the equals sign is skipped; a repeated key keeps its last
        // value.
        const qsizetype equals = line.indexOf(u'=');
        if (inGroup && equals > 0)
            entries.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entries;
}

} // namespace

QString AutoStart::defaultFileName()
{
    return XdgFolders::configHome() + QStringLiteral("/autostart/Kovrida.desktop");
}

AutoStart::AutoStart(const QString& fileName) : m_fileName(fileName)
{
}

bool AutoStart::write(const QString& programPath) const
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(m_fileName).absolutePath()))
        return false;
    WholeFile file(m_fileName);
    if (!file.open())
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Kovrida\n"
                                        "Comment=Официальные курсы валют Банка России\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeString(quoteArgument(programPath) + kArguments));
    file.write(text.toUtf8());
    return file.commit();
}

bool AutoStart::remove() const
{
    QFile::remove(m_fileName);
    // exists() follows symbolic links and reports a dangling one as absent, so the link itself is
    // checked too. An entry that was never there counts as removed.
    return !QFileInfo::exists(m_fileName) && !QFileInfo(m_fileName).isSymLink();
}

std::optional<QString> AutoStart::read() const
{
    QFile file(m_fileName);
    // The size is checked before reading, so an oversized file is refused as a whole rather than
    // cut at the limit.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    const QHash<QString, QString> entries = desktopEntry(file.read(kMaxFileSize));
    const QString exec = unescapeString(entries.value(QStringLiteral("Exec")));
    if (exec.isEmpty() || entries.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        entries.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return std::nullopt;
    return commandText(exec);
}

bool AutoStart::startsWithProgram(const QString& command, const QString& programPath)
{
    // An empty path would match every command, so it is ruled out first.
    return !programPath.isEmpty() &&
           command.left(programPath.size()).compare(programPath, Qt::CaseInsensitive) == 0;
}
