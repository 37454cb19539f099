/*
 * Builds the tests' paths from two environment variables; an unset one counts as an empty string.
 */
#include "TestPaths.h"

namespace TestPaths {

QString sourceDir()
{
    return qEnvironmentVariable("KOVRIDA_SOURCE_DIR");
}

QString data(const QString& relativePath)
{
    return sourceDir() + QStringLiteral("/tests/data/") + relativePath;
}

QString program()
{
    return qEnvironmentVariable("KOVRIDA_PROGRAM");
}

} // namespace TestPaths
