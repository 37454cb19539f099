// Feeds arbitrary bytes to the settings file reader. Every text reads, lines that cannot be read
// are kept, and what is written back must read as a hive that writes the very same text again.
#include "formats/registry/RegistryHive.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray written(const RegistryHive& hive)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    hive.write(buffer);
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray once = written(RegistryHive::parse(text));
    if (written(RegistryHive::parse(once)) != once)
        std::abort();
    return 0;
}
