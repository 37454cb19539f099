// Feeds arbitrary bytes to the settings file reader; what it accepts must write back to a text
// that reads as the same hive.
#include "RegistryHive.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {

bool sameHive(const RegistryHive& a, const RegistryHive& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (qsizetype i = 0; i < a.keys.size(); ++i)
        if (a.keys.at(i).path != b.keys.at(i).path || a.keys.at(i).values != b.keys.at(i).values)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<RegistryHive> hive = RegistryHive::parse(text);
    if (!hive)
        return 0;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    hive->write(buffer);
    const std::optional<RegistryHive> again = RegistryHive::parse(buffer.data());
    if (!again || !sameHive(*hive, *again))
        std::abort();
    return 0;
}
