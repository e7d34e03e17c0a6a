/*
 * Drives the model behind a thumbnail grid, which sorts picture records into groups, keeps groups
 * and items ordered, and computes where each item lies. Tests add records with AddItem, change
 * modes, values or membership, and read the result through Dump, the find functions or the
 * geometry calls. Groups are made when an item needs them and go when their last item leaves.
 * Ordering and layout have to stay in step through every change, which the random test near the
 * end checks after each round.
 */
#include "shared/PicaViewModel.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <set>

using namespace korvane;

namespace {

// The folder must end with a slash, since the full path is simply folder and name joined.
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

// The key of every group, in display order, each followed by its items.
QStringList Dump(TPicaViewModel &model)
{
    QStringList out;
    for (int g = 0; g < model.GroupCount(); ++g) {
        TGridGroup *group = model.Group(g);
        QStringList names;
        for (int i = 0; i < group->Count(); ++i)
            names << model.GroupItem(group, i)->Caption();
        // Captions are the file names here, so the expected strings in the tests list names in
        // display order.
        out << TPicaViewModel::GroupData(group)->Key + ": " + names.join(',');
    }
    return out;
}

// Counts how often a signal fires.
struct Counter
{
    template <typename Sender, typename Signal> Counter(Sender *sender, Signal signal)
    {
        // The context member is the receiver of the connection. Its destruction ends the
        // connection, so the lambda cannot be called on a counter that is gone.
        QObject::connect(sender, signal, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

// A model as a 400 x 600 view lays it out: 3 columns of 120 pixels.
struct Laid
{
    Laid() { model.SetViewportSize(QSize(400, 600)); }
    TPicaViewModel model;
};

} // namespace

TEST(PicaViewModel, GroupsByFolderInKeyOrderAndSortsByName)
{
    Laid s;
    s.model.AddItem(Item(1, "/b/", "z.jpg", 2));
    s.model.AddItem(Item(2, "/a/", "Y.jpg", 1));
    s.model.AddItem(Item(3, "/b/", "c.jpg", 2));
    s.model.AddItem(Item(4, "/A/x/", "b.jpg", 3));
    s.model.AddItem(Item(5, "/a/", "a.jpg", 1));
    // Keys and names are ordered without regard to case. By plain character codes /A/x/ would come
    // before /a/, and Y.jpg before a.jpg.
    EXPECT_EQ(Dump(s.model), (QStringList{"/a/: a.jpg,Y.jpg", "/A/x/: b.jpg", "/b/: c.jpg,z.jpg"}));
    EXPECT_EQ(s.model.ItemCount(), 5);
}

TEST(PicaViewModel, EqualPathsWithDifferentFolderIdsMakeTwoGroups)
{
    Laid s;
    s.model.AddItem(Item(1, "/a/", "1.jpg", 1));
    s.model.AddItem(Item(2, "/a/", "2.jpg", 2));
    // The folder id decides which group an item joins; the path serves only as key and caption.
    EXPECT_EQ(s.model.GroupCount(), 2);
    EXPECT_NE(s.model.FindGroupById(1), s.model.FindGroupById(2));
    EXPECT_EQ(TPicaViewModel::GroupData(s.model.FindGroupById(2))->Key, "/a/");
}

TEST(PicaViewModel, ChangingModesRegroupsAndResortsAtOnce)
{
    Laid s;
    s.model.AddItem(Item(1, "/a/", "a.jpg", 1, DateTime::Encode(2007, 7, 3), 3));
    s.model.AddItem(Item(2, "/a/", "b.jpg", 1, DateTime::Encode(2006, 7, 1), 0));
    s.model.AddItem(Item(3, "/b/", "c.jpg", 2, DateTime::Encode(2007, 7, 1), 3));
    // Connected only after the items are in, so it counts just the groups freed by the mode
    // change.
    Counter freed(&s.model, &TThumbGridModel::GroupFreeing);
    s.model.SetGroupMode(gmByRating);
    EXPECT_EQ(Dump(s.model), (QStringList{"0: b.jpg", "3: a.jpg,c.jpg"}));
    EXPECT_EQ(freed.count, 2) << "the folder groups are freed";
    EXPECT_EQ(s.model.Group(0)->Caption(), "Not rated");
    s.model.SetSortMode(smByDate);
    // Both rated pictures are from July 2007; c.jpg is from the 1st and a.jpg from the 3rd, so
    // sorting by date turns them round.
    EXPECT_EQ(Dump(s.model), (QStringList{"0: b.jpg", "3: c.jpg,a.jpg"}));
    s.model.SetGroupMode(gmByMonth);
    // Regrouping keeps the sort mode set before, so the date order carries over into the month
    // group.
    EXPECT_EQ(Dump(s.model), (QStringList{"200607: b.jpg", "200707: c.jpg,a.jpg"}));
    EXPECT_EQ(s.model.FindGroupByKey("200707"), s.model.Group(1));
    EXPECT_EQ(s.model.FindGroupById(200607), s.model.Group(0));
}

// Group ids of different modes overlap (folder 3, rating 3): a new mode makes
// its own groups and never takes over a group of the old one.
TEST(PicaViewModel, ANewGroupModeNeverReusesAGroupOfTheOldMode)
{
    Laid s;
    // Folder id and rating are equal in both records, 3 here and 0 in the next, so a group looked
    // up by id alone could be taken for one of the other mode.
    s.model.AddItem(Item(1, "/a/", "a.jpg", 3, DateTime::Encode(2007, 7, 3), 3));
    s.model.AddItem(Item(2, "/b/", "b.jpg", 0, DateTime::Encode(2007, 7, 1), 0));
    s.model.SetGroupMode(gmByRating);
    EXPECT_EQ(Dump(s.model), (QStringList{"0: b.jpg", "3: a.jpg"}));
    EXPECT_EQ(s.model.Group(1)->Caption(), "Rating : 3");
    s.model.SetGroupMode(gmByKeyField);
    EXPECT_EQ(Dump(s.model), (QStringList{"/a/: a.jpg", "/b/: b.jpg"}));
    EXPECT_EQ(s.model.Group(0)->Caption(), "/a/");
    EXPECT_EQ(s.model.FindGroupById(3), s.model.Group(0));
    EXPECT_EQ(s.model.FindGroupById(0), s.model.Group(1));
}

// Folder rows with equal paths but different ids make groups of one key; a
// look-up by key answers the first of them in display order.
TEST(PicaViewModel, FindGroupByKeyAnswersTheFirstGroupInDisplayOrder)
{
    Laid s;
    for (int id = 40; id >= 1; --id)
        s.model.AddItem(Item(id, "/same/", QString("%1.jpg").arg(id), id));
    s.model.AddItem(Item(100, "/other/", "x.jpg", 100));
    // The order among groups with equal keys is not assumed; the first one is found by walking the
    // display order. Looking it up by key must then agree, whatever the case of the key.
    TGridGroup *first = nullptr;
    for (int g = 0; g < s.model.GroupCount() && !first; ++g)
        if (TPicaViewModel::GroupData(s.model.Group(g))->Key == "/same/")
            first = s.model.Group(g);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.model.FindGroupByKey("/SAME/"), first);
    const int firstId = TPicaViewModel::GroupData(first)->Id;
    // No group here has the id -1, so the key has to pick the group.
    s.model.DeleteGroup("/same/", -1);
    EXPECT_EQ(s.model.FindGroupById(firstId), nullptr) << "the first of the equal keys went";
    // 41 items went in, and the deleted group held one of them.
    EXPECT_EQ(s.model.ItemCount(), 40);
}

TEST(PicaViewModel, DeletingTheLastItemOfAGroupRemovesTheGroup)
{
    Laid s;
    s.model.AddItem(Item(1, "/a/", "1.jpg", 1));
    s.model.AddItem(Item(2, "/b/", "2.jpg", 2));
    s.model.AddItem(Item(3, "/b/", "3.jpg", 2));
    // An unknown id is answered with false and leaves the model as it was.
    EXPECT_FALSE(s.model.DeleteItemById(99));
    EXPECT_EQ(s.model.ItemCount(), 3);
    EXPECT_TRUE(s.model.DeleteItemById(1));
    EXPECT_EQ(Dump(s.model), (QStringList{"/b/: 2.jpg,3.jpg"}));
    EXPECT_EQ(s.model.FindGroupById(1), nullptr);
    EXPECT_EQ(s.model.FindItemById(1), nullptr);
    // Deleting a group takes its items along, and its key is matched without regard to case.
    s.model.DeleteGroup("/B/", -1);
    EXPECT_EQ(s.model.ItemCount(), 0);
    EXPECT_EQ(s.model.GroupCount(), 0);
}

TEST(PicaViewModel, FindsItemsByIdAndExactFileName)
{
    Laid s;
    s.model.AddItem(Item(7, "/a/", "Photo.JPG", 1));
    s.model.AddItem(Item(8, "/a/", "other.jpg", 1));
    EXPECT_EQ(TPicaViewModel::ItemData(s.model.FindItemById(7))->FileName, "Photo.JPG");
    EXPECT_NE(s.model.FindItemByFileName("Photo.JPG"), nullptr);
    // File names are compared exactly, unlike group keys.
    EXPECT_EQ(s.model.FindItemByFileName("photo.jpg"), nullptr);
    TGridGroup *group = s.model.FindGroupById(1);
    EXPECT_EQ(s.model.FindGroupItemById(group, 8), s.model.FindItemByFileName("other.jpg"));
}

TEST(PicaViewModel, UpdatedValuesMoveAnItemToItsNewGroupAndPlace)
{
    Laid s;
    s.model.AddItem(Item(1, "/a/", "a.jpg", 1));
    s.model.AddItem(Item(2, "/a/", "b.jpg", 1));
    TGridItem *item = s.model.FindItemById(1);
    // The new name changes only the place within the group; the next update changes the folder and
    // so the group as well.
    s.model.UpdateItem(item, Item(1, "/a/", "c.jpg", 1));
    EXPECT_EQ(Dump(s.model), (QStringList{"/a/: b.jpg,c.jpg"}));
    s.model.UpdateItem(item, Item(1, "/b/", "c.jpg", 2));
    EXPECT_EQ(Dump(s.model), (QStringList{"/a/: b.jpg", "/b/: c.jpg"}));
    // The item object itself survives the move between groups, so a pointer to it stays valid
    // across UpdateItem.
    EXPECT_EQ(s.model.FindItemById(1), item);
}

TEST(PicaViewModel, RecordRoundTripsThroughItemData)
{
    // The image and virtual ids get different values so that a mix-up between the two would show.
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

// Items arrive and leave in random order while the layout is looked at in
// between; after every round the order, the counts and the geometry agree.
TEST(PicaViewModel, StaysOrderedAndConsistentUnderLiveAdditionsAndRemovals)
{
    Laid s;
    // The fixed seed makes every run repeat the same sequence, so a failure can be reproduced.
    QRandomGenerator random(1234);
    std::set<int> present;
    int nextId = 1;
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 40; ++i) {
            const int folder = random.bounded(6);
            // Padding to six digits makes text order equal to number order. Names are drawn at
            // random and may repeat, which is why neighbours are later compared with less or
            // equal.
            const QString name = QString("%1.jpg").arg(random.bounded(100000), 6, 10, QChar('0'));
            s.model.AddItem(Item(nextId, QString("/f%1/").arg(folder), name, folder + 1));
            present.insert(nextId++);
        }
        // With 40 added and 15 removed, each round leaves 25 more items, so 750 remain after the
        // last.
        for (int i = 0; i < 15 && !present.empty(); ++i) {
            auto it = present.begin();
            std::advance(it, random.bounded(static_cast<int>(present.size())));
            ASSERT_TRUE(s.model.DeleteItemById(*it));
            present.erase(it);
        }
        // The callbacks do nothing; the visit is made so that the layout is in use between changes
        // and must follow the next ones.
        s.model.VisitRows(
            0, 600, [](TGridGroup *, const QRect &) {}, [](TGridItem *, const QRect &) {});
        ASSERT_EQ(s.model.ItemCount(), static_cast<int>(present.size()));
        int counted = 0;
        QString previousKey;
        for (int g = 0; g < s.model.GroupCount(); ++g) {
            TGridGroup *group = s.model.Group(g);
            const QString key = TPicaViewModel::GroupData(group)->Key;
            // Each folder id has one path here, so keys must rise strictly; an equal key would
            // mean a split group. The null string at the start sorts before every key.
            ASSERT_LT(previousKey, key);
            previousKey = key;
            ASSERT_GT(group->Count(), 0) << "an empty group stays behind";
            for (int i = 0; i < group->Count(); ++i) {
                TGridItem *item = s.model.GroupItem(group, i);
                if (i > 0) {
                    ASSERT_LE(s.model.GroupItem(group, i - 1)->Caption(), item->Caption());
                }
                // Asks the layout in both directions: from the item to its rectangle, and from the
                // centre of that back to the item.
                ASSERT_EQ(s.model.ItemAt(s.model.ItemRect(item).center()), item);
                ++counted;
            }
        }
        ASSERT_EQ(counted, s.model.ItemCount());
    }
}

TEST(PicaViewModel, ItemGeometryMatchesHitTesting)
{
    Laid s;
    for (int i = 0; i < 200; ++i)
        s.model.AddItem(
            Item(i + 1, QString("/f%1/").arg(i % 4), QString("%1.jpg").arg(i, 4, 10, QChar('0')), i % 4 + 1));
    int hits = 0;
    s.model.ForEachItem([&](TGridItem *item) {
        const QRect rect = s.model.ItemRect(item);
        EXPECT_EQ(s.model.ItemAt(rect.center()), item);
        EXPECT_EQ(s.model.ItemAt(rect.topLeft()), item);
        // QRect::bottomRight is the last pixel inside the rectangle, so it must still hit the same
        // item and not a neighbour.
        EXPECT_EQ(s.model.ItemAt(rect.bottomRight()), item);
        ++hits;
    });
    EXPECT_EQ(hits, 200);
    // Three columns of 120 pixels take 360 of the 400; a fourth would need 480.
    EXPECT_EQ(s.model.Columns(), 3);
    EXPECT_EQ(s.model.ScrollRange(), s.model.ContentHeight() - 600);
    // Four groups of 50 items: 17 rows each, under a header, with margins.
    const int group = s.model.HeaderHeight() + 17 * s.model.RowHeight() + s.model.Margin();
    // Every group ends with a margin of its own; one more stands above the first group and one
    // below the last.
    EXPECT_EQ(s.model.ContentHeight(), s.model.Margin() + 4 * group + s.model.Margin());
}
