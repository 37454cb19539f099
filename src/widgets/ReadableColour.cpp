#include "widgets/ReadableColour.h"

#include <cmath>

namespace ReadableColour {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& background, double minimum)
{
    if (contrastRatio(colour, background) >= minimum)
        return colour;
    const QColor rgb = colour.toRgb();
    // Against a light background the colour goes towards black, against a dark one towards
    // white, in small steps so that it stays as close to the wanted colour as it can.
    const bool darken = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background);
    for (int step = 1; step <= 100; ++step) {
        const double t = step / 100.0;
        const auto move = [&](int channel) {
            return int(std::lround(darken ? channel * (1 - t) : channel + (255 - channel) * t));
        };
        const QColor candidate(move(rgb.red()), move(rgb.green()), move(rgb.blue()));
        if (contrastRatio(candidate, background) >= minimum)
            return candidate;
    }
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace ReadableColour
