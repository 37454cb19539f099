#pragma once

#include <QByteArray>
#include <QString>

// Whole files as tests set them up and check them.

// What the file holds; empty when it cannot be read.
QByteArray readAll(const QString& path);

// Makes the file hold exactly `bytes`; a file that cannot be written fails the running test.
void writeAll(const QString& path, const QByteArray& bytes);
