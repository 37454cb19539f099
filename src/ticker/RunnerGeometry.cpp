/*
 * Plain arithmetic on positions and sizes that keeps no state; the caller passes in the current
 * geometry and applies the result.
 */
#include "ticker/RunnerGeometry.h"

#include <cstdlib>

namespace RunnerGeometry {

namespace {

int snapAxis(int start, int length, int areaStart, int areaLength)
{
    // One past the last pixel, so a flush window has start + length equal to it.
    const int areaEnd = areaStart + areaLength;
    if (std::abs(start - areaStart) < SnapDistance)
        return areaStart;
    // In an area 0 to 1920, length 300 at 1612 ends 8 short and moves to 1620.
    if (std::abs(start + length - areaEnd) < SnapDistance)
        return areaEnd - length;
    return start;
}

std::optional<EdgeResize> resized(int left, int width, int scrollPos)
{
    if (width < MinimumWidth)
        return std::nullopt;
    return EdgeResize{left, width, scrollPos > width ? width : scrollPos};
}

} // namespace

QPoint snapToWorkArea(QPoint topLeft, QSize size, const QRect& workArea)
{
    return QPoint(snapAxis(topLeft.x(), size.width(), workArea.x(), workArea.width()),
                  snapAxis(topLeft.y(), size.height(), workArea.y(), workArea.height()));
}

std::optional<EdgeResize> pullLeftEdge(int left, int width, int scrollPos, int dx)
{
    // Opposite changes keep the right edge still: 200 and 300 pulled by 30 become 230 and 270.
    return resized(left + dx, width - dx, scrollPos);
}

std::optional<EdgeResize> pullRightEdge(int left, int width, int scrollPos, int dx)
{
    return resized(left, width + dx, scrollPos);
}

} // namespace RunnerGeometry
