#include "ticker/RunnerSettings.h"

#include "formats/registry/Registry.h"

#include <optional>

namespace {

const QString LeftName = QStringLiteral("RunnerLeft");
const QString TopName = QStringLiteral("RunnerTop");
const QString WidthName = QStringLiteral("RunnerWidth");
const QString OnTopName = QStringLiteral("RunnerOnTop");
const QString SpeedName = QStringLiteral("RunnerSpeed");
const QString FontNameName = QStringLiteral("RunnerFontName");
const QString FontSizeName = QStringLiteral("RunnerFontSize");
const QString FontStyleName = QStringLiteral("RunnerFontStyle");
const QString ColorName = QStringLiteral("RunnerColor");
const QString AlphaBlendName = QStringLiteral("RunnerAlphaBlend");

} // namespace

quint32 RunnerSettings::colourValue(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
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
    [&] {
        const auto integer = [&](const QString& name, auto apply) {
            const std::optional<quint32> value = registry.ReadInteger(name);
            if (value)
                apply(*value);
            return value.has_value();
        };
        if (!integer(LeftName, [&](quint32 v) { left = qint32(v); }) ||
            !integer(TopName, [&](quint32 v) { top = qint32(v); }) ||
            !integer(WidthName, [&](quint32 v) { width = qint32(v); }) ||
            !integer(OnTopName, [&](quint32 v) { onTop = v == 1; }) ||
            !integer(SpeedName, [&](quint32 v) { speed = v == 0 || v == 2 ? int(v) : 1; }))
            return;
        const std::optional<QString> face = registry.ReadString(FontNameName);
        if (!face)
            return;
        if (!face->isEmpty())
            fontName = *face;
        // 0 is no size, and the font dialog offers no more than 1638 points: the font keeps its size.
        if (!integer(FontSizeName, [&](quint32 v) { fontSize = v > 0 && v <= 1638 ? int(v) : fontSize; }) ||
            !integer(FontStyleName, [&](quint32 v) { fontStyle = v & (Italic | Underline | StrikeOut); }) ||
            !integer(ColorName, [&](quint32 v) { colour = colourFromValue(v); }))
            return;
        integer(AlphaBlendName, [&](quint32 v) { alphaLevel = v <= 5 ? int(v) : 0; });
    }();
    registry.CloseKey();
}

bool RunnerSettings::save(Registry& registry, const QString& key) const
{
    if (!registry.OpenKey(key, true))
        return false;
    const bool written =
        registry.WriteInteger(LeftName, quint32(left)) && registry.WriteInteger(TopName, quint32(top)) &&
        registry.WriteInteger(WidthName, quint32(width)) && registry.WriteInteger(OnTopName, onTop ? 1 : 0) &&
        registry.WriteInteger(SpeedName, quint32(speed)) && registry.WriteString(FontNameName, fontName) &&
        registry.WriteInteger(FontSizeName, quint32(fontSize)) &&
        registry.WriteInteger(FontStyleName, fontStyle) &&
        registry.WriteInteger(ColorName, colourValue(colour)) &&
        registry.WriteInteger(AlphaBlendName, quint32(alphaLevel));
    return registry.CloseKey() && written;
}
