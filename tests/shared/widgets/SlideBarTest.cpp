/*
 * Checks the slide bar's values, its mouse, key and wheel input, its signals and its layout. The
 * Slider helper holds a bar of fixed size, so the pixel positions in the tests map to known
 * values, and counts the signals the bar sends. Input goes through QApplication::sendEvent and is
 * handled before the call returns, so a test can read the result straight away. A bar made for the
 * importers starts with a different range and ignores the wheel until told otherwise.
 */
#include "shared/widgets/SlideBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct Slider
{
    explicit Slider(bool importer = false) : bar(&parent, importer)
    {
        parent.resize(300, 100);
        // The x positions used in the tests depend on this width of 150, and the default y of 8 is
        // the middle of the height.
        bar.setGeometry(10, 10, 150, 16);
        parent.show();
        QObject::connect(&bar, &TSlideBar::Change, [this] { ++changes; });
        QObject::connect(&bar, &TSlideBar::Reset, [this] { ++resets; });
        QObject::connect(&bar, &TSlideBar::MouseUp, [this] { ++mouseUps; });
        QObject::connect(&bar, &TSlideBar::ChangeEx, [this](bool byUser) { lastByUser = byUser; });
    }
    void Press(int x, int y = 8, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, y), QPointF(bar.mapToGlobal(QPoint(x, y))), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }
    void Release(int x, int y = 8, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(x, y), QPointF(bar.mapToGlobal(QPoint(x, y))), button,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&bar, &event);
    }
    // A delta of 120 is one notch of an ordinary wheel in Qt's units.
    void Wheel(int delta)
    {
        QWheelEvent event(QPointF(20, 8), QPointF(bar.mapToGlobal(QPoint(20, 8))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &event);
    }
    // Declared before the bar so that it is destroyed after it. The bar then removes itself from
    // its parent, which would otherwise try to delete a member.
    QWidget parent;
    TSlideBar bar;
    int changes = 0;
    int resets = 0;
    int mouseUps = 0;
    bool lastByUser = false;
};

} // namespace

TEST(SlideBar, PositionChangesOnlyWithinTheRange)
{
    Slider s;
    EXPECT_EQ(s.bar.Position(), 1);
    s.bar.SetPosition(1);
    EXPECT_EQ(s.changes, 0) << "the same value fires nothing";
    // A value outside 1..10 is refused, not clamped: 11 leaves the position at 1 and fires no
    // change.
    s.bar.SetPosition(11);
    s.bar.SetPosition(0);
    EXPECT_EQ(s.bar.Position(), 1);
    EXPECT_EQ(s.changes, 0);
    s.bar.SetPosition(5);
    EXPECT_EQ(s.bar.Position(), 5);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.bar.CurrentHint(), "5");
}

TEST(SlideBar, PointsMapToValues)
{
    Slider s;
    // halfW 8: t = (x - 6) / (150 - 16 - 14) over 1..10.
    EXPECT_EQ(s.bar.PointToPosition(0, 8), 1);
    EXPECT_EQ(s.bar.PointToPosition(66, 8), 5) << "t = 0.5: 4.5 rounds to the even 4, plus Min";
    // x = 126 gives t = 120 / 120 = 1, the end of the track; points beyond it, such as 149, are
    // held at the maximum.
    EXPECT_EQ(s.bar.PointToPosition(126, 8), 10);
    EXPECT_EQ(s.bar.PointToPosition(149, 8), 10);
}

TEST(SlideBar, NoDividerMeansNoResetZone)
{
    Slider s;
    // Zero becomes a valid value here, so "no divider" has to be something other than 0.
    s.bar.SetMin(0);
    s.bar.SetDivider(-1);
    EXPECT_EQ(s.bar.Divider(), TSlideBar::k_NoDivider);
    s.bar.SetPosition(3);
    s.Press(60, 8, Qt::RightButton);
    s.Release(60, 8, Qt::RightButton);
    EXPECT_EQ(s.bar.Position(), 3) << "a right press with no divider changes nothing";
    // With a divider set, a press this near the right end would begin a reset.
    s.Press(146);
    s.Release(146);
    EXPECT_EQ(s.resets, 0);
}

TEST(SlideBar, ResetZoneSnapsBackToTheDividerAtAnyHeight)
{
    Slider s;
    // The zone works even when its icon is not drawn.
    s.bar.SetDrawResetIcon(false);
    s.bar.SetDivider(2);
    s.bar.SetPosition(7);
    s.Press(145, 0);
    // The reset happens on release, and the release may be at another point of the zone than the
    // press.
    s.Release(149, 15);
    EXPECT_EQ(s.bar.Position(), 2);
    EXPECT_EQ(s.resets, 1);
    EXPECT_EQ(s.mouseUps, 0) << "completing a reset fires no mouse-up";

    // Pressed in the zone, released on the track: one step toward the pointer.
    s.bar.SetPosition(7);
    s.Press(145);
    // x = 10 maps to value 1, but the thumb goes only from 7 to 6, and the release counts as an
    // ordinary mouse-up.
    s.Release(10);
    EXPECT_EQ(s.bar.Position(), 6);
    EXPECT_EQ(s.resets, 1);
    EXPECT_EQ(s.mouseUps, 1);
}

TEST(SlideBar, PressOnTheTrackMovesTheThumbThere)
{
    Slider s;
    s.Press(126);
    EXPECT_EQ(s.bar.Position(), 10);
    s.Release(126);
    EXPECT_EQ(s.bar.Position(), 10);
    s.bar.SetDivider(3);
    s.Press(60, 8, Qt::RightButton);
    EXPECT_EQ(s.bar.Position(), 3) << "the right button goes to the divider";
}

