/*
 * Carries the ticker's settings between a RunnerSettings and a registry key. One table pairs each
 * value name with a member or a pair of converters, and load and save both go through it, so names
 * and order cannot drift apart. Unusable numbers are settled by the converters during reading,
 * before they reach a member.
 */
#include "ticker/RunnerSettings.h"

#include "formats/registry/Registry.h"
#include "formats/registry/SettingsTable.h"

namespace {

// The values in the order they are read and written.
const SettingsTable<RunnerSettings>& runnerValues()
{
    using Value = SettingsValue<RunnerSettings>;
    using Settings = RunnerSettings;
    // Built on the first call and shared from then on. Position matters: reading ends at the first
    // missing value, so an entry inserted in the middle would cut off the later ones in keys saved
    // without it.
    static const SettingsTable<RunnerSettings> table{
        Value::number("RunnerLeft", &Settings::left),
        Value::number("RunnerTop", &Settings::top),
        Value::number("RunnerWidth", &Settings::width),
        Value::flag("RunnerOnTop", &Settings::onTop),
        Value::integer(
            "RunnerSpeed",
            [](Settings& settings, quint32 value) { settings.speed = RunnerSettings::speedOf(value); },
            [](const Settings& settings) { return quint32(settings.speed); }),
        // An empty face keeps the window's.
        Value::text("RunnerFontName", &Settings::fontName, true),
        // 0 is no size, and the font dialog offers no more than 1638 points: the font keeps its size.
        Value::number("RunnerFontSize", &Settings::fontSize,
                      [](quint32 value, int held) { return value > 0 && value <= 1638 ? int(value) : held; }),
        Value::integer(
            "RunnerFontStyle",
            [](Settings& settings, quint32 value) {
                // Other bits are dropped: a stored 9 (8 + 1) becomes 1, italic alone.
                settings.fontStyle =
                    value & (RunnerSettings::Italic | RunnerSettings::Underline | RunnerSettings::StrikeOut);
            },
            [](const Settings& settings) { return settings.fontStyle; }),
        Value::integer(
            "RunnerColor",
            [](Settings& settings, quint32 value) {
                settings.colour = RunnerSettings::colourFromValue(value);
            },
            [](const Settings& settings) { return RunnerSettings::colourValue(settings.colour); }),
        Value::number("RunnerAlphaBlend", &Settings::alphaLevel,
                      [](quint32 value, int) { return value <= 5 ? int(value) : 0; }),
    };
    return table;
}

} // namespace

quint32 RunnerSettings::colourValue(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023; alpha is lost.
    return quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
}

RunnerSettings::Speed RunnerSettings::speedOf(quint32 value)
{
    // Compared before the cast, so a stored 7 gives Normal and not a Speed without a name.
    return value == quint32(Speed::Fast) || value == quint32(Speed::Slow) ? Speed(value) : Speed::Normal;
}

int RunnerSettings::interval(Speed speed)
{
    switch (speed) {
    case Speed::Fast:
        return 10;
    case Speed::Slow:
        return 50;
    case Speed::Normal:
        break;
    }
    return 20;
}

QColor RunnerSettings::colourFromValue(quint32 value)
{
    // The high byte marks a system colour in the registry's form; only the colour itself counts.
    return QColor(int(value & 0xff), int(value >> 8 & 0xff), int(value >> 16 & 0xff));
}

void RunnerSettings::load(Registry& registry, const QString& key)
{
    if (!registry.OpenKey(key, false))
        return;
    runnerValues().read(registry, *this);
    registry.CloseKey();
}

bool RunnerSettings::save(Registry& registry, const QString& key) const
{
    if (!registry.OpenKey(key, true))
        return false;
    const bool written = runnerValues().write(registry, *this);
    // CloseKey stands first so that && cannot skip it: the key is closed even after a failed
    // write.
    return registry.CloseKey() && written;
}
