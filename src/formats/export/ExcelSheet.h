#pragma once

#include <QDate>
#include <QString>

// What Excel's worksheets allow, whichever file form holds them (BIFF8 or OOXML).
namespace ExcelSheet {

// A date as Excel's serial day number, or -1 for a date it cannot hold. Days before 1 March
// 1900 count differently in Excel (which has a 29 February 1900) and other readers, so they too
// are left to be written as text.
double serialDay(const QDate& date);
// Excel's sheet names: 1 to 31 characters, none of : \ / ? * [ ], no apostrophe at either end.
QString sheetName(const QString& caption);
// Excel keeps line breaks in cells as LF alone.
QString cellText(const QString& text);

} // namespace ExcelSheet
