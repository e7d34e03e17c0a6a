/*
 * Feeds mouse and key events straight to a shown thumbnail list and checks what it selects,
 * checks, folds, scrolls and signals. The tests fill the list, render it once so that the layout
 * is up to date, and only then ask for item rectangles to click on. Events are sent synchronously,
 * so selection and counters can be read right after a click or key. Items are looked up by the id
 * they were given, and expected positions follow from the three columns of the shown view.
 */
#include "shared/widgets/PicaView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace korvane;

namespace {

// The path is folder and name joined as they are, so the folder must end in a slash: "/a/" and
// "1.jpg" give "/a/1.jpg".
TItemStruct Item(int id, const QString &folder, const QString &name, int folderId, TDateTime date = 40000,
                 int rating = 0)
{
    TItemStruct item;
    item.Id = id;
    item.FolderId = folderId;
    item.FolderName = folder;
    item.FileName = name;
    item.FullPath = folder + name;
    item.DateTime = date;
    item.Rating = static_cast<int16_t>(rating);
    return item;
}

// Press and release fall on the same point, so this is a click and not a drag. Both go to the
// viewport, where a scroll area receives its mouse events.
void Click(TThumbGrid &grid, const QPoint &pos, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF global = grid.viewport()->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, button, button, mods);
    QApplication::sendEvent(grid.viewport(), &press);
    // The last button argument lists what is still held, which is nothing after a release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, button, Qt::NoButton, mods);
    QApplication::sendEvent(grid.viewport(), &release);
}

// Keys go to the grid itself and not to its viewport. Sending them directly means the window
// needn't be active.
void Key(TThumbGrid &grid, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&grid, &event);
}

// Counts how often a signal fires.
struct Counter
{
    // The connection hangs on the context object, so it ends with the Counter and a sender that
    // lives longer can't touch a dead count. The lambda takes no arguments and therefore fits
    // signals of differing signatures.
    template <typename Sender, typename Signal> Counter(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

// Paints at once into an image that is thrown away, without waiting for a paint event.
void Render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    widget.render(&image);
}

struct ShownView
{
    // The arrow key and drag tests depend on the three columns; another width would change which
    // items they reach.
    ShownView()
    {
        view.resize(400, 600); // 3 columns of 120 pixels
        view.show();
    }
    TPicaView view;
};

} // namespace

TEST(PicaView, ItemGeometryMatchesHitTestingAfterScrolling)
{
    ShownView s;
    // The items go round four folders, 50 in each: i = 5 becomes id 6, "/f1/0005.jpg", in folder
    // 2. The zeros in front make name order equal number order.
    for (int i = 0; i < 200; ++i)
        s.view.AddItem(
            Item(i + 1, QString("/f%1/").arg(i % 4), QString("%1.jpg").arg(i, 4, 10, QChar('0')), i % 4 + 1));
    Render(s.view);
    // Halfway down, view and content coordinates differ, so a mix-up of the two would show.
    s.view.verticalScrollBar()->setValue(s.view.verticalScrollBar()->maximum() / 2);
    int hits = 0;
    s.view.ForEachItem([&](TGridItem *item) {
        const QRect rect = s.view.ItemRect(item);
        // Only items wholly in view count, as the centre of another could lie outside the
        // viewport.
        if (rect.top() >= 0 && rect.bottom() < s.view.viewport()->height()) {
            EXPECT_EQ(s.view.ItemAt(rect.center()), item);
            ++hits;
        }
    });
    // Guards against a loop that passes because it compared nothing.
    EXPECT_GT(hits, 6);
    EXPECT_EQ(s.view.ContentHeight() - s.view.viewport()->height(), s.view.verticalScrollBar()->maximum());
}

