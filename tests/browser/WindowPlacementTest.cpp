#include "browser/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A laptop screen with a second, taller monitor to its right.
const QList<QRect> k_Screens = {QRect(0, 0, 1920, 1080), QRect(1920, -200, 1200, 1600)};

} // namespace

TEST(WindowPlacement, AWindowWhoseCaptionCanBeReachedStaysWhereItWas)
{
    const QRect cases[] = {
        {300, 200, 427, 284},   // on the primary screen
        {2500, 1000, 427, 284}, // on the second one, below the primary's bottom
        {1800, 100, 427, 284},  // across both
        {-300, 100, 427, 284},  // half off the left edge, the caption's right part shows
        {1880, -150, 427, 284}, // its caption reachable on the second screen only
    };
    for (const QRect &rect : cases)
        EXPECT_EQ(WindowPlacement::OnScreen(rect, k_Screens), rect) << rect.x() << "," << rect.y();
}

TEST(WindowPlacement, AWindowOutOfReachComesToTheMiddleOfThePrimaryScreen)
{
    const struct
    {
        QRect Stored, Placed;
    } cases[] = {
        // The monitor it stood on is gone.
        {{-3000, 200, 400, 300}, {760, 390, 400, 300}},
        {{5000, 5000, 400, 300}, {760, 390, 400, 300}},
        // Caption above the top edge: nothing to grab.
        {{300, -100, 400, 300}, {760, 390, 400, 300}},
        // Only a sliver shows at the right edge.
        {{1900, 100, 400, 300}, {760, 390, 400, 300}},
        // Larger than the screen: shrunk to it.
        {{-5000, 0, 3000, 2000}, {0, 0, 1920, 1080}},
    };
    const QList<QRect> primaryOnly = {k_Screens.first()};
    for (const auto &c : cases)
        EXPECT_EQ(WindowPlacement::OnScreen(c.Stored, primaryOnly), c.Placed) << c.Stored.x() << "," << c.Stored.y();
    EXPECT_EQ(WindowPlacement::OnScreen(QRect(-3000, 200, 400, 300), {}), QRect(-3000, 200, 400, 300))
        << "without screens nothing is known";
}
