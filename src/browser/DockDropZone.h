#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <Qt>

namespace korvane {

// What a dragged tool window does when the mouse is let go: float where it
// was dragged, dock into an edge panel, share a tabbed host with the client
// under the mouse, or stay where it is (let go over its own place).
enum class TDockZoneKind { Float, Panel, Tab, Stay };

// One edge panel as the drag sees it, in screen coordinates. Catch is where
// the mouse docks into the panel; Preview is what the panel would take (for
// an empty panel the edge strip of its first client's depth).
struct TDockZonePanel
{
    QRect Catch;
    QRect Preview;
};

// A form or host docked in panel Panel, or (Panel -1) a floating tabbed host,
// which takes drops anywhere over it. A dragged window never drops onto
// itself nor a form onto the host it already stands in: those are Excluded.
struct TDockZoneClient
{
    int Panel = -1;
    QRect Rect;
    bool Excluded = false;
};

struct TDockZone
{
    TDockZoneKind Kind = TDockZoneKind::Float;
    int Panel = -1;
    int Client = -1;
    QRect Preview;

    bool operator==(const TDockZone &) const = default;
};

// The rectangle shrunk by a fifth of its width and height on each side: the
// middle where a drop makes tabs.
QRect TabZoneOf(const QRect &rect);

// The strip of the given depth along the side of the area, at least one
// pixel deep and no deeper than the area.
QRect EdgeStrip(const QRect &area, Qt::DockWidgetArea side, int depth);

// The zone under pos. Over its own place the window stays; a floating host
// under the mouse takes a form as a page and a host's pages (they lie above
// the main window); the middle of a docked client makes tabs, only for a
// dragged form (a host never becomes a page there); then the panels;
// elsewhere the window floats at floatRect.
TDockZone DockZoneAt(const QPoint &pos, const QList<TDockZonePanel> &panels, const QList<TDockZoneClient> &clients,
                     bool draggingHost, const QRect &floatRect);

} // namespace korvane
