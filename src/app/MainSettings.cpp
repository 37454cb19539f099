/*
 * Carries the window's settings and each currency's visibility and order between memory and one
 * registry key. Both directions handle the currency slots first, two numbers per currency named
 * after its ValutaId, and then hand the remaining fields to the one table in mainValues(), so
 * names and order agree between reading and writing. The key must be open for all of this and is
 * closed again at the end.
 */
#include "app/MainSettings.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlots.h"
#include "formats/registry/Registry.h"
#include "formats/registry/SettingsTable.h"

#include <QString>

const char* const MainSettings::Key = "\\Software\\Kervalon\\Kovrida";

namespace {

QString visibleName(CatalogueIndex index)
{
    return QStringLiteral("Visible%1").arg(valutaInfo(index).ValutaId);
}

QString orderName(CatalogueIndex index)
{
    return QStringLiteral("Order%1").arg(valutaInfo(index).ValutaId);
}

// The values after the board's, in the order they are read and written; those added in later
// versions follow the first nine.
const SettingsTable<MainSettings>& mainValues()
{
    using Value = SettingsValue<MainSettings>;
    static const SettingsTable<MainSettings> table{
        Value::flag("ViewRunner", &MainSettings::viewRunner),
        Value::flag("AutoUpdate", &MainSettings::autoUpdate),
        Value::number("Width", &MainSettings::width),
        Value::number("Height", &MainSettings::height),
        Value::flag("Maximize", &MainSettings::maximize),
        Value::real("Delta", &MainSettings::delta),
        Value::number("FromValuta", &MainSettings::fromValuta),
        Value::number("IntoValuta", &MainSettings::intoValuta),
        // Only 0 to 4 places are taken; another number is read and changes nothing.
        Value::number("SummaDecimals", &MainSettings::summaDecimals,
                      [](quint32 value, int held) { return value < 5 ? int(value) : held; }),
        Value::flag("Notify", &MainSettings::notify),
        Value::date("NotifiedDate", &MainSettings::notifiedDate),
        Value::text("RateAlerts", &MainSettings::rateAlerts),
        Value::flag("ShowTomorrow", &MainSettings::showTomorrow),
    };
    return table;
}

} // namespace

void MainSettings::load(Registry& registry, ValutaSlots& valuta)
{
    // When the key does not open, the fields keep their defaults and the slots stay untouched.
    if (!registry.OpenKey(QString::fromLatin1(Key), false))
        return;
    for (const CatalogueIndex index : valuta.indices()) {
        const std::optional<quint32> visible = registry.ReadInteger(visibleName(index));
        // Without a stored visibility the order is not looked up either, so the slot keeps both of
        // its present values.
        if (!visible)
            continue;
        // Only 1 shows the currency; 0 or a number such as 2 hides it.
        valuta[index].Visible = *visible == 1;
        if (const std::optional<quint32> order = registry.ReadInteger(orderName(index)))
            valuta[index].Order = static_cast<quint8>(*order);
    }

    mainValues().read(registry, *this);
    registry.CloseKey();
}

bool MainSettings::save(Registry& registry, const ValutaSlots& valuta) const
{
    if (!registry.OpenKey(QString::fromLatin1(Key), true))
        return false;
    // A lambda, so that a failed write can leave both loops of work at once and still reach
    // CloseKey() below.
    const auto written = [&] {
        for (const CatalogueIndex index : valuta.indices()) {
            if (!registry.WriteInteger(visibleName(index), valuta[index].Visible ? 1 : 0) ||
                !registry.WriteInteger(orderName(index), valuta[index].Order))
                return false;
        }
        return mainValues().write(registry, *this);
    }();
    // CloseKey() stands first because && would skip it after a failed write and leave the key
    // open.
    return registry.CloseKey() && written;
}
