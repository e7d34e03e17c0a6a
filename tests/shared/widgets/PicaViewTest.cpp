#include "shared/widgets/PicaView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <set>

using namespace korvane;

namespace {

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

// The captions of every group, in display order, each followed by its items.
QStringList Dump(TCustomPicaView &view)
{
    QStringList out;
    for (int g = 0; g < view.GroupCount(); ++g) {
        TGridGroup *group = view.Group(g);
        QStringList names;
        for (int i = 0; i < group->Count(); ++i)
            names << view.GroupItem(group, i)->Caption();
        out << TCustomPicaView::GroupData(group)->Key + ": " + names.join(',');
    }
    return out;
}

void Click(TThumbGrid &grid, const QPoint &pos, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF global = grid.viewport()->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, button, button, mods);
    QApplication::sendEvent(grid.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, button, Qt::NoButton, mods);
    QApplication::sendEvent(grid.viewport(), &release);
}

void Key(TThumbGrid &grid, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&grid, &event);
}

// Counts how often a signal fires.
struct Counter
{
    template <typename Sender, typename Signal> Counter(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

void Render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    widget.render(&image);
}

struct ShownView
{
    ShownView()
    {
        view.resize(400, 600); // 3 columns of 120 pixels
        view.show();
    }
    TPicaView view;
};

} // namespace

TEST(PicaView, GroupsByFolderInKeyOrderAndSortsByName)
{
    ShownView s;
    s.view.AddItem(Item(1, "/b/", "z.jpg", 2));
    s.view.AddItem(Item(2, "/a/", "Y.jpg", 1));
    s.view.AddItem(Item(3, "/b/", "c.jpg", 2));
    s.view.AddItem(Item(4, "/A/x/", "b.jpg", 3));
    s.view.AddItem(Item(5, "/a/", "a.jpg", 1));
    EXPECT_EQ(Dump(s.view), (QStringList{"/a/: a.jpg,Y.jpg", "/A/x/: b.jpg", "/b/: c.jpg,z.jpg"}));
    EXPECT_EQ(s.view.ItemCount(), 5);
}

TEST(PicaView, EqualPathsWithDifferentFolderIdsMakeTwoGroups)
{
    ShownView s;
    s.view.AddItem(Item(1, "/a/", "1.jpg", 1));
    s.view.AddItem(Item(2, "/a/", "2.jpg", 2));
    EXPECT_EQ(s.view.GroupCount(), 2);
    EXPECT_NE(s.view.FindGroupById(1), s.view.FindGroupById(2));
    EXPECT_EQ(TCustomPicaView::GroupData(s.view.FindGroupById(2))->Key, "/a/");
}

TEST(PicaView, ChangingModesRegroupsAndResortsAtOnce)
{
    ShownView s;
    s.view.AddItem(Item(1, "/a/", "a.jpg", 1, DateTime::Encode(2007, 7, 3), 3));
    s.view.AddItem(Item(2, "/a/", "b.jpg", 1, DateTime::Encode(2006, 7, 1), 0));
    s.view.AddItem(Item(3, "/b/", "c.jpg", 2, DateTime::Encode(2007, 7, 1), 3));
    Counter freed(&s.view, &TThumbGrid::GroupFreeing);
    s.view.SetGroupMode(gmByRating);
    EXPECT_EQ(Dump(s.view), (QStringList{"0: b.jpg", "3: a.jpg,c.jpg"}));
    EXPECT_EQ(freed.count, 2) << "the folder groups are freed";
    EXPECT_EQ(s.view.Group(0)->Caption(), "Not rated");
    s.view.SetSortMode(smByDate);
    EXPECT_EQ(Dump(s.view), (QStringList{"0: b.jpg", "3: c.jpg,a.jpg"}));
    s.view.SetGroupMode(gmByMonth);
    EXPECT_EQ(Dump(s.view), (QStringList{"200607: b.jpg", "200707: c.jpg,a.jpg"}));
    EXPECT_EQ(s.view.FindGroupByKey("200707"), s.view.Group(1));
    EXPECT_EQ(s.view.FindGroupById(200607), s.view.Group(0));
}

