/*
 * Checks a panel that rolls up to its caption, its resizing by the bottom edge, and the arithmetic
 * behind its animation and colours. The widget tests build a Panel of known size and drive it with
 * synthetic mouse events; animated changes also need the event loop to run before the final height
 * can be read. The last two tests call plain functions and need no widget.
 */
#include "shared/widgets/SpkGraphTools.h"
#include "shared/widgets/SpkRollPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

void Mouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void ClickCaption(TSpkRollPanel &panel)
{
    // For the panel below this is x = 200 / 2 = 100 and y = 0 + 21 / 2 = 10, inside the caption.
    const QPoint pos(panel.width() / 2, panel.Margin() + panel.CaptionHeight() / 2);
    Mouse(&panel, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    Mouse(&panel, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// Gives up after five seconds, so a stuck animation fails the test instead of hanging it; the
// answer is whether the movement ended.
bool WaitForAnimation(TSpkRollPanel &panel)
{
    QElapsedTimer clock;
    clock.start();
    while (panel.IsAnimating() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !panel.IsAnimating();
}

struct Panel
{
    Panel()
    {
        panel.resize(200, 153);
        panel.SetMargin(0);
        panel.SetCaptionHeight(21);
        // Made before show() so that it is shown together with the panel; the panel owns and
        // deletes it.
        child = new QLabel("body", &panel);
        panel.show();
    }
    TSpkRollPanel panel;
    QLabel *child;
};

} // namespace

TEST(RollPanel, RollsToTheCaptionAndBackWithoutAnimation)
{
    Panel p;
    p.panel.SetAnimate(false);
    ClickCaption(p.panel);
    EXPECT_EQ(p.panel.RollMode(), TSpkRollPanel::rmRoll);
    // The caption's 21 pixels plus 2 more, with a margin of 0.
    EXPECT_EQ(p.panel.height(), 23);
    EXPECT_FALSE(p.panel.IsAnimating());
    EXPECT_TRUE(p.child->isHidden());
    ClickCaption(p.panel);
    EXPECT_EQ(p.panel.height(), 153);
    EXPECT_FALSE(p.child->isHidden());
}

TEST(RollPanel, AnimatedRollIgnoresClicksUntilItEnds)
{
    Panel p;
    ClickCaption(p.panel);
    // Animation is on unless switched off. The roll mode changes when the movement starts, not
    // when it ends.
    ASSERT_TRUE(p.panel.IsAnimating());
    ClickCaption(p.panel); // ignored while moving
    EXPECT_EQ(p.panel.RollMode(), TSpkRollPanel::rmRoll);
    ASSERT_TRUE(WaitForAnimation(p.panel));
    EXPECT_EQ(p.panel.height(), 23);
    ClickCaption(p.panel);
    EXPECT_TRUE(p.child->isHidden()) << "children come back when the panel is down";
    ASSERT_TRUE(WaitForAnimation(p.panel));
    EXPECT_EQ(p.panel.height(), 153);
    EXPECT_FALSE(p.child->isHidden());
}

TEST(RollPanel, ClientAlignedPanelDoesNotRoll)
{
    Panel p;
    p.panel.SetAlign(TSpkRollPanel::alClient);
    ClickCaption(p.panel);
    EXPECT_EQ(p.panel.RollMode(), TSpkRollPanel::rmUnroll);
    p.panel.SetAlign(TSpkRollPanel::alBottom);
    p.panel.SetAnimate(false);
    ClickCaption(p.panel);
    EXPECT_EQ(p.panel.RollMode(), TSpkRollPanel::rmRoll);
}

TEST(RollPanel, DraggingTheBottomEdgeStopsAtTheSmallestHeight)
{
    Panel p;
    // The press is at y = 151, two pixels above the bottom. That distance is kept during the drag,
    // so moving to y = 100 gives a height of 102.
    const QPoint grip(100, p.panel.height() - 2);
    Mouse(&p.panel, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    Mouse(&p.panel, QEvent::MouseMove, QPoint(100, 100), Qt::LeftButton);
    EXPECT_EQ(p.panel.height(), 102);
    Mouse(&p.panel, QEvent::MouseMove, QPoint(100, -40), Qt::LeftButton);
    // Following the pointer would give -38; the height stops at twice the margin plus the caption
    // plus 12, which is 33.
    EXPECT_EQ(p.panel.height(), 2 * 0 + 21 + 12);
    Mouse(&p.panel, QEvent::MouseButtonRelease, QPoint(100, -40), Qt::NoButton);
    Mouse(&p.panel, QEvent::MouseMove, QPoint(100, 200), Qt::NoButton);
    EXPECT_EQ(p.panel.height(), 33) << "released: moving no longer resizes";
}

TEST(RollPanel, AnimationCurves)
{
    struct Case
    {
        int percent;
        bool eased;
        bool easeOut;
        int value;
    };
    // From 153 to 23: a span of -130.
    const Case cases[] = {
        {0, false, false, 0}, {50, false, false, -65}, {100, false, false, -130},
        {0, true, false, 0},  {50, true, false, -33},  {100, true, false, -130},
        {0, true, true, 0},   {50, true, true, -98},   {100, true, true, -130},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSpkAnimator::ValueAt(c.percent, 153, 23, c.eased, c.easeOut), c.value)
            << c.percent << " " << c.eased << c.easeOut;
}

TEST(RollPanel, GradientArithmetic)
{
    EXPECT_EQ(PercentOf(10, 15, 20), 50);
    // An empty range must not lead to a division by zero.
    EXPECT_EQ(PercentOf(7, 7, 7), 7);
    EXPECT_EQ(MixColors(QColor(0, 100, 200), QColor(100, 100, 0), 25), QColor(25, 100, 150));
    // Each channel moves 40 percent of its distance to 255: 0 becomes 102, 128 becomes 128 + 50.8,
    // rounded to 179, and 255 stays.
    EXPECT_EQ(LightenColor(QColor(0, 128, 255), 40), QColor(102, 179, 255));
}
