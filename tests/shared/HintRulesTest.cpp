#include "shared/HintRules.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(HintRules, PlacedInsideTheWorkArea)
{
    const QRect work(0, 0, 1920, 1050); // a panel below 1050
    const QSize size(400, 600);
    struct
    {
        QPoint Point;
        QPoint Expected;
    } cases[] = {
        {{100, 100}, {96, 96}},      // fits: 4 up and left of the point
        {{100, 1040}, {96, 449}},    // 10 above the bottom: above the point, 8 down, 4 left
        {{1800, 100}, {1405, 96}},   // at the right: left of the point, 4 up, 4 right
        {{1800, 1040}, {1405, 445}}, // both: the left edge from the second step
        {{2, 2}, {0, 0}},            // never negative
        {{100, 2000}, {96, 459}},    // a point below the area: the window's bottom at the area's
    };
    for (const auto &c : cases)
        EXPECT_EQ(HintPlaceInWorkArea(c.Point, size, work), c.Expected) << c.Point.x() << "," << c.Point.y();
}

TEST(HintRules, TimerKeepsClosesOrActivates)
{
    THintTimerState state;
    state.Client = QRect(0, 0, 400, 600);
    state.Active = state.Visible = state.Enabled = state.ApplicationActive = true;
    const auto at = [&](int x, int y) {
        THintTimerState s = state;
        s.Cursor = QPoint(x, y);
        return HintTimerDecision(s);
    };
    // 8 pixels outside the last pixel keeps it open, 9 closes it, on every side.
    EXPECT_EQ(at(399 + 8, 300), THintTimerAction::None);
    EXPECT_EQ(at(399 + 9, 300), THintTimerAction::Close);
    EXPECT_EQ(at(-8, 300), THintTimerAction::None);
    EXPECT_EQ(at(-9, 300), THintTimerAction::Close);
    EXPECT_EQ(at(200, 599 + 8), THintTimerAction::None);
    EXPECT_EQ(at(200, 599 + 9), THintTimerAction::Close);
    EXPECT_EQ(at(200, -9), THintTimerAction::Close);

    state.ButtonDown = true; // the user holds a button: stays
    EXPECT_EQ(at(1000, 300), THintTimerAction::None);
    state.ButtonDown = false;
    state.Pinned = true;
    EXPECT_EQ(at(1000, 300), THintTimerAction::None);
    state.Pinned = false;
    state.Active = false; // lost the activation: stays
    EXPECT_EQ(at(1000, 300), THintTimerAction::None);
    EXPECT_EQ(at(200, 300), THintTimerAction::Activate);
    state.ApplicationActive = false;
    EXPECT_EQ(at(200, 300), THintTimerAction::None);
}