// Group ids of different modes overlap (folder 3, rating 3): a new mode makes
// its own groups and never takes over a group of the old one.
TEST(PicaView, ANewGroupModeNeverReusesAGroupOfTheOldMode)
{
    ShownView s;
    s.view.AddItem(Item(1, "/a/", "a.jpg", 3, DateTime::Encode(2007, 7, 3), 3));
    s.view.AddItem(Item(2, "/b/", "b.jpg", 0, DateTime::Encode(2007, 7, 1), 0));
    s.view.SetGroupMode(gmByRating);
    EXPECT_EQ(Dump(s.view), (QStringList{"0: b.jpg", "3: a.jpg"}));
    EXPECT_EQ(s.view.Group(1)->Caption(), "Rating : 3");
    s.view.SetGroupMode(gmByKeyField);
    EXPECT_EQ(Dump(s.view), (QStringList{"/a/: a.jpg", "/b/: b.jpg"}));
    EXPECT_EQ(s.view.Group(0)->Caption(), "/a/");
    EXPECT_EQ(s.view.FindGroupById(3), s.view.Group(0));
    EXPECT_EQ(s.view.FindGroupById(0), s.view.Group(1));
}

// Folder rows with equal paths but different ids make groups of one key; a
// look-up by key answers the first of them in display order.
TEST(PicaView, FindGroupByKeyAnswersTheFirstGroupInDisplayOrder)
{
    ShownView s;
    for (int id = 40; id >= 1; --id)
        s.view.AddItem(Item(id, "/same/", QString("%1.jpg").arg(id), id));
    s.view.AddItem(Item(100, "/other/", "x.jpg", 100));
    TGridGroup *first = nullptr;
    for (int g = 0; g < s.view.GroupCount() && !first; ++g)
        if (TCustomPicaView::GroupData(s.view.Group(g))->Key == "/same/")
            first = s.view.Group(g);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.view.FindGroupByKey("/SAME/"), first);
    const int firstId = TCustomPicaView::GroupData(first)->Id;
    s.view.DeleteGroup("/same/", -1);
    EXPECT_EQ(s.view.FindGroupById(firstId), nullptr) << "the first of the equal keys went";
    EXPECT_EQ(s.view.ItemCount(), 40);
}

TEST(PicaView, DeletingTheLastItemOfAGroupRemovesTheGroup)
{
    ShownView s;
    s.view.AddItem(Item(1, "/a/", "1.jpg", 1));
    s.view.AddItem(Item(2, "/b/", "2.jpg", 2));
    s.view.AddItem(Item(3, "/b/", "3.jpg", 2));
    EXPECT_FALSE(s.view.DeleteItemById(99));
    EXPECT_EQ(s.view.ItemCount(), 3);
    EXPECT_TRUE(s.view.DeleteItemById(1));
    EXPECT_EQ(Dump(s.view), (QStringList{"/b/: 2.jpg,3.jpg"}));
    EXPECT_EQ(s.view.FindGroupById(1), nullptr);
    EXPECT_EQ(s.view.FindItemById(1), nullptr);
    s.view.DeleteGroup("/B/", -1);
    EXPECT_EQ(s.view.ItemCount(), 0);
    EXPECT_EQ(s.view.GroupCount(), 0);
}

TEST(PicaView, FindsItemsByIdAndExactFileName)
{
    ShownView s;
    s.view.AddItem(Item(7, "/a/", "Photo.JPG", 1));
    s.view.AddItem(Item(8, "/a/", "other.jpg", 1));
    EXPECT_EQ(TCustomPicaView::ItemData(s.view.FindItemById(7))->FileName, "Photo.JPG");
    EXPECT_NE(s.view.FindItemByFileName("Photo.JPG"), nullptr);
    EXPECT_EQ(s.view.FindItemByFileName("photo.jpg"), nullptr);
    TGridGroup *group = s.view.FindGroupById(1);
    EXPECT_EQ(s.view.FindGroupItemById(group, 8), s.view.FindItemByFileName("other.jpg"));
}

TEST(PicaView, RecordRoundTripsThroughItemData)
{
    TItemStruct item = Item(5, "/a/", "x.jpg", 9, 41000.5, 4);
    item.ImageId = 11;
    item.VirtualId = 12;
    item.Width = 640;
    item.Height = 480;
    item.Keywords = "sea";
    item.Camera = "cam";
    item.ExifDateTime = 41000.25;
    item.FileSize = 12345;
    item.SafeId = 2;
    item.SortValue = 3.5;
    const auto data = ItemStructToItemData(item);
    TItemStruct back;
    ItemDataToItemStruct(*data, back);
    EXPECT_EQ(back.FullPath, item.FullPath);
    EXPECT_EQ(back.Rating, 4);
    EXPECT_EQ(back.ImageId, 11);
    EXPECT_EQ(back.VirtualId, 12);
    EXPECT_EQ(back.Keywords, "sea");
    EXPECT_EQ(back.SafeId, 2);
    EXPECT_DOUBLE_EQ(back.SortValue, 3.5);
    EXPECT_DOUBLE_EQ(back.ExifDateTime, 41000.25);
    EXPECT_FALSE(data->Hot);
}

