#include "browser/DockDropZone.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A main window at (0,0) 900 x 600 with a right panel holding two clients one
// above the other (the upper one is the dragged form's own host) and an empty
// bottom panel that catches the mouse near the bottom edge.
const QRect k_Upper(700, 0, 200, 300);
const QRect k_Lower(700, 300, 200, 300);
const QRect k_Float(400, 250, 150, 100);

QList<TDockZonePanel> Panels()
{
    return {{QRect(700, 0, 200, 600), QRect(700, 0, 200, 600)}, {QRect(0, 580, 700, 20), QRect(0, 400, 700, 200)}};
}

QList<TDockZoneClient> Clients(bool upperExcluded)
{
    return {{0, k_Upper, upperExcluded}, {0, k_Lower, false}};
}

struct TZoneCase
{
    const char *Name;
    QPoint Pos;
    bool DraggingHost;
    bool UpperExcluded;
    TDockZone Expected;
};

class DockZoneTable : public ::testing::TestWithParam<TZoneCase>
{
};

} // namespace

TEST(DockDropZone, TheMiddleIsTheRectangleLessAFifthOnEachSide)
{
    EXPECT_EQ(TabZoneOf(QRect(700, 300, 200, 300)), QRect(740, 360, 120, 180));
    EXPECT_EQ(TabZoneOf(QRect(0, 0, 4, 4)), QRect(0, 0, 4, 4)); // too small to shrink
}

TEST(DockDropZone, EdgeStripsLieAlongTheirSideAndFitTheArea)
{
    const QRect area(10, 20, 900, 600);
    EXPECT_EQ(EdgeStrip(area, Qt::RightDockWidgetArea, 200), QRect(710, 20, 200, 600));
    EXPECT_EQ(EdgeStrip(area, Qt::BottomDockWidgetArea, 34), QRect(10, 586, 900, 34));
    EXPECT_EQ(EdgeStrip(area, Qt::LeftDockWidgetArea, 50), QRect(10, 20, 50, 600));
    EXPECT_EQ(EdgeStrip(area, Qt::TopDockWidgetArea, 5000), QRect(10, 20, 900, 600));
    EXPECT_EQ(EdgeStrip(area, Qt::RightDockWidgetArea, 0).width(), 1);
}

TEST_P(DockZoneTable, ThePointDecides)
{
    const TZoneCase &c = GetParam();
    EXPECT_EQ(DockZoneAt(c.Pos, Panels(), Clients(c.UpperExcluded), c.DraggingHost, k_Float), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, DockZoneTable,
    ::testing::Values(
        TZoneCase{"MiddleOfLower", {800, 450}, false, false, {TDockZoneKind::Tab, 0, 1, QRect(740, 360, 120, 180)}},
        // Just inside and just outside the shrunk rectangle.
        TZoneCase{"InnerCorner", {740, 360}, false, false, {TDockZoneKind::Tab, 0, 1, QRect(740, 360, 120, 180)}},
        TZoneCase{"RimOfLower", {739, 450}, false, false, {TDockZoneKind::Panel, 0, -1, QRect(700, 0, 200, 600)}},
        TZoneCase{"BelowMiddle", {800, 540}, false, false, {TDockZoneKind::Panel, 0, -1, QRect(700, 0, 200, 600)}},
        TZoneCase{"MiddleOfUpper", {800, 150}, false, false, {TDockZoneKind::Tab, 0, 0, QRect(740, 60, 120, 180)}},
        // Over its own host (or itself) nothing changes, even in the middle.
        TZoneCase{"OwnSite", {800, 150}, false, true, {TDockZoneKind::Stay, 0, 0, k_Upper}},
        TZoneCase{"OwnSiteRim", {701, 1}, true, true, {TDockZoneKind::Stay, 0, 0, k_Upper}},
        TZoneCase{"NextToOwnSite", {800, 450}, false, true, {TDockZoneKind::Tab, 0, 1, QRect(740, 360, 120, 180)}},
        // A host never becomes a page.
        TZoneCase{"HostOverMiddle", {800, 450}, true, false, {TDockZoneKind::Panel, 0, -1, QRect(700, 0, 200, 600)}},
        TZoneCase{"EmptyPanelEdge", {300, 590}, false, false, {TDockZoneKind::Panel, 1, -1, QRect(0, 400, 700, 200)}},
        TZoneCase{"AboveEmptyEdge", {300, 579}, false, false, {TDockZoneKind::Float, -1, -1, k_Float}},
        TZoneCase{"OverTheCentre", {300, 300}, false, false, {TDockZoneKind::Float, -1, -1, k_Float}},
        TZoneCase{"OffTheWindow", {-50, 2000}, true, false, {TDockZoneKind::Float, -1, -1, k_Float}}),
    [](const ::testing::TestParamInfo<TZoneCase> &info) { return std::string(info.param.Name); });

TEST(DockDropZone, AClientOfAPanelThatIsNotListedIsIgnored)
{
    const QList<TDockZoneClient> stray{{5, k_Lower, false}, {-2, k_Lower, false}};
    EXPECT_EQ(DockZoneAt({800, 450}, Panels(), stray, false, k_Float).Kind, TDockZoneKind::Panel);
}

TEST(DockDropZone, AFloatingHostTakesFormsAndHostsAnywhereOverIt)
{
    // A floating host over the middle of the lower client and over the centre.
    const QRect floating(600, 350, 200, 150);
    QList<TDockZoneClient> clients = Clients(false);
    clients.append({-1, floating, false});
    for (const bool host : {false, true}) {
        EXPECT_EQ(DockZoneAt({610, 360}, Panels(), clients, host, k_Float),
                  (TDockZone{TDockZoneKind::Tab, -1, 2, floating}));
        EXPECT_EQ(DockZoneAt({780, 420}, Panels(), clients, host, k_Float).Kind, TDockZoneKind::Tab);
        EXPECT_EQ(DockZoneAt({780, 420}, Panels(), clients, host, k_Float).Client, 2);
    }
    clients.last().Excluded = true; // the dragged host itself
    EXPECT_EQ(DockZoneAt({610, 360}, Panels(), clients, true, k_Float).Kind, TDockZoneKind::Stay);
}
