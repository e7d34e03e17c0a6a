#include "browser/WindowPlacement.h"

#include <algorithm>

namespace korvane::WindowPlacement {

namespace {

bool CaptionReachable(const QRect &rect, const QRect &screen)
{
    // The caption is the window's top edge: it must lie within the screen's
    // height and enough of its width must show.
    if (rect.top() < screen.top() || rect.top() > screen.bottom() - k_MinVisible / 2)
        return false;
    const int left = std::max(rect.left(), screen.left());
    const int right = std::min(rect.right(), screen.right());
    return right - left + 1 >= std::min(k_MinVisible, rect.width());
}

} // namespace

QRect OnScreen(const QRect &rect, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return rect;
    for (const QRect &screen : screens)
        if (CaptionReachable(rect, screen))
            return rect;
    const QRect &primary = screens.first();
    QRect placed(QPoint(0, 0), rect.size().boundedTo(primary.size()));
    placed.moveCenter(primary.center());
    return placed;
}

} // namespace korvane::WindowPlacement