// Items arrive and leave in random order while the grid keeps painting; after
// every round the order, the counts and the geometry must agree.
TEST(PicaView, StaysOrderedAndConsistentUnderLiveAdditionsAndRemovals)
{
    ShownView s;
    QRandomGenerator random(1234);
    std::set<int> present;
    int nextId = 1;
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 40; ++i) {
            const int folder = random.bounded(6);
            const QString name = QString("%1.jpg").arg(random.bounded(100000), 6, 10, QChar('0'));
            s.view.AddItem(Item(nextId, QString("/f%1/").arg(folder), name, folder + 1));
            present.insert(nextId++);
        }
        for (int i = 0; i < 15 && !present.empty(); ++i) {
            auto it = present.begin();
            std::advance(it, random.bounded(static_cast<int>(present.size())));
            ASSERT_TRUE(s.view.DeleteItemById(*it));
            present.erase(it);
        }
        Render(s.view);
        ASSERT_EQ(s.view.ItemCount(), static_cast<int>(present.size()));
        int counted = 0;
        QString previousKey;
        for (int g = 0; g < s.view.GroupCount(); ++g) {
            TGridGroup *group = s.view.Group(g);
            const QString key = TCustomPicaView::GroupData(group)->Key;
            ASSERT_LT(previousKey, key);
            previousKey = key;
            ASSERT_GT(group->Count(), 0) << "an empty group stays behind";
            for (int i = 0; i < group->Count(); ++i) {
                TGridItem *item = s.view.GroupItem(group, i);
                if (i > 0) {
                    ASSERT_LE(s.view.GroupItem(group, i - 1)->Caption(), item->Caption());
                }
                const QPoint centre = s.view.ItemRect(item).center();
                if (s.view.viewport()->rect().contains(centre)) {
                    ASSERT_EQ(s.view.ItemAt(centre), item);
                }
                ++counted;
            }
        }
        ASSERT_EQ(counted, s.view.ItemCount());
    }
}

