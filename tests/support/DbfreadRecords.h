#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The archive's records as Python's dbfread reads them, "VALUTAID yyyy-mm-dd repr(CURS)" a line,
// sorted; one line saying why when dbfread cannot read the file. Header only: for tests that
// check the archive with another program.
inline QStringList recordsReadByDbfread(const QString& archive)
{
    QProcess reader;
    reader.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, dbfread\n"
                        "for r in dbfread.DBF(sys.argv[1]):\n"
                        "    print(int(r['VALUTAID']), r['CURSDATE'].isoformat(), repr(r['CURS']))\n"),
         archive});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {QStringLiteral("unreadable: ") + QString::fromUtf8(reader.readAllStandardError())};
    QStringList records = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    records.sort();
    return records;
}
