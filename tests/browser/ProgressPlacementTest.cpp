// The scan-progress window always rests against the nearer edge of its
// quarter of the work area, inside it.
#include "browser/ProgressPlacement.h"

#include <gtest/gtest.h>

using namespace korvane;

// Only the coordinate towards the nearer edge changes; the other one is kept unless the window
// would leave the area. At (950, 300) the right edge is 50 away and the top 300, so x becomes 1000
// - 266 = 734 and y stays 300. At (1000, 800) both coordinates have to be pulled in, to 734 and
// 800 - 65 = 735.
TEST(ProgressPlacement, PullsToTheNearerEdgeOfItsQuarter)
{
    const QRect area(0, 0, 1000, 800); // R = 1000, B = 800
    const QSize size(266, 65);
    struct TCase
    {
        const char *Name;
        QPoint Proposed;
        QPoint Expected;
    };
    const TCase cases[] = {
        {"upper left, nearer the left", QPoint(50, 100), QPoint(0, 100)},
        {"upper left, x equal to y goes left", QPoint(120, 120), QPoint(0, 120)},
        {"upper left, nearer the top", QPoint(200, 30), QPoint(200, 0)},
        {"lower left, nearer the bottom", QPoint(300, 700), QPoint(300, 735)},
        {"lower left, nearer the left", QPoint(40, 500), QPoint(0, 500)},
        {"upper right, nearer the top", QPoint(600, 100), QPoint(600, 0)},
        {"upper right, nearer the right", QPoint(950, 300), QPoint(734, 300)},
        {"lower right, nearer the bottom", QPoint(600, 780), QPoint(600, 735)},
        {"lower right, nearer the right", QPoint(990, 500), QPoint(734, 500)},
        {"beyond the bottom-right corner", QPoint(1000, 800), QPoint(734, 735)},
        {"middle of the screen, nearer the top", QPoint(500, 400), QPoint(500, 0)},
        {"off the screen to the top left", QPoint(-300, -20), QPoint(0, 0)},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ProgressPlacement::PullToEdge(c.Proposed, size, area), c.Expected) << c.Name;
}

TEST(ProgressPlacement, StaysInsideAWorkAreaThatDoesNotStartAtZero)
{
    // A panel along the top and the left: the area starts at (60, 30).
    const QRect area(60, 30, 940, 770);
    const QSize size(266, 65);
    // The first point lies before the area's origin and the last beyond its far corner. An edge
    // taken as 0 instead of 60 or 30 would put the window under the panel and fail the check.
    for (const QPoint proposed : {QPoint(0, 0), QPoint(10, 500), QPoint(900, 10), QPoint(2000, 2000)}) {
        const QPoint placed = ProgressPlacement::PullToEdge(proposed, size, area);
        // The whole window is tested, not just its corner, so x may be at most 1000 - 266 = 734
        // and y at most 800 - 65 = 735.
        EXPECT_TRUE(area.contains(QRect(placed, size))) << proposed.x() << "," << proposed.y();
    }
}

// The platform name is matched by its beginning, so variants such as "wayland-egl" count as
// Wayland too.
TEST(ProgressPlacement, OnlyWaylandKeepsWindowsFromPlacingThemselves)
{
    EXPECT_TRUE(ProgressPlacement::PlacesOwnWindows(QStringLiteral("xcb")));
    EXPECT_TRUE(ProgressPlacement::PlacesOwnWindows(QStringLiteral("offscreen")));
    EXPECT_FALSE(ProgressPlacement::PlacesOwnWindows(QStringLiteral("wayland")));
    EXPECT_FALSE(ProgressPlacement::PlacesOwnWindows(QStringLiteral("wayland-egl")));
}
