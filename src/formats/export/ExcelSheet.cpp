/*
 * Fits a date, a caption and a cell's text to what a worksheet accepts; the functions keep no
 * state and do not depend on each other.
 */
#include "formats/export/ExcelSheet.h"

namespace ExcelSheet {

double serialDay(const QDate& date)
{
    if (!date.isValid() || date < QDate(1900, 3, 1) || date > QDate(9999, 12, 31))
        return -1;
    // Counting from 30 December 1899 gives 1 March 1900 the number 61.
    return double(QDate(1899, 12, 30).daysTo(date));
}

QString sheetName(const QString& caption)
{
    QString name;
    for (QChar c : caption) {
        if (!QStringLiteral(":\\/?*[]").contains(c) && c.unicode() >= 0x20)
            name += c;
    }
    name = name.left(31);
    // Runs after the cut to 31 characters, which can itself leave an apostrophe at the end.
    while (name.startsWith(u'\'') || name.endsWith(u'\''))
        name = name.startsWith(u'\'') ? name.mid(1) : name.chopped(1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Лист1") : name;
}

QString cellText(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

} // namespace ExcelSheet
