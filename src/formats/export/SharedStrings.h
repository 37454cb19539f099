#pragma once

#include "formats/export/BiffRecord.h"

#include <QHash>
#include <QStringList>

// The shared string table of a workbook: every text cell refers to its string by index. Written
// as an SST record with as many CONTINUE records as the strings need, and the EXTSST record
// that tells readers where each bucket of strings begins.
class SharedStrings
{
public:
    // The index of `text`, adding it on first use.
    quint32 add(const QString& text);

    void writeTo(BiffStream& stream) const;

private:
    QStringList m_strings;
    QHash<QString, quint32> m_indexes;
    quint32 m_references = 0;
};
