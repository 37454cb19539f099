#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

// Where the ticker goes when it is dragged or its edges are pulled.
namespace RunnerGeometry {

inline constexpr int SnapDistance = 10; // closer than this to a work area edge: flush against it
inline constexpr int MinimumWidth = 100;

// The top left corner for a window of `size` dragged to `topLeft`: on each axis an edge less
// than SnapDistance pixels from the same edge of the work area is put onto it, the near edge
// (left, top) winning over the far one.
QPoint snapToWorkArea(QPoint topLeft, QSize size, const QRect& workArea);

// The window after one of its edge strips was pulled by `dx` pixels (negative: to the left).
struct EdgeResize
{
    int left;
    int width;
    int scrollPos; // lowered to the new width when the line had not entered that far yet
};

// Empty when the window would become narrower than MinimumWidth: nothing changes then.
std::optional<EdgeResize> pullLeftEdge(int left, int width, int scrollPos, int dx);
std::optional<EdgeResize> pullRightEdge(int left, int width, int scrollPos, int dx);

} // namespace RunnerGeometry
