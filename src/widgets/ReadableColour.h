#pragma once

#include <QColor>

// Contrast of text colours against their background, as the web's accessibility guidelines
// measure it: ratios from 1 (none) to 21 (black on white); 4.5 keeps ordinary text readable.
namespace ReadableColour {

constexpr double MinimumContrast = 4.5;

double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& first, const QColor& second);

// `colour` itself when it reads well on `background`; otherwise the nearest colour of the same
// hue that does, darker on a light background and lighter on a dark one.
QColor readableOn(const QColor& colour, const QColor& background, double minimum = MinimumContrast);

} // namespace ReadableColour
