/*
 * Whole-file helpers for tests: a failed read looks like an empty file, while a failed or short
 * write is reported to Qt Test.
 */
#include "FileBytes.h"

#include <QFile>
#include <QTest>

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}
