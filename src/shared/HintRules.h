#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace korvane {

// The rules of the floating hint windows that need no screen: where a window
// of a size opens for a point, and what its watch timer does with the cursor.

// The top-left corner for a window of the size opened at the point, inside
// the work area: below and right of the point where it fits, else above or
// left of it, moved a few pixels off the cursor; never at a negative place.
QPoint HintPlaceInWorkArea(const QPoint &point, const QSize &size, const QRect &workArea);

enum class THintTimerAction { None, Activate, Close };

// What the watch timer does: inside the window (its client rectangle grown
// by 8 pixels on every side) it takes the activation when the application is
// active and the window visible, enabled and not yet active; outside, an
// unpinned active window closes unless a mouse button is held.
struct THintTimerState
{
    QPoint Cursor; // in the window's client coordinates
    QRect Client;
    bool Active = false;
    bool Visible = false;
    bool Enabled = false;
    bool ApplicationActive = false;
    bool ButtonDown = false;
    bool Pinned = false;
};
THintTimerAction HintTimerDecision(const THintTimerState &state);

} // namespace korvane
