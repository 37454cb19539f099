// Feeds arbitrary bytes to the readers of the service's documents, as a downloaded file would.
#include "rates/CurrencyListDocument.h"
#include "rates/RateDocuments.h"
#include "system/userdirs/PrivateFolder.h"

#include <QFile>
#include <QLocale>
#include <cstdint>

// Each input goes through the four readers in turn, and the texts they return go on to
// rateFromValue. An empty input is run too, as an empty file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString fileName = GetTempDir() + QStringLiteral("fuzz-TMP.txt");
    {
        // The block closes the file, which flushes its bytes before the readers open it by name.
        QFile file(fileName);
        // WriteOnly truncates, so no bytes of a longer earlier input stay behind.
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    (void)ReadCurrencyList(fileName, true);
    QDate date(2007, 3, 10);
    const DocumentRate daily = ReadDailyCurs(fileName, QStringLiteral("R01235"), date);
    (void)rateFromValue(daily.valueText, daily.nominal, date);
    const DocumentRate dynamic = ReadDynamicCurs(fileName, date);
    (void)rateFromValue(dynamic.valueText, dynamic.nominal, date);
    (void)ReadDynamicRecords(fileName, [](QDate recordDate, const DocumentRate& rate) {
        (void)rateFromValue(rate.valueText, rate.nominal, recordDate);
    });
    return 0;
}
