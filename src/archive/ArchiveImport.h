#pragma once

#include "archive/ArchiveTable.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringDecoder>

// Rates of one currency read from a CSV file into the archive: the archive page's own export
// (a title line, then "dd.mm.yyyy","73,5803 р." per line, comma-separated), a plain list of
// date;rate lines, or the script's history ("date,code,rate", then 2021-05-20,USD,73.6193), in
// UTF-8 or, as a spreadsheet saves it on Windows, in windows-1251. Lines that are not a date and
// a rate are listed by number and skipped.
class ArchiveImport
{
public:
    using Quotation = ArchiveTable::DatedRate;

    // Reads the file; false with errorString() when it cannot be read at all or holds no rate,
    // and then nothing is to be written.
    bool read(const QString& fileName);
    // The same over the file's bytes.
    bool parse(const QByteArray& bytes);
    QString errorString() const { return m_errorString; }
    const QList<Quotation>& quotations() const { return m_quotations; }
    // Numbers (from 1) of the lines that were neither a rate nor the title line.
    const QList<int>& badLines() const { return m_badLines; }
    // The letter code the file's lines name, as the history names it; empty for the forms
    // without one.
    QString currencyCode() const { return m_code; }
    // False with errorString() when the file names another currency than this one (catalogue
    // index): its rates are not this currency's.
    bool checkCurrency(CatalogueIndex index);

    // Compares the rates read with the archive's records of the currency: how many it lacks and
    // how many it holds with another rate. False with errorString() when the archive cannot be
    // read.
    bool compare(ArchiveTable& archive, CatalogueIndex index);
    int missingCount() const { return m_missing; }
    int differingCount() const { return m_differing; }

    // Adds the records the archive lacks and, with `replace`, puts the file's rate into those that
    // differ, all in one write. False with errorString() when the archive refuses it; nothing of
    // the file is then written.
    bool apply(ArchiveTable& archive, CatalogueIndex index, bool replace);

    // The rate of an archive cell or a file: "73,5803 р.", "73.5803", "1 234,5"; 0 for anything else.
    static double rateFromText(QStringView text);

private:
    bool fail(const QString& message);
    // Reads the lines of `bytes` in this encoding; false when they are not in it.
    bool parseLines(const QByteArray& bytes, QStringDecoder& decoder);
    void parseLine(QStringView line, qsizetype number, QStringList& unquoted);

    QString m_errorString;
    QList<Quotation> m_quotations;
    QList<int> m_badLines;
    QString m_code;
    int m_missing = 0;
    int m_differing = 0;
};
