/*
 * Picks a text colour for a trend that differs from the background behind it.
 */
#include "ticker/TrendColor.h"

bool isLightBackground(const QColor& background)
{
    return background.red() > 128 || background.green() > 128 || background.blue() > 128;
}

QColor TrendColor(int trend, const QColor& background)
{
    const QColor opaqueBackground = background.toRgb();
    const bool light = isLightBackground(opaqueBackground);
    QColor colour;
    if (trend >= 2)
        colour = QColor(255, 0, 0);
    else if (trend == 1)
        colour = light ? QColor(0, 128, 0) : QColor(0, 255, 0);
    else
        colour = light ? QColor(0, 0, 255) : QColor(0, 255, 255);
    // Red on a pure red background, (255, 0, 0), becomes (0, 255, 255). rgb() compares the colour
    // values alone, whatever form the caller's colour had.
    if (colour.rgb() == opaqueBackground.rgb())
        return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
    return colour;
}
