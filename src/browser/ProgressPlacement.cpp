#include "browser/ProgressPlacement.h"

namespace korvane::ProgressPlacement {

QPoint PullToEdge(QPoint proposed, QSize size, const QRect &workArea)
{
    // The work area's right and bottom as coordinates one past its last
    // pixel, so that a window of width cx fits at R - cx.
    const int left = workArea.left();
    const int top = workArea.top();
    const int right = workArea.left() + workArea.width();
    const int bottom = workArea.top() + workArea.height();
    int x = proposed.x();
    int y = proposed.y();
    const bool leftHalf = x <= right / 2.0;
    const bool upperHalf = y <= bottom / 2.0;
    if (leftHalf && upperHalf) {
        if (x <= y)
            x = 0;
        else
            y = 0;
    } else if (leftHalf) {
        if (bottom - y < x)
            y = bottom;
        else
            x = 0;
    } else if (upperHalf) {
        if (right - x > y)
            y = 0;
        else
            x = right;
    } else {
        if (right - x > bottom - y)
            y = bottom;
        else
            x = right;
    }
    if (x < left)
        x = left;
    if (x + size.width() > right)
        x = right - size.width();
    if (y < top)
        y = top;
    if (y + size.height() > bottom)
        y = bottom - size.height();
    return {x, y};
}

bool PlacesOwnWindows(const QString &platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

} // namespace korvane::ProgressPlacement
