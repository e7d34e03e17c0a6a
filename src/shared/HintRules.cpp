/*
 * Works out, from plain values and without touching a window, where a hint opens and what its
 * watch timer should do next. The two functions share no state, and the caller carries out the
 * answer.
 */
#include "shared/HintRules.h"

namespace korvane {

QPoint HintPlaceInWorkArea(const QPoint &point, const QSize &size, const QRect &workArea)
{
    // Edges as the placement computes them: one past the last pixel.
    const int bottom = workArea.y() + workArea.height();
    const int right = workArea.x() + workArea.width();
    int left = point.x(), top = point.y();
    bool moved = false;
    // With the area ending at 1000, a point at y 990 and a height of 50, top becomes 941, then
    // 949.
    if (point.y() + size.height() > bottom) {
        top = point.y() - size.height() + 1;
        if (top + size.height() > bottom)
            top = bottom - size.height() + 1;
        top += 8;
        left -= 4;
        moved = true;
    }
    // In a corner both branches run: left is computed afresh here, dropping the earlier -4, and
    // top ends 4 lower, from +8 and -4.
    if (point.x() + size.width() > right) {
        left = point.x() - size.width() + 1;
        if (left + size.width() > right)
            left = right - size.width() + 1;
        top -= 4;
        left += 4;
        moved = true;
    }
    if (!moved) {
        top -= 4;
        left -= 4;
    }
    return QPoint(left < 0 ? 0 : left, top < 0 ? 0 : top);
}

THintTimerAction HintTimerDecision(const THintTimerState &state)
{
    // A cursor 8 pixels off the last client pixel still counts as inside, 9 not.
    const bool inside = state.Client.adjusted(-8, -8, 8, 8).contains(state.Cursor);
    if (inside) {
        if (!state.Active && state.Visible && state.Enabled && state.ApplicationActive)
            return THintTimerAction::Activate;
        return THintTimerAction::None;
    }
    if (!state.ButtonDown && !state.Pinned && state.Active)
        return THintTimerAction::Close;
    return THintTimerAction::None;
}

} // namespace korvane