TEST(PicaView, MouseAndKeySelection)
{
    ShownView s;
    for (int i = 0; i < 8; ++i) // two groups: 5 items (two rows) and 3 items
        s.view.AddItem(Item(i + 1, i < 5 ? "/a/" : "/b/", QString("%1.jpg").arg(i), i < 5 ? 1 : 2));
    Render(s.view);
    auto item = [&](int id) { return s.view.FindItemById(id); };
    // The rectangle is asked for anew at each click, so it follows scrolling and layout changes.
    auto at = [&](int id) { return s.view.ItemRect(item(id)).center(); };
    Counter changed(&s.view, &TThumbGrid::SelectionChanged);

    Click(s.view, at(2));
    EXPECT_EQ(s.view.SelectedItems(), QList<TGridItem *>{item(2)});
    // The range starts at item 2, clicked before, and runs through 3, 4, 5 and 6 to 7: six items.
    Click(s.view, at(7), Qt::ShiftModifier); // a range over the group boundary
    EXPECT_EQ(s.view.SelectedCount(), 6);
    EXPECT_FALSE(item(1)->Selected());
    EXPECT_TRUE(item(6)->Selected());
    Click(s.view, at(4), Qt::ControlModifier);
    EXPECT_FALSE(item(4)->Selected());
    EXPECT_EQ(s.view.SelectedCount(), 5);
    EXPECT_GE(changed.count, 3);

    // A plain click drops the rest of the selection and gives the arrow keys a known start. The
    // first group's rows are 1 2 3 and 4 5, the second group's row is 6 7 8.
    Click(s.view, at(1));
    Key(s.view, Qt::Key_Down); // row 2, column 1 of the first group
    EXPECT_EQ(s.view.FocusedItem(), item(4));
    Key(s.view, Qt::Key_Down); // no row below: into the next group
    EXPECT_EQ(s.view.FocusedItem(), item(6));
    // From 6 back up to 4 in the same column, and the range takes in 5, which lies between them in
    // list order.
    Key(s.view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(s.view.SelectedCount(), 3) << "4, 5 and 6";
    Key(s.view, Qt::Key_End);
    EXPECT_EQ(s.view.SelectedItems(), QList<TGridItem *>{item(8)});
    Key(s.view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s.view.SelectedCount(), 8);

    // Live changes keep the selection count honest.
    s.view.AddItem(Item(9, "/a/", "00.jpg", 1));
    // Item 9 came after Ctrl+A and isn't selected, so 8 of 9 are.
    EXPECT_EQ(s.view.SelectedCount(), 8);
    s.view.DeleteItemById(3);
    EXPECT_EQ(s.view.SelectedCount(), 7);
    // Hiding a selected item deselects it, just as deleting one does, so the count drops from 7 to
    // 6.
    s.view.SetItemVisible(item(5), false);
    EXPECT_EQ(s.view.SelectedCount(), 6);
    Render(s.view);
    EXPECT_EQ(s.view.ItemAt(s.view.ItemRect(item(6)).center()), item(6));
}

// Emptying a long list, by Clear or by deleting its groups, leaves nothing to scroll.
TEST(PicaView, EmptiedListHasNothingToScroll)
{
    for (const bool byClear : {true, false}) {
        SCOPED_TRACE(byClear ? "Clear" : "DeleteGroup");
        ShownView s;
        for (int i = 0; i < 200; ++i)
            s.view.AddItem(Item(i + 1, QString("/f%1/").arg(i % 2), QString("%1.jpg").arg(i), i % 2 + 1));
        Render(s.view);
        // Without something to scroll beforehand, a maximum of 0 at the end would prove nothing.
        ASSERT_GT(s.view.verticalScrollBar()->maximum(), 0);
        if (byClear) {
            s.view.Clear();
        } else {
            // The groups are named by folder id, 1 and 2 from i % 2 + 1. Both must go before the
            // list is empty.
            s.view.DeleteGroup(QString(), 1);
            s.view.DeleteGroup(QString(), 2);
        }
        Render(s.view);
        EXPECT_EQ(s.view.ContentHeight(), 0);
        EXPECT_EQ(s.view.verticalScrollBar()->maximum(), 0);
    }
}

// An item the filter hides cannot be acted on: the keys leave it unselected
// and unchecked even while it holds the focus.
TEST(PicaView, SpaceLeavesAHiddenFocusedItemAlone)
{
    ShownView s;
    s.view.SetCheckBoxes(true);
    s.view.AddItem(Item(1, "/a/", "1.jpg", 1));
    s.view.AddItem(Item(2, "/a/", "2.jpg", 1));
    Render(s.view);
    TGridItem *item = s.view.FindItemById(2);
    // Gives item 2 both selection and focus; hiding it next takes only the selection away.
    Click(s.view, s.view.ItemRect(item).center());
    s.view.SetItemVisible(item, false);
    EXPECT_EQ(s.view.SelectedCount(), 0);
    // Space is tried with and without Ctrl, since the selection and the check mark must both stay
    // off.
    Key(s.view, Qt::Key_Space, Qt::ControlModifier);
    Key(s.view, Qt::Key_Space);
    EXPECT_EQ(s.view.SelectedCount(), 0);
    EXPECT_TRUE(s.view.SelectedItems().isEmpty());
    EXPECT_FALSE(item->Checked());
}

TEST(PicaView, DragSelectsTheItemsUnderTheBand)
{
    // Nine items fill three rows: 1 to 3, 4 to 6 and 7 to 9.
    ShownView s;
    for (int i = 0; i < 9; ++i)
        s.view.AddItem(Item(i + 1, "/a/", QString("%1.jpg").arg(i), 1));
    Render(s.view);
    const QRect first = s.view.ItemRect(s.view.FindItemById(1));
    // From the empty margin right of the last column to the middle of item 5.
    const QPoint from(s.view.viewport()->width() - 3, first.top() + 2);
    // The band ends in the middle of item 5, so items that it covers only partly have to count as
    // well.
    const QPoint to = s.view.ItemRect(s.view.FindItemById(5)).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(s.view.viewport(), &press);
    // A move has no button of its own, but the left one must be listed as held. Without it this
    // would be plain hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s.view.viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), QPointF(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(s.view.viewport(), &release);
    // Columns 2 and 3 of rows 1 and 2: items 2, 3, 5 and 6.
    std::set<int> ids;
    for (TGridItem *item : s.view.SelectedItems())
        ids.insert(TCustomPicaView::ItemData(item)->Id);
    // Compared as a set, so the order in which the selection is listed doesn't matter.
    EXPECT_EQ(ids, (std::set<int>{2, 3, 5, 6}));
}

TEST(PicaView, CheckBoxesToggleOnClickAndSpace)
{
    ShownView s;
    s.view.SetCheckBoxes(true);
    s.view.AddItem(Item(1, "/a/", "1.jpg", 1));
    s.view.AddItem(Item(2, "/a/", "2.jpg", 1));
    Render(s.view);
    TGridItem *item = s.view.FindItemById(2);
    Counter checked(&s.view, &TThumbGrid::ItemChecked);
    Click(s.view, s.view.CheckBoxRect(s.view.ItemRect(item)).center());
    EXPECT_TRUE(item->Checked());
    EXPECT_EQ(s.view.SelectedCount(), 0) << "a check is not a selection";
    // A click beside the box selects and focuses the item but leaves its check alone. The two
    // signals counted below are the click on the box and the Space key.
    Click(s.view, s.view.ItemRect(item).center());
    Key(s.view, Qt::Key_Space);
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(checked.count, 2);
    EXPECT_EQ(s.view.CheckedCount(), 0);
}

TEST(PicaView, HoverMarksTheItemHot)
{
    ShownView s;
    s.view.AddItem(Item(1, "/a/", "1.jpg", 1));
    s.view.AddItem(Item(2, "/a/", "2.jpg", 1));
    Render(s.view);
    // No button is held, which makes this hovering and not a drag.
    auto move = [&](const QPoint &p) {
        QMouseEvent event(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s.view.viewport(), &event);
    };
    move(s.view.ItemRect(s.view.FindItemById(1)).center());
    EXPECT_TRUE(TCustomPicaView::ItemData(s.view.FindItemById(1))->Hot);
    move(s.view.ItemRect(s.view.FindItemById(2)).center());
    // Only one item is hot at a time: the move to item 2 must also cool item 1.
    EXPECT_FALSE(TCustomPicaView::ItemData(s.view.FindItemById(1))->Hot);
    EXPECT_TRUE(TCustomPicaView::ItemData(s.view.FindItemById(2))->Hot);
}

TEST(PicaView, TheHeadersMarkFoldsAndUnfoldsItsGroupAndTheRestOfTheHeaderDoesNot)
{
    ShownView s;
    for (int i = 0; i < 200; ++i)
        s.view.AddItem(
            Item(i + 1, i < 100 ? "/a/" : "/b/", QString("%1.jpg").arg(i, 3, 10, QChar('0')), i < 100 ? 1 : 2));
    Render(s.view);
    TGridGroup *a = s.view.Group(0);
    // GroupTop can serve as a viewport position here because nothing has been scrolled yet.
    const int headerTop = s.view.Model().GroupTop(a);
    const QRect header(0, headerTop, s.view.viewport()->width(), s.view.Model().HeaderHeight());
    const QPoint mark = s.view.FoldMarkRect(header).center();
    // Kept to show that folding and unfolding bring back exactly the same height.
    const int height = s.view.ContentHeight();
    Counter clicked(&s.view, &TThumbGrid::GroupClicked);
    Counter expanded(&s.view, &TThumbGrid::GroupExpanded);

    // At the same height as the mark, so only the horizontal position tells the two clicks apart.
    Click(s.view, QPoint(20, mark.y()));
    EXPECT_FALSE(a->Collapsed());
    EXPECT_EQ(clicked.count, 1);

    Click(s.view, mark);
    EXPECT_TRUE(a->Collapsed());
    EXPECT_EQ(clicked.count, 1) << "the mark is no click on the caption";
    // GroupExpanded reports unfolding only, so it stays silent here and fires once after the
    // second click on the mark.
    EXPECT_EQ(expanded.count, 0);
    Render(s.view);
    EXPECT_LT(s.view.ContentHeight(), height);
    // The 100 items of the other group take 34 rows, so there is still plenty to scroll.
    EXPECT_EQ(s.view.verticalScrollBar()->maximum(), s.view.ContentHeight() - s.view.viewport()->height());
    // The other group's first item now sits right below the folded header.
    TGridItem *first = s.view.GroupItem(s.view.Group(1), 0);
    EXPECT_EQ(s.view.ItemAt(s.view.ItemRect(first).center()), first);
    s.view.ScrollToItem(s.view.GroupItem(a, 50), true);
    EXPECT_EQ(s.view.verticalScrollBar()->value(), 0) << "a folded item is not scrolled to";

    // The same point still hits the mark, since the first header doesn't move when its own group
    // folds.
    Click(s.view, mark);
    EXPECT_FALSE(a->Collapsed());
    EXPECT_EQ(expanded.count, 1);
    Render(s.view);
    EXPECT_EQ(s.view.ContentHeight(), height);
}

TEST(PicaView, ReportsAddedItemsAndScrolling)
{
    ShownView s;
    // Connected before the items are added, otherwise the count would miss them.
    Counter added(&s.view, &TCustomPicaView::ItemAdded);
    Counter started(&s.view, &TThumbGrid::ScrollStarted);
    Counter ended(&s.view, &TThumbGrid::ScrollEnded);
    for (int i = 0; i < 60; ++i)
        s.view.AddItem(Item(i + 1, "/a/", QString("%1.jpg").arg(i, 3, 10, QChar('0')), 1));
    EXPECT_EQ(added.count, 60);
    Render(s.view);
    s.view.verticalScrollBar()->setValue(100);
    // No events are processed between the two steps, so the scroll can't be reported as ended in
    // between.
    s.view.verticalScrollBar()->setValue(200);
    EXPECT_EQ(started.count, 1) << "one scroll, however many steps";
    EXPECT_EQ(ended.count, 0);
    QElapsedTimer clock;
    clock.start();
    // The end of a scroll is reported later, from the event loop. The wait stops as soon as the
    // signal comes and gives up after five seconds.
    while (ended.count == 0 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ended.count, 1);
    s.view.ScrollToItem(s.view.FindItemById(1));
    EXPECT_GE(s.view.ItemRect(s.view.FindItemById(1)).top(), 0) << "scrolled into view";
}

// Captions keep their shortened text between paints; a renamed item and a
// new font must still be drawn as a fresh list draws them.
TEST(PicaView, ARenamedCaptionAndANewFontAreDrawnAfresh)
{
    const auto picture = [](TThumbGrid &grid) {
        QImage image(grid.size(), QImage::Format_ARGB32);
        grid.render(&image);
        return image;
    };
    // Grids of the same size and content, so two of them in the same state must paint the same
    // pixels.
    const auto makeGrid = [](const QString &caption) {
        auto grid = std::make_unique<TThumbGrid>();
        grid->resize(300, 200);
        grid->show();
        grid->AddItem(grid->AddGroup(QStringLiteral("folder")), caption);
        return grid;
    };
    const QString longName = QStringLiteral("a-rather-long-file-name-of-a-holiday-picture.jpg");
    auto grid = makeGrid(longName);
    const QImage before = picture(*grid);
    grid->SetItemCaption(grid->GroupItem(grid->Group(0), 0), QStringLiteral("b.jpg"));
    auto fresh = makeGrid(QStringLiteral("b.jpg"));
    // Shows that the old caption is gone; the comparison with the fresh grid then shows that the
    // new one is right.
    EXPECT_NE(picture(*grid), before);
    EXPECT_EQ(picture(*grid), picture(*fresh));

    grid->SetItemCaption(grid->GroupItem(grid->Group(0), 0), longName);
    // This paint makes the grid shorten the long name for the old font. Without it the larger font
    // would meet no kept text that could be stale.
    picture(*grid);
    QFont large = grid->font();
    // pixelSize() is -1 for a font set in points, and then 24 is used. A font of 13 pixels becomes
    // 26.
    large.setPixelSize(large.pixelSize() > 0 ? large.pixelSize() * 2 : 24);
    grid->setFont(large);
    auto freshLarge = makeGrid(longName);
    freshLarge->setFont(large);
    EXPECT_EQ(picture(*grid), picture(*freshLarge));
}
