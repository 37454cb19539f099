#pragma once

#include <QIcon>
#include <functional>

class QPainter;

// An icon drawn at run time on a 16 × 16 grid, also at twice the resolution for high-density
// screens, so it stays sharp at any scale.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw);