TEST(SlideBar, PlusButtonRepeatsWithShorterIntervals)
{
    Slider s;
    s.bar.SetPlusMinus(true);
    s.bar.SetPosition(8);
    s.Press(136, 2); // upper half of the buttons: plus
    EXPECT_EQ(s.bar.Position(), 9);
    EXPECT_EQ(s.bar.RepeatInterval(), 200);
    auto *timer = s.bar.findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    // Fires the timer's signal directly, so the test does not wait for real intervals.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(s.bar.Position(), 10);
    EXPECT_EQ(s.bar.RepeatInterval(), 180);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(s.bar.Position(), 10) << "at the end of the range the timer runs on without effect";
    EXPECT_EQ(s.bar.RepeatInterval(), 180);
    s.Release(136, 2);
    // An interval of 0 means that no repeat is running.
    EXPECT_EQ(s.bar.RepeatInterval(), 0);
    EXPECT_EQ(s.mouseUps, 0) << "no mouse-up for a release on a button";
    s.Press(136, 12); // lower half: minus
    EXPECT_EQ(s.bar.Position(), 9);
    EXPECT_EQ(s.bar.RepeatInterval(), 200) << "a new press starts at 200 ms again";
    // Each effective step takes 20 ms off the interval. Seven steps bring 200 down to 60 and the
    // position from 9 to 2; the eighth reaches 1 without going below 60, and the last two find the
    // thumb at the minimum.
    for (int i = 0; i < 10; ++i)
        QMetaObject::invokeMethod(s.bar.findChild<QTimer *>(), "timeout");
    EXPECT_EQ(s.bar.RepeatInterval(), 60);
    s.Release(136, 12);
}

TEST(SlideBar, KeysStepUnlessAModifierIsHeld)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 6},      {Qt::Key_Up, Qt::NoModifier, 6},
        {Qt::Key_Plus, Qt::NoModifier, 6},       {Qt::Key_Left, Qt::NoModifier, 4},
        {Qt::Key_Down, Qt::NoModifier, 4},       {Qt::Key_Minus, Qt::NoModifier, 4},
        {Qt::Key_Right, Qt::ControlModifier, 5}, {Qt::Key_Left, Qt::ShiftModifier, 5},
        {Qt::Key_A, Qt::NoModifier, 5},          {Qt::Key_PageUp, Qt::NoModifier, 5},
    };
    for (const Case &c : cases) {
        // A new bar for each case, so that one key's step does not carry over into the next.
        Slider s;
        s.bar.SetPosition(5);
        s.Key(c.key, c.mods);
        EXPECT_EQ(s.bar.Position(), c.expected) << c.key;
    }
}

TEST(SlideBar, WheelStepsInTheMainBuildAndOnlyWhenEnabledInTheImporters)
{
    Slider main;
    main.bar.SetPosition(5);
    main.Wheel(120);
    EXPECT_EQ(main.bar.Position(), 6);
    main.Wheel(-120);
    EXPECT_EQ(main.bar.Position(), 5);

    Slider importer(true);
    // This bar starts with the range 0..0, so position 5 would be refused without a larger
    // maximum.
    importer.bar.SetMax(10);
    importer.bar.SetPosition(5);
    EXPECT_FALSE(importer.lastByUser);
    importer.Wheel(120);
    EXPECT_EQ(importer.bar.Position(), 5);
    importer.bar.SetEnabledMouseWheel(true);
    importer.Wheel(120);
    EXPECT_EQ(importer.bar.Position(), 6);
    EXPECT_TRUE(importer.lastByUser);
    // The flag was true after the wheel, so this shows that a change made by code reports false.
    importer.bar.SetPosition(2);
    EXPECT_FALSE(importer.lastByUser);
}

TEST(SlideBar, ImporterBuildStartsEmpty)
{
    Slider s(true);
    EXPECT_EQ(s.bar.Min(), 0);
    EXPECT_EQ(s.bar.Max(), 0);
    EXPECT_EQ(s.bar.Position(), 0);
    EXPECT_FALSE(s.bar.Ticks());
    EXPECT_FALSE(s.bar.DrawResetIcon());
}

TEST(SlideBar, CentreTiledBackgroundLayout)
{
    Slider s;
    std::vector<std::pair<TSlideBar::TBgndPiece::TKind, std::pair<int, int>>> got;
    for (const auto &piece : s.bar.BackgroundPieces())
        got.push_back({piece.Kind, {piece.Rect.left(), piece.Rect.right()}});
    using P = TSlideBar::TBgndPiece;
    // QRect's right edge is inclusive. Between the end pieces lie 100 pixels, 16 to 115: six tiles
    // of 16 take 96, and the partial piece fills the remaining 4. The list is in the order the bar
    // returns the pieces, with both ends first.
    const std::vector<std::pair<P::TKind, std::pair<int, int>>> expected = {
        {P::pkLeft, {0, 15}},    {P::pkRight, {116, 131}}, {P::pkMiddle, {16, 31}},
        {P::pkMiddle, {32, 47}}, {P::pkMiddle, {48, 63}},  {P::pkMiddle, {64, 79}},
        {P::pkMiddle, {80, 95}}, {P::pkMiddle, {96, 111}}, {P::pkPartial, {112, 115}},
    };
    EXPECT_EQ(got, expected);
}

TEST(SlideBar, OrientationFollowsTheShape)
{
    Slider s;
    // Taller than wide makes the bar vertical; no separate setting is involved.
    s.bar.resize(16, 150);
    EXPECT_EQ(s.bar.Orientation(), TSlideBar::orVertical);
    s.bar.SetPosition(10);
    EXPECT_EQ(s.bar.ThumbRect().top(), 0) << "the top end is the maximum";
    s.bar.resize(150, 16);
    EXPECT_EQ(s.bar.Orientation(), TSlideBar::orHorizontal);
}
