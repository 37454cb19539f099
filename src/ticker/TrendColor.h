#pragma once

#include <QColor>

// The colour of a currency on the ticker from its trend (0 unchanged, 1 rose, 2 and above fell)
// and the background: blue, green and red on a light background, aqua, lime and red on a dark
// one. A colour that would vanish into the background is replaced by its complement.
QColor TrendColor(int trend, const QColor& background);

// A background is light when one of its red, green and blue components is above 128.
bool isLightBackground(const QColor& background);
