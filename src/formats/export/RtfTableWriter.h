#pragma once

#include "formats/export/TableWriter.h"

// An RTF document (Windows-1251 code page) with the table: bordered cells sized to their
// longest text, the title row bold and repeated on every printed page, numbers and dates
// right-aligned. Cyrillic and the rest of Windows-1251 are written as \'xx bytes of that code
// page, which every RTF reader knows; other characters as \uN with '?' for readers without Unicode.
class RtfTableWriter : public TableWriter
{
protected:
    QByteArray render(const ExportTable& table) const override;
};
