#include "app/MainSettings.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "formats/registry/Registry.h"

#include <QByteArray>
#include <QString>

#include <cstring>

const char* const MainSettings::Key = "\\Software\\Kervalon\\Kovrida";

namespace {

QString visibleName(int index)
{
    return QStringLiteral("Visible%1").arg(valutaInfo(index).ValutaId);
}

QString orderName(int index)
{
    return QStringLiteral("Order%1").arg(valutaInfo(index).ValutaId);
}

QByteArray doubleBytes(double value)
{
    QByteArray bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

} // namespace

void MainSettings::load(Registry& registry, ValutaSlots& valuta)
{
    if (!registry.OpenKey(QString::fromLatin1(Key), false))
        return;
    for (int index = 1; index < valuta.count(); ++index) {
        const std::optional<quint32> visible = registry.ReadInteger(visibleName(index));
        if (!visible)
            continue;
        valuta[index].Visible = *visible == 1;
        if (const std::optional<quint32> order = registry.ReadInteger(orderName(index)))
            valuta[index].Order = static_cast<quint8>(*order);
    }

    [&] {
        const auto flag = [&](const char* name, bool& target) {
            const std::optional<quint32> value = registry.ReadInteger(QString::fromLatin1(name));
            if (value)
                target = *value == 1;
            return value.has_value();
        };
        const auto number = [&](const char* name, int& target) {
            const std::optional<quint32> value = registry.ReadInteger(QString::fromLatin1(name));
            if (value)
                target = static_cast<int>(*value);
            return value.has_value();
        };
        if (!flag("ViewRunner", viewRunner) || !flag("AutoUpdate", autoUpdate) || !number("Width", width) ||
            !number("Height", height) || !flag("Maximize", maximize))
            return;
        const std::optional<QByteArray> markup = registry.ReadBinaryData(QStringLiteral("Delta"));
        if (!markup || markup->size() != sizeof(double))
            return;
        std::memcpy(&delta, markup->constData(), sizeof(double));
        if (!number("FromValuta", fromValuta) || !number("IntoValuta", intoValuta))
            return;
        const std::optional<quint32> decimals = registry.ReadInteger(QStringLiteral("SummaDecimals"));
        if (!decimals)
            return;
        if (*decimals < 5)
            summaDecimals = static_cast<int>(*decimals);
        // Values added later follow, so that the files of older versions read as before.
        if (!flag("Notify", notify))
            return;
        const std::optional<QString> date = registry.ReadString(QStringLiteral("NotifiedDate"));
        if (!date)
            return;
        notifiedDate = QDate::fromString(*date, Qt::ISODate);
        if (const std::optional<QString> alerts = registry.ReadString(QStringLiteral("RateAlerts")))
            rateAlerts = *alerts;
    }();
    registry.CloseKey();
}

bool MainSettings::save(Registry& registry, const ValutaSlots& valuta) const
{
    if (!registry.OpenKey(QString::fromLatin1(Key), true))
        return false;
    const auto written = [&] {
        for (int index = 1; index < valuta.count(); ++index) {
            if (!registry.WriteInteger(visibleName(index), valuta[index].Visible ? 1 : 0) ||
                !registry.WriteInteger(orderName(index), valuta[index].Order))
                return false;
        }
        const auto integer = [&](const char* name, quint32 value) {
            return registry.WriteInteger(QString::fromLatin1(name), value);
        };
        return integer("ViewRunner", viewRunner ? 1 : 0) && integer("FromValuta", quint32(fromValuta)) &&
               integer("IntoValuta", quint32(intoValuta)) && integer("AutoUpdate", autoUpdate ? 1 : 0) &&
               integer("Width", quint32(width)) && integer("Height", quint32(height)) &&
               integer("Maximize", maximize ? 1 : 0) &&
               registry.WriteBinaryData(QStringLiteral("Delta"), doubleBytes(delta)) &&
               integer("SummaDecimals", quint32(summaDecimals)) && integer("Notify", notify ? 1 : 0) &&
               registry.WriteString(QStringLiteral("NotifiedDate"), notifiedDate.toString(Qt::ISODate)) &&
               registry.WriteString(QStringLiteral("RateAlerts"), rateAlerts);
    }();
    return registry.CloseKey() && written;
}
