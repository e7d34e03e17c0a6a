/*
 * Drives the thumbnail grid's model without a view: tests set a viewport size, add groups and
 * items, and then send the presses, keys and band moves a view would pass on. Points are taken
 * from the model's own item rectangles, so the checks do not depend on exact cell sizes. Results
 * are read back as selection, focus, layout heights and signal counts. The recurring theme is that
 * hidden items and folded groups drop out of layout, navigation and selection together.
 */
#include "shared/ThumbGridModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace korvane;

namespace {

// Counts how often a signal fires.
struct Counter
{
    template <typename Sender, typename Signal> Counter(Sender *sender, Signal signal)
    {
        // The context object ties the connection to this counter's lifetime. The lambda holds a
        // pointer to the counter, so without it a signal sent after the counter is gone would
        // write to dead memory.
        QObject::connect(sender, signal, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

// Two groups in owner order, laid out 3 columns wide: "a" with items a0..a4
// (two rows), "b" with b0..b2.
struct TwoGroups
{
    TwoGroups()
    {
        // The width decides the number of columns, and the expected rows in the tests rest on
        // there being three.
        model.SetViewportSize(QSize(400, 600));
        TGridGroup *a = model.AddGroup("a");
        TGridGroup *b = model.AddGroup("b");
        for (int i = 0; i < 5; ++i)
            model.AddItem(a, QString("a%1").arg(i));
        for (int i = 0; i < 3; ++i)
            model.AddItem(b, QString("b%1").arg(i));
    }
    // Gives null when no item has the caption, so a misspelt name shows up as a null item.
    TGridItem *Find(const QString &caption)
    {
        TGridItem *found = nullptr;
        model.ForEachItem([&](TGridItem *item) {
            if (item->Caption() == caption)
                found = item;
        });
        return found;
    }
    // The point comes from the layout as it is now; take it before hiding or folding if the old
    // place is what matters.
    QPoint At(const QString &caption) { return model.ItemRect(Find(caption)).center(); }
    // Captions in a set make the comparison independent of the order in which the model lists its
    // selection.
    std::set<QString> Selected()
    {
        std::set<QString> out;
        for (TGridItem *item : model.SelectedItems())
            out.insert(item->Caption());
        return out;
    }
    TThumbGridModel model;
};

} // namespace

TEST(ThumbGridModel, KeepsOwnerOrderWithoutComparers)
{
    TThumbGridModel model;
    TGridGroup *late = model.AddGroup("late");
    // The last argument is the position to insert at: 0 puts this group before the one added
    // earlier, and items work the same way.
    TGridGroup *early = model.AddGroup("early", {}, 0);
    model.AddItem(late, "b");
    model.AddItem(late, "a", {}, 0);
    model.AddItem(early, "x");
    EXPECT_EQ(model.Group(0), early);
    EXPECT_EQ(model.GroupItem(late, 0)->Caption(), "a");
    EXPECT_EQ(model.GroupItem(late, 1)->Caption(), "b");
    Counter freed(&model, &TThumbGridModel::ItemFreeing);
    model.Clear();
    // Clearing announces each item separately, two from one group and one from the other.
    EXPECT_EQ(freed.count, 3);
    EXPECT_EQ(model.GroupCount(), 0);
}

TEST(ThumbGridModel, EmptiedModelHasNothingToScroll)
{
    for (const bool byClear : {true, false}) {
        SCOPED_TRACE(byClear ? "Clear" : "DeleteGroup");
        TThumbGridModel model;
        model.SetViewportSize(QSize(400, 600));
        TGridGroup *groups[] = {model.AddGroup("a"), model.AddGroup("b")};
        for (int i = 0; i < 200; ++i)
            model.AddItem(groups[i % 2], QString::number(i));
        // The content must be taller than the viewport first, or the zero range below would prove
        // nothing.
        ASSERT_GT(model.ScrollRange(), 0);
        // Connected after the filling, so only layouts caused by the emptying are counted.
        Counter laid(&model, &TThumbGridModel::LayoutChanged);
        if (byClear) {
            model.Clear();
        } else {
            model.DeleteGroup(groups[0]);
            model.DeleteGroup(groups[1]);
        }
        EXPECT_EQ(model.ContentHeight(), 0);
        EXPECT_EQ(model.ScrollRange(), 0);
        EXPECT_GE(laid.count, 1) << "a view learns that its scroll range changed";
    }
}

// Navigation keys across rows and group boundaries, 3 columns:
//   a0 a1 a2
//   a3 a4
//   b0 b1 b2
TEST(ThumbGridModel, NavigationKeysFollowTheRowsAcrossGroups)
{
    struct Case
    {
        const char *from;
        int key;
        const char *to;
    };
    // Left and Right run through the items in order and stay put at either end. Up and Down keep
    // the column where the next row has it, even across a group boundary. Two rows are a page at
    // most here: Page Up from b2 ends on a1, which is where going up by way of a4 leads, since
    // that short row has no third cell.
    const Case cases[] = {
        {"a1", Qt::Key_Down, "a4"},   {"a2", Qt::Key_Down, "a4"}, // no cell below: the last of the group
        {"a4", Qt::Key_Down, "b1"},   {"a3", Qt::Key_Down, "b0"},  {"b1", Qt::Key_Up, "a4"},
        {"b2", Qt::Key_Up, "a4"},     {"a2", Qt::Key_Right, "a3"}, {"a4", Qt::Key_Right, "b0"},
        {"b0", Qt::Key_Left, "a4"},   {"a0", Qt::Key_Left, "a0"},  {"b2", Qt::Key_Right, "b2"},
        {"b1", Qt::Key_Home, "a0"},   {"a1", Qt::Key_End, "b2"},   {"a0", Qt::Key_PageDown, "b0"},
        {"b2", Qt::Key_PageUp, "a1"}, {"a0", Qt::Key_Up, "a0"},
    };
    TwoGroups s;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 key %2").arg(c.from).arg(c.key).toStdString());
        EXPECT_EQ(s.model.Step(s.Find(c.from), c.key), s.Find(c.to));
    }
    EXPECT_EQ(s.model.Step(nullptr, Qt::Key_Down), s.Find("a0")) << "from nothing: the first item";
    // Hidden only after the table, whose cases need a4. The second row is now a3 alone, so going
    // up from b1 lands there although the column differs.
    s.model.SetItemVisible(s.Find("a4"), false);
    EXPECT_EQ(s.model.Step(s.Find("a3"), Qt::Key_Right), s.Find("b0")) << "a hidden item is passed over";
    EXPECT_EQ(s.model.Step(s.Find("b1"), Qt::Key_Up), s.Find("a3"));
}

TEST(ThumbGridModel, PressesSelectAloneToggleWithCtrlAndRangeWithShift)
{
    TwoGroups s;
    Counter changed(&s.model, &TThumbGridModel::SelectionChanged);
    EXPECT_EQ(s.model.PressAt(s.At("a1"), Qt::LeftButton, Qt::NoModifier), s.Find("a1"));
    EXPECT_EQ(s.model.ReleaseAt(s.At("a1")), s.Find("a1")) << "a click";
    EXPECT_EQ(s.Selected(), (std::set<QString>{"a1"}));
    // The range starts at a1, the item pressed before, and follows the owner order over the group
    // boundary.
    s.model.PressAt(s.At("b1"), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(s.Selected(), (std::set<QString>{"a1", "a2", "a3", "a4", "b0", "b1"}));
    s.model.PressAt(s.At("a3"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(s.model.SelectedCount(), 5);
    EXPECT_FALSE(s.Find("a3")->Selected());
    // Ctrl takes a3 out of the selection but still gives it the focus.
    EXPECT_EQ(s.model.FocusedItem(), s.Find("a3"));
    // One signal for each of the three presses; the release on a1 changed nothing and sent none.
    EXPECT_EQ(changed.count, 3);

    // A press on a selected item keeps the selection for a drag; the release
    // on the same item selects it alone, a release elsewhere does not.
    s.model.PressAt(s.At("a2"), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(s.model.SelectedCount(), 5);
    EXPECT_EQ(s.model.ReleaseAt(s.At("b2")), nullptr);
    EXPECT_EQ(s.model.SelectedCount(), 5);
    s.model.PressAt(s.At("a2"), Qt::LeftButton, Qt::NoModifier);
    s.model.ReleaseAt(s.At("a2"));
    EXPECT_EQ(s.Selected(), (std::set<QString>{"a2"}));

    EXPECT_EQ(s.model.PressAt(QPoint(2, 2), Qt::LeftButton, Qt::NoModifier), nullptr) << "the margin";
}

TEST(ThumbGridModel, KeysMoveTheFocusAndSelectLikeThePointer)
{
    TwoGroups s;
    // Setting the focus gives the keys a place to start from.
    s.model.SetFocusedItem(s.Find("a1"));
    EXPECT_EQ(s.model.MoveFocus(Qt::Key_Down, Qt::NoModifier), s.Find("a4"));
    EXPECT_EQ(s.Selected(), (std::set<QString>{"a4"}));
    s.model.MoveFocus(Qt::Key_Down, Qt::ShiftModifier);
    // Down from a4 reaches b1, and the range runs from a4, the item selected by the plain key, so
    // b0 is included.
    EXPECT_EQ(s.Selected(), (std::set<QString>{"a4", "b0", "b1"}));
    s.model.MoveFocus(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(s.model.FocusedItem(), s.Find("b2"));
    EXPECT_EQ(s.model.SelectedCount(), 3) << "Ctrl moves the focus only";
    // Toggling without a modifier adds b2 to the three selected items instead of replacing them.
    s.model.ToggleFocused(Qt::NoModifier);
    EXPECT_EQ(s.model.SelectedCount(), 4);
    EXPECT_EQ(s.model.MoveFocus(Qt::Key_A, Qt::NoModifier), nullptr) << "not a navigation key";
}

// A hidden item cannot be acted on: it leaves the selection, and Space leaves
// it unselected and unchecked even while it holds the focus.
TEST(ThumbGridModel, AHiddenItemIsNeitherSelectedNorChecked)
{
    TwoGroups s;
    s.model.SetCheckBoxes(true);
    TGridItem *item = s.Find("a1");
    s.model.SetFocusedItem(item);
    s.model.SetSelected(item, true);
    s.model.SetItemVisible(item, false);
    EXPECT_EQ(s.model.SelectedCount(), 0);
    // Both forms are tried because the modifier may decide whether the selection or the check box
    // is toggled; neither may touch the hidden item.
    s.model.ToggleFocused(Qt::ControlModifier);
    s.model.ToggleFocused(Qt::NoModifier);
    s.model.SelectAll();
    EXPECT_FALSE(item->Selected());
    EXPECT_FALSE(item->Checked());
    // Seven of the eight items, all but a1.
    EXPECT_EQ(s.model.SelectedCount(), 7);
    EXPECT_TRUE(s.model.ItemRect(item).isNull());
    EXPECT_EQ(s.model.ItemAt(s.At("a2")), s.Find("a2"));
    // With a1 hidden the first row reads a0, a2, a3, so one cell to the left of a3 is a2.
    EXPECT_EQ(s.model.ItemAt(s.At("a3") - QPoint(s.model.CellSize().width(), 0)), s.Find("a2"))
        << "the items after a hidden one close up";
}

TEST(ThumbGridModel, CheckBoxesToggleOnTheirSpotAndOnDoubleClick)
{
    TwoGroups s;
    s.model.SetCheckBoxes(true);
    TGridItem *item = s.Find("b0");
    Counter checked(&s.model, &TThumbGridModel::ItemChecked);
    const QPoint box = s.model.CheckBoxRect(s.model.ItemRect(item)).center();
    EXPECT_EQ(s.model.PressAt(box, Qt::LeftButton, Qt::NoModifier), item);
    EXPECT_EQ(s.model.ReleaseAt(box), nullptr) << "a check is not a click";
    EXPECT_TRUE(item->Checked());
    EXPECT_EQ(s.model.SelectedCount(), 0) << "a check is not a selection";
    // Qt delivers the second press of a quick pair as a double click, so the box must toggle here
    // too or that press would be lost.
    EXPECT_EQ(s.model.DoubleClickAt(box), nullptr);
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(s.model.DoubleClickAt(s.At("b0")), item);
    // One for the press and one for the double click on the box; the double click on the middle of
    // the cell reports the item and leaves the check alone.
    EXPECT_EQ(checked.count, 2);
    EXPECT_EQ(s.model.CheckedCount(), 0);
}

TEST(ThumbGridModel, BandSelectsTheCellsItMeets)
{
    TwoGroups s;
    // Selected beforehand to show that a band without Ctrl starts from an empty selection: b2 is
    // missing from the first result.
    s.model.SetSelected(s.Find("b2"), true);
    const QRect a0 = s.model.ItemRect(s.Find("a0"));
    // From the margin right of the last column to the middle of a4.
    s.model.StartBand(QPoint(398, a0.top() + 2), Qt::NoModifier);
    s.model.MoveBand(s.At("a4"));
    // Touching a cell is enough. The band stops in the middle of the second column, so it takes a1
    // and a4 but not a0 and a3.
    EXPECT_EQ(s.Selected(), (std::set<QString>{"a1", "a2", "a4"}));
    s.model.MoveBand(s.At("a2"));
    EXPECT_EQ(s.Selected(), (std::set<QString>{"a2"})) << "a band that shrinks lets go";
    s.model.EndBand();
    s.model.StartBand(QPoint(398, a0.top() + 2), Qt::ControlModifier);
    s.model.MoveBand(s.At("b1"));
    // a2 was selected before and also lies under the band, yet it stays selected, so Ctrl adds and
    // does not toggle.
    EXPECT_EQ(s.Selected(), (std::set<QString>{"a1", "a2", "a4", "b1", "b2"})) << "Ctrl adds to the selection";
}

TEST(ThumbGridModel, ScrollOffsetBringsAnItemIntoView)
{
    TThumbGridModel model;
    model.SetViewportSize(QSize(400, 300));
    TGridGroup *group = model.AddGroup("a");
    for (int i = 0; i < 60; ++i)
        model.AddItem(group, QString::number(i));
    TGridItem *last = model.GroupItem(group, 59);
    TGridItem *first = model.GroupItem(group, 0);
    const QRect rect = model.ItemRect(last);
    // QRect's bottom is the last row of pixels inside it, hence the 1: a bottom of 999 in a view
    // 300 high gives 700, which shows rows 700 to 999.
    EXPECT_EQ(model.ScrollOffsetFor(last, 0, false), rect.bottom() - 300 + 1) << "the least move down";
    EXPECT_EQ(model.ScrollOffsetFor(last, 0, true), rect.top());
    EXPECT_EQ(model.ScrollOffsetFor(first, 500, false), model.ItemRect(first).top());
    EXPECT_EQ(model.ScrollOffsetFor(first, 0, false), 0) << "already in view";
    EXPECT_LE(model.ScrollOffsetFor(last, 0, false), model.ScrollRange());
}

// A folded group keeps its header and gives up its rows; a hidden one gives
// up everything. Either way its items cannot be reached.
TEST(ThumbGridModel, FoldedAndHiddenGroupsLeaveTheLayoutAndTheReachOfKeysAndSelection)
{
    const struct
    {
        // Passing true to Set takes the group out of reach in both cases, which is why the hidden
        // case turns the flag round.
        const char *Name;
        std::function<void(TThumbGridModel &, TGridGroup *, bool)> Set;
        bool KeepsHeader;
    } cases[] = {
        {"folded", [](TThumbGridModel &m, TGridGroup *g, bool on) { m.SetGroupCollapsed(g, on); }, true},
        {"hidden", [](TThumbGridModel &m, TGridGroup *g, bool on) { m.SetGroupVisible(g, !on); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TwoGroups s;
        TGridGroup *a = s.model.Group(0);
        TGridGroup *b = s.model.Group(1);
        const int height = s.model.ContentHeight();
        // Five items in three columns fill two rows.
        const int rowsOfA = 2 * s.model.RowHeight();
        // Taken while the group is still shown, because a folded or hidden item has an empty
        // rectangle.
        const QPoint a4 = s.At("a4");
        s.model.SetSelected(s.Find("a1"), true);
        s.model.SetSelected(s.Find("b1"), true);
        Counter selection(&s.model, &TThumbGridModel::SelectionChanged);

        c.Set(s.model, a, true);
        // Folding saves only the rows. Hiding also saves the header and the one margin that
        // follows the group.
        EXPECT_EQ(s.model.ContentHeight(),
                  height - (c.KeepsHeader ? rowsOfA : s.model.HeaderHeight() + rowsOfA + s.model.Margin()));
        EXPECT_EQ(s.model.GroupTop(b),
                  c.KeepsHeader ? s.model.HeaderHeight() + 2 * s.model.Margin() : s.model.Margin());
        // Just below the top margin lies the first header shown: that of the folded group, or that
        // of b once it has moved up.
        EXPECT_EQ(s.model.GroupHeaderAt(QPoint(20, s.model.Margin() + 2)), c.KeepsHeader ? a : b);
        EXPECT_TRUE(s.model.ItemRect(s.Find("a0")).isNull());
        EXPECT_NE(s.model.ItemAt(a4), s.Find("a4"));
        EXPECT_EQ(s.Selected(), std::set<QString>({"b1"})) << "its items leave the selection";
        EXPECT_EQ(selection.count, 1);
        EXPECT_EQ(s.model.Step(s.Find("b1"), Qt::Key_Up), s.Find("b1"));
        EXPECT_EQ(s.model.Step(s.Find("b2"), Qt::Key_Home), s.Find("b0"));
        EXPECT_EQ(s.model.Step(s.Find("a2"), Qt::Key_Down), s.Find("b0")) << "from a folded item: the first shown";
        s.model.SelectAll();
        EXPECT_EQ(s.Selected(), std::set<QString>({"b0", "b1", "b2"}));
        // All of b is selected, so inverting leaves nothing; any item of a that took part would
        // turn up as selected here.
        s.model.InvertSelection();
        EXPECT_TRUE(s.Selected().empty());
        s.model.SetSelected(s.Find("a0"), true);
        EXPECT_TRUE(s.Selected().empty());

        // Undoing it must restore the height, the places of the items and the way the keys go.
        c.Set(s.model, a, false);
        EXPECT_EQ(s.model.ContentHeight(), height);
        EXPECT_EQ(s.model.ItemAt(a4), s.Find("a4"));
        EXPECT_EQ(s.model.Step(s.Find("b1"), Qt::Key_Up), s.Find("a4"));
    }
}

TEST(ThumbGridModel, FoldingEveryGroupLeavesOnlyTheHeaders)
{
    TwoGroups s;
    s.model.SetAllGroupsCollapsed(true);
    EXPECT_TRUE(s.model.Group(0)->Collapsed());
    EXPECT_TRUE(s.model.Group(1)->Collapsed());
    // The margins are one above the first group, one after each header and one more at the bottom.
    EXPECT_EQ(s.model.ContentHeight(), 2 * (s.model.HeaderHeight() + s.model.Margin()) + 2 * s.model.Margin());
    // With no cell shown there is no first item to start from, so the answer is null.
    EXPECT_EQ(s.model.Step(nullptr, Qt::Key_Down), nullptr);
    int cells = 0;
    s.model.VisitRows(
        0, 10000, [](TGridGroup *, const QRect &) {}, [&](TGridItem *, const QRect &) { ++cells; });
    EXPECT_EQ(cells, 0);
    s.model.SetAllGroupsCollapsed(false);
    EXPECT_FALSE(s.model.Group(1)->Collapsed());
    EXPECT_EQ(s.model.Step(nullptr, Qt::Key_Down), s.Find("a0"));
}

TEST(ThumbGridModel, HidingSelectedItemsInABatchTellsTheSelectionOnceAtItsEnd)
{
    TwoGroups s;
    s.model.SelectAll();
    // Connected after SelectAll, so that its own signal is not counted.
    Counter selection(&s.model, &TThumbGridModel::SelectionChanged);
    s.model.BeginUpdate();
    for (const char *name : {"a0", "a1", "a2", "b0"})
        s.model.SetItemVisible(s.Find(name), false);
    // Takes b1 and b2 as well, so the batch deselects by hiding items and by folding a group, yet
    // still reports once.
    s.model.SetGroupCollapsed(s.model.Group(1), true);
    EXPECT_EQ(selection.count, 0);
    s.model.EndUpdate();
    EXPECT_EQ(selection.count, 1);
    EXPECT_EQ(s.Selected(), std::set<QString>({"a3", "a4"}));
    EXPECT_EQ(s.model.SelectedCount(), 2);
}