TEST(PicaView, ItemGeometryMatchesHitTestingAfterScrolling)
{
    ShownView s;
    for (int i = 0; i < 200; ++i)
        s.view.AddItem(
            Item(i + 1, QString("/f%1/").arg(i % 4), QString("%1.jpg").arg(i, 4, 10, QChar('0')), i % 4 + 1));
    Render(s.view);
    s.view.verticalScrollBar()->setValue(s.view.verticalScrollBar()->maximum() / 2);
    int hits = 0;
    s.view.ForEachItem([&](TGridItem *item) {
        const QRect rect = s.view.ItemRect(item);
        if (rect.top() >= 0 && rect.bottom() < s.view.viewport()->height()) {
            EXPECT_EQ(s.view.ItemAt(rect.center()), item);
            ++hits;
        }
    });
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
    auto at = [&](int id) { return s.view.ItemRect(item(id)).center(); };
    Counter changed(&s.view, &TThumbGrid::SelectionChanged);

    Click(s.view, at(2));
    EXPECT_EQ(s.view.SelectedItems(), QList<TGridItem *>{item(2)});
    Click(s.view, at(7), Qt::ShiftModifier); // a range over the group boundary
    EXPECT_EQ(s.view.SelectedCount(), 6);
    EXPECT_FALSE(item(1)->Selected());
    EXPECT_TRUE(item(6)->Selected());
    Click(s.view, at(4), Qt::ControlModifier);
    EXPECT_FALSE(item(4)->Selected());
    EXPECT_EQ(s.view.SelectedCount(), 5);
    EXPECT_GE(changed.count, 3);

    Click(s.view, at(1));
    Key(s.view, Qt::Key_Down); // row 2, column 1 of the first group
    EXPECT_EQ(s.view.FocusedItem(), item(4));
    Key(s.view, Qt::Key_Down); // no row below: into the next group
    EXPECT_EQ(s.view.FocusedItem(), item(6));
    Key(s.view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(s.view.SelectedCount(), 3) << "4, 5 and 6";
    Key(s.view, Qt::Key_End);
    EXPECT_EQ(s.view.SelectedItems(), QList<TGridItem *>{item(8)});
    Key(s.view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s.view.SelectedCount(), 8);

    // Live changes keep the selection count honest.
    s.view.AddItem(Item(9, "/a/", "00.jpg", 1));
    EXPECT_EQ(s.view.SelectedCount(), 8);
    s.view.DeleteItemById(3);
    EXPECT_EQ(s.view.SelectedCount(), 7);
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
        ASSERT_GT(s.view.verticalScrollBar()->maximum(), 0);
        if (byClear) {
            s.view.Clear();
        } else {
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
    Click(s.view, s.view.ItemRect(item).center());
    s.view.SetItemVisible(item, false);
    EXPECT_EQ(s.view.SelectedCount(), 0);
    Key(s.view, Qt::Key_Space, Qt::ControlModifier);
    Key(s.view, Qt::Key_Space);
    EXPECT_EQ(s.view.SelectedCount(), 0);
    EXPECT_TRUE(s.view.SelectedItems().isEmpty());
    EXPECT_FALSE(item->Checked());
}

TEST(PicaView, DragSelectsTheItemsUnderTheBand)
{
    ShownView s;
    for (int i = 0; i < 9; ++i)
        s.view.AddItem(Item(i + 1, "/a/", QString("%1.jpg").arg(i), 1));
    Render(s.view);
    const QRect first = s.view.ItemRect(s.view.FindItemById(1));
    // From the empty margin right of the last column to the middle of item 5.
    const QPoint from(s.view.viewport()->width() - 3, first.top() + 2);
    const QPoint to = s.view.ItemRect(s.view.FindItemById(5)).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(s.view.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s.view.viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), QPointF(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(s.view.viewport(), &release);
    // Columns 2 and 3 of rows 1 and 2: items 2, 3, 5 and 6.
    std::set<int> ids;
    for (TGridItem *item : s.view.SelectedItems())
        ids.insert(TCustomPicaView::ItemData(item)->Id);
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
    auto move = [&](const QPoint &p) {
        QMouseEvent event(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s.view.viewport(), &event);
    };
    move(s.view.ItemRect(s.view.FindItemById(1)).center());
    EXPECT_TRUE(TCustomPicaView::ItemData(s.view.FindItemById(1))->Hot);
    move(s.view.ItemRect(s.view.FindItemById(2)).center());
    EXPECT_FALSE(TCustomPicaView::ItemData(s.view.FindItemById(1))->Hot);
    EXPECT_TRUE(TCustomPicaView::ItemData(s.view.FindItemById(2))->Hot);
}

TEST(ThumbGrid, KeepsOwnerOrderWithoutComparers)
{
    TThumbGrid grid;
    grid.resize(300, 300);
    TGridGroup *late = grid.AddGroup("late");
    TGridGroup *early = grid.AddGroup("early", {}, 0);
    grid.AddItem(late, "b");
    grid.AddItem(late, "a", {}, 0);
    grid.AddItem(early, "x");
    EXPECT_EQ(grid.Group(0), early);
    EXPECT_EQ(grid.GroupItem(late, 0)->Caption(), "a");
    EXPECT_EQ(grid.GroupItem(late, 1)->Caption(), "b");
    Counter freed(&grid, &TThumbGrid::ItemFreeing);
    grid.Clear();
    EXPECT_EQ(freed.count, 3);
    EXPECT_EQ(grid.GroupCount(), 0);
}

TEST(PicaView, ReportsAddedItemsAndScrolling)
{
    ShownView s;
    Counter added(&s.view, &TCustomPicaView::ItemAdded);
    Counter started(&s.view, &TThumbGrid::ScrollStarted);
    Counter ended(&s.view, &TThumbGrid::ScrollEnded);
    for (int i = 0; i < 60; ++i)
        s.view.AddItem(Item(i + 1, "/a/", QString("%1.jpg").arg(i, 3, 10, QChar('0')), 1));
    EXPECT_EQ(added.count, 60);
    Render(s.view);
    s.view.verticalScrollBar()->setValue(100);
    s.view.verticalScrollBar()->setValue(200);
    EXPECT_EQ(started.count, 1) << "one scroll, however many steps";
    EXPECT_EQ(ended.count, 0);
    QElapsedTimer clock;
    clock.start();
    while (ended.count == 0 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ended.count, 1);
    s.view.ScrollToItem(s.view.FindItemById(1));
    EXPECT_GE(s.view.ItemRect(s.view.FindItemById(1)).top(), 0) << "scrolled into view";
}
