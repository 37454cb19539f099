/*
 * Keeps the service's currency list as a tab-separated text between runs and feeds it to the
 * lookups at a start. The applyAtStart step loads the file through read and passes the same items
 * to ServiceQuoting and to the catalogue. In the other direction, save streams the public fetched
 * and items members through write. The two formats must change together, since read drops any line
 * whose field count or identifier does not fit.
 */
#include "catalogue/ServiceListFile.h"

#include "catalogue/Catalogue.h"
#include "system/userdirs/XdgFolders.h"
#include "system/wholefile/FileErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

constexpr qsizetype FieldCount = 7;
const QString DateForm = QStringLiteral("yyyy-MM-dd");

// Tabs and line breaks would break the line form; the service never sends them in a field.
QString flat(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return result;
}

bool isServiceId(const QString& text)
{
    if (text.size() < 6 || text.size() > 8 || !text.startsWith(QStringLiteral("R0")))
        return false;
    for (const QChar c : text) {
        if (!c.isLetterOrNumber() || c.unicode() > 0x7f)
            return false;
    }
    return true;
}

} // namespace

QString ServiceListFile::defaultFileName()
{
    return XdgFolders::programConfig() + QStringLiteral("/ServiceCurrencies.txt");
}

bool ServiceListFile::read(QIODevice& device)
{
    // Cleared before the header is checked, so a rejected text leaves no items of an earlier read
    // behind.
    fetched = QDate();
    items.clear();
    QTextStream stream(&device);
    stream.setEncoding(QStringConverter::Utf8);
    const QStringList header = stream.readLine().split(u'\t');
    if (header.size() != 2 || header[0] != QStringLiteral("fetched"))
        return false;
    const QDate date = QDate::fromString(header[1], DateForm);
    if (!date.isValid())
        return false;
    while (!stream.atEnd()) {
        const QStringList fields = stream.readLine().split(u'\t');
        if (fields.size() != FieldCount || !isServiceId(fields[0]))
            continue;
        ServiceListItem item;
        item.id = fields[0];
        item.parentCode = fields[1];
        bool numeric = false;
        // An empty field means no ISO number and becomes 0, which write turns back into an empty
        // field; text that is not a number drops the line.
        item.isoNumCode = fields[2].isEmpty() ? 0 : fields[2].toInt(&numeric);
        if (!fields[2].isEmpty() && !numeric)
            continue;
        item.isoCharCode = fields[3];
        item.daily = fields[4] == QStringLiteral("1");
        item.since = QDate::fromString(fields[5], DateForm);
        // A daily item needs its first day: without one, monthlyOn would have no switch date to
        // compare with.
        if (item.daily && !item.since.isValid())
            continue;
        item.name = fields[6];
        items.append(item);
    }
    fetched = date;
    return true;
}

void ServiceListFile::write(QIODevice& device) const
{
    QTextStream stream(&device);
    stream.setEncoding(QStringConverter::Utf8);
    stream << "fetched\t" << fetched.toString(DateForm) << '\n';
    for (const ServiceListItem& item : items) {
        stream << flat(item.id) << '\t' << flat(item.parentCode) << '\t'
               << (item.isoNumCode > 0 ? QString::number(item.isoNumCode) : QString()) << '\t'
               << flat(item.isoCharCode) << '\t' << (item.daily ? "1" : "0") << '\t'
               << (item.since.isValid() ? item.since.toString(DateForm) : QString()) << '\t'
               << flat(item.name) << '\n';
    }
}

// The result of load is not needed: a failure leaves the fresh object's list empty, and with no
// items listed() answers true and the catalogue gets no added rows.
void ServiceListFile::applyAtStart(const QString& fileName)
{
    ServiceListFile kept;
    kept.load(fileName);
    ServiceQuoting::setListItems(kept.items);
    setListedValuta(kept.items);
}

bool ServiceListFile::load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return read(file);
}

bool ServiceListFile::save(const QString& fileName)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = fileErrorText(file);
        return false;
    }
    // The text goes to a temporary file that commit renames over the old one; returning before
    // commit keeps the old file.
    write(file);
    if (!file.commit()) {
        m_error = fileErrorText(file);
        return false;
    }
    return true;
}
