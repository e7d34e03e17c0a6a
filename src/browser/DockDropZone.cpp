/*
 * Works out where a dragged tool window would land, using only rectangles and the mouse position.
 * DockZoneAt tries the possible zones in a fixed order and returns the first hit, so the order of
 * its loops is the priority among overlapping areas. TabZoneOf supplies the inner area it tests
 * for docked clients.
 */
#include "browser/DockDropZone.h"

#include <algorithm>

namespace korvane {

// Integer division: 100 by 50 pixels loses 20 on the left and right and 10 above and below,
// leaving 60 by 30. Below five pixels nothing is cut off.
QRect TabZoneOf(const QRect &rect)
{
    const int dx = rect.width() / 5;
    const int dy = rect.height() / 5;
    return rect.adjusted(dx, dy, -dx, -dy);
}

QRect EdgeStrip(const QRect &area, Qt::DockWidgetArea side, int depth)
{
    const bool horizontal = side == Qt::TopDockWidgetArea || side == Qt::BottomDockWidgetArea;
    // The inner max keeps the upper bound from falling below the lower one for an empty area,
    // which std::clamp does not allow.
    const int d = std::clamp(depth, 1, std::max(1, horizontal ? area.height() : area.width()));
    switch (side) {
    case Qt::LeftDockWidgetArea:
        return {area.left(), area.top(), d, area.height()};
    case Qt::TopDockWidgetArea:
        return {area.left(), area.top(), area.width(), d};
    case Qt::RightDockWidgetArea:
        // QRect::right() is the last pixel inside, hence the + 1: an area from 0 to 99 with depth
        // 30 gives a strip starting at 70.
        return {area.right() - d + 1, area.top(), d, area.height()};
    default:
        return {area.left(), area.bottom() - d + 1, area.width(), d};
    }
}

TDockZone DockZoneAt(const QPoint &pos, const QList<TDockZonePanel> &panels, const QList<TDockZoneClient> &clients,
                     bool draggingHost, const QRect &floatRect)
{
    for (int i = 0; i < clients.size(); ++i)
        if (clients[i].Excluded && clients[i].Rect.contains(pos))
            return {TDockZoneKind::Stay, clients[i].Panel, i, clients[i].Rect};
    for (int i = 0; i < clients.size(); ++i)
        if (clients[i].Panel == -1 && !clients[i].Excluded && clients[i].Rect.contains(pos))
            return {TDockZoneKind::Tab, -1, i, clients[i].Rect};
    if (!draggingHost) {
        for (int i = 0; i < clients.size(); ++i) {
            const TDockZoneClient &client = clients[i];
            // Floating hosts were handled above, and a client naming a panel outside the list
            // cannot be a target.
            if (client.Excluded || client.Panel < 0 || client.Panel >= panels.size())
                continue;
            const QRect middle = TabZoneOf(client.Rect);
            if (middle.isValid() && middle.contains(pos))
                return {TDockZoneKind::Tab, client.Panel, i, middle};
        }
    }
    for (int i = 0; i < panels.size(); ++i)
        if (panels[i].Catch.contains(pos))
            return {TDockZoneKind::Panel, i, -1, panels[i].Preview};
    return {TDockZoneKind::Float, -1, -1, floatRect};
}

} // namespace korvane
