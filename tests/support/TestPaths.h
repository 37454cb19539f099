#pragma once

#include <QString>

// Where the tests find the source tree, its fixtures and the built program.
namespace TestPaths {

QString sourceDir();
// A file under tests/data.
QString data(const QString& relativePath);
// The built kovrida executable.
QString program();

} // namespace TestPaths
