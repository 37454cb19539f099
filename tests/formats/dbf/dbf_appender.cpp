// Appends rate records to a table with its index, forever, and prints the number of each record
// once its post has returned. The crash test kills it at random moments.
#include "formats/dbf/DbfTable.h"

#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QString table = QString::fromLocal8Bit(argv[1]);
    const QString index = QString::fromLocal8Bit(argv[2]);
    const QList<DbfField> fields = {
        {"VALUTAID", 'N', 18, 9, 0}, {"CURSDATE", 'D', 8, 0, 0}, {"CURS", 'N', 18, 9, 0}};
    try {
        if (!QFileInfo::exists(table))
            DbfTable::create(table, fields);
        DbfTable dbf;
        dbf.open(table);
        dbf.openIndex(index, QStringLiteral("STR(VALUTAID,3)+DTOS(CURSDATE)"));
        for (quint32 n = dbf.physicalRecordCount();; ++n) {
            dbf.append();
            dbf.setInteger(0, n % 100);
            dbf.setDate(1, QDate(2000, 1, 1).addDays(n / 100));
            dbf.setFloat(2, n + 0.5);
            dbf.post();
            char line[32];
            const int length = std::snprintf(line, sizeof line, "%u\n", n);
            if (write(STDOUT_FILENO, line, size_t(length)) != length)
                return 3;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
