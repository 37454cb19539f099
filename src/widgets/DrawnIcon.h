#pragma once

#include <QIcon>
#include <functional>

class QPainter;

// An icon drawn at run time on a square grid of `grid` × `grid` units. It is drawn anew at every
// size and pixel density asked of it, like a vector picture, so it stays sharp at any scale.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw, int grid = 16);
