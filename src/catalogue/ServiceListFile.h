#pragma once

#include "catalogue/ServiceQuoting.h"

#include <QDate>
#include <QIODevice>
#include <QList>
#include <QString>

// The copy of the service's currency list that the program keeps beside its settings: a UTF-8
// text, first the line "fetched<TAB>yyyy-MM-dd", then one line per item with its identifier,
// parent code, ISO numeric and letter codes, "1" when quoted daily, the day it was first seen
// so (or empty), and its name, separated by TABs.
class ServiceListFile
{
public:
    // ServiceCurrencies.txt in the folder of the settings file.
    static QString defaultFileName();

    // Reads a copy. False (with the items and date left empty) when the text is not such a
    // copy; a line that cannot be read is skipped.
    bool read(QIODevice& device);
    void write(QIODevice& device) const;

    // At a start: reads the kept copy (none, or one that cannot be read, gives no items), hands
    // its items to the lookups and adds the catalogue's rows for the currencies only it names.
    static void applyAtStart(const QString& fileName);

    // Reads the file; false when it is missing or unreadable.
    bool load(const QString& fileName);
    // Replaces the file whole, or leaves the old one; false with errorString() on failure.
    bool save(const QString& fileName);
    QString errorString() const { return m_error; }

    QDate fetched;
    QList<ServiceListItem> items;

private:
    QString m_error;
};
