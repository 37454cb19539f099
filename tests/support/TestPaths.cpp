#include "TestPaths.h"

namespace TestPaths {

// The environment names them under CTest; a test run by hand takes the tree it was built from.
QString sourceDir()
{
    return qEnvironmentVariable("KOVRIDA_SOURCE_DIR", QStringLiteral(KOVRIDA_BUILT_SOURCE_DIR));
}

QString data(const QString& relativePath)
{
    return sourceDir() + QStringLiteral("/tests/data/") + relativePath;
}

QString program()
{
    return qEnvironmentVariable("KOVRIDA_PROGRAM", QStringLiteral(KOVRIDA_BUILT_PROGRAM));
}

} // namespace TestPaths
