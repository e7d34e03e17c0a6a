/*
 * Checks the strip's model of groups and pictures by filling a fresh one and reading it back as
 * lists of captions or names, so order is compared along with content. Groups come first:
 * AddTimeGroup returns the pointer that AddItem, UpdateGroupTimes and RemoveGroup then take. Dates
 * are small plain numbers, which keeps the placements easy to work out by hand. The last test
 * repeats the placement rule in a simple list and compares both after every random step.
 */
#include "importer/StripModel.h"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;

namespace {

// The name is taken from FileName(), so Path has to be set before it.
std::unique_ptr<TStripItemDataObj> ItemDated(const QString &path, TDateTime date)
{
    auto item = std::make_unique<TStripItemDataObj>();
    item->Path = path;
    item->DestName = item->FileName();
    item->Date = date;
    return item;
}

QStringList Captions(const TStripModel &model)
{
    QStringList result;
    for (int i = 0; i < model.GroupCount(); ++i)
        result << model.Group(i)->Caption;
    return result;
}

} // namespace

TEST(StripModel, SearchedGroupsFollowTheSortOrder)
{
    struct Case
    {
        bool ascending;
        QStringList expected;
    };
    // The fifth argument turns on the search for a place by time. Ascending, a (10 to 15) finds b
    // starting at 20, not before 15, and goes ahead of it; descending, no group ends by 10, so a
    // goes last.
    for (const Case &c : {Case{true, {"a", "b", "c"}}, Case{false, {"c", "b", "a"}}}) {
        TStripModel model;
        model.AddTimeGroup("b", "", 20, 25, true, c.ascending);
        model.AddTimeGroup("c", "", 35, 30, true, c.ascending);
        model.AddTimeGroup("a", "", 10, 15, true, c.ascending);
        EXPECT_EQ(Captions(model), c.expected) << c.ascending;
    }
}

// With the search off the times play no part: ascending appends, so x at 30 stays before y at 10,
// and descending puts each new group at the front.
TEST(StripModel, GroupsWithoutSearchGoToTheEndOrTheFront)
{
    TStripModel up;
    up.AddTimeGroup("x", "", 30, 30, false, true);
    up.AddTimeGroup("y", "", 10, 10, false, true);
    EXPECT_EQ(Captions(up), (QStringList{"x", "y"}));
    TStripModel down;
    down.AddTimeGroup("x", "", 10, 10, false, false);
    down.AddTimeGroup("y", "", 30, 30, false, false);
    EXPECT_EQ(Captions(down), (QStringList{"y", "x"}));
}

TEST(StripModel, SortedItemsGoBeforeTheFirstLaterOneAndEqualDatesKeepTheirOrder)
{
    TStripModel model;
    TStripGroupDataObj *group = model.AddTimeGroup("g", "/card/", 0, 0, false, true);
    model.AddItem(group, ItemDated("/card/b.jpg", 2), true);
    model.AddItem(group, ItemDated("/card/c.jpg", 3), true);
    model.AddItem(group, ItemDated("/card/a.jpg", 1), true);
    // The search stops at a strictly later date. b2 with date 2 passes b, also 2, and lands before
    // c with 3.
    model.AddItem(group, ItemDated("/card/b2.jpg", 2), true);
    QStringList names;
    for (const TStripItemDataObj *item : model.GroupItems(group)) {
        names << item->DestName;
        EXPECT_EQ(item->Group, group);
    }
    EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "b2.jpg", "c.jpg"}));
    // The group was made with 0 to 0, so a result of 1 to 3 shows that the starting zeros do not
    // count as dates.
    model.UpdateGroupTimes(group);
    EXPECT_EQ(group->MinTime, 1);
    EXPECT_EQ(group->MaxTime, 3);
}

TEST(StripModel, ChecksFollowTheIgnoreMarksSwitch)
{
    TStripModel model;
    TStripGroupDataObj *group = model.AddTimeGroup("g", "", 0, 0, false, true);
    const TStripItemDataObj *checked = model.AddItem(group, ItemDated("/a.jpg", 1), false);
    // The switch affects pictures added after it. The one already in the model keeps its check,
    // and SetChecked can still set the other by hand.
    model.SetIgnoreMarks(true);
    const TStripItemDataObj *unchecked = model.AddItem(group, ItemDated("/b.jpg", 1), false);
    EXPECT_TRUE(model.IsChecked(checked));
    EXPECT_FALSE(model.IsChecked(unchecked));
    model.SetChecked(unchecked, true);
    EXPECT_TRUE(model.IsChecked(unchecked));
}

TEST(StripModel, RemovalMatchesThePathExactly)
{
    TStripModel model;
    TStripGroupDataObj *first = model.AddTimeGroup("1", "", 0, 0, false, true);
    TStripGroupDataObj *second = model.AddTimeGroup("2", "", 0, 0, false, true);
    model.AddItem(first, ItemDated("/card/IMG_1.JPG", 1), false);
    model.AddItem(second, ItemDated("/card/img_1.jpg", 1), false);
    // A path differing in case alone removes nothing and answers false, so two files whose names
    // differ just in case stay separate pictures.
    EXPECT_FALSE(model.RemoveItemByFile("/card/Img_1.jpg"));
    EXPECT_TRUE(model.RemoveItemByFile("/card/img_1.jpg"));
    EXPECT_EQ(model.ItemCount(), 1);
    EXPECT_EQ(model.FindItem("/card/IMG_1.JPG")->Group, first);
    model.RemoveEmptyGroups();
    EXPECT_EQ(Captions(model), QStringList{"1"});
}

TEST(StripItemData, WorkFileFallsBackToThePathAndAssignCopiesEverything)
{
    TStripGroupDataObj group;
    TStripItemDataObj item;
    item.Path = "/card/DCIM/100CANON/IMG_0001.JPG";
    item.Group = &group;
    // 5 shifted by 32 bits does not fit in 32 bits, so a narrower field on the way would lose it.
    // The file time has a fraction for the same reason.
    item.Size = int64_t(5) << 32;
    item.FileTime = 45000.5;
    EXPECT_EQ(item.GetWorkFile(), item.Path);
    EXPECT_EQ(item.FileName(), "IMG_0001.JPG");
    item.WorkFile = "/tmp/work.jpg";
    EXPECT_EQ(item.GetWorkFile(), "/tmp/work.jpg");
    TStripItemDataObj copy;
    copy.Assign(item);
    // The copy points to the same group object; the group itself is not duplicated.
    EXPECT_EQ(copy.Group, &group);
    EXPECT_EQ(copy.Size, item.Size);
    EXPECT_EQ(copy.FileTime, item.FileTime);
    EXPECT_EQ(copy.Orientation, 255);
}

TEST(StripModel, AnOlderFolderFoundLaterGoesBelowTheNewerOnesWhenNewestFirst)
{
    TStripModel model;
    model.AddTimeGroup("100CANON", "", 10, 15, true, false);
    model.AddTimeGroup("101CANON", "", 20, 25, true, false);
    model.AddTimeGroup("MISC", "", 1, 5, true, false);
    // Newest first, a group goes before the first one that ends no later than it starts. For 12 to
    // 22 that skips 101CANON (ends 25) and 100CANON (ends 15) and stops at MISC (ends 5).
    model.AddTimeGroup("overlap", "", 12, 22, true, false);
    EXPECT_EQ(Captions(model), (QStringList{"101CANON", "100CANON", "overlap", "MISC"}));
}

TEST(StripModel, GroupPlacementFollowsTheRuleThroughChangesAndRemovals)
{
    // A plain list placed by the rule as it reads, beside the model.
    struct Plain
    {
        QString caption;
        TDateTime min, max;
    };
    // The fixed seed repeats the same steps on each run with a given standard library, so a
    // reported step number can be reproduced.
    std::mt19937 rng(99);
    for (bool ascending : {true, false}) {
        TStripModel model;
        std::vector<Plain> plain;
        for (int step = 0; step < 300; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            // An empty list forces an addition, because the other two branches draw an index up to
            // size minus one, which would be below zero.
            if (op < 6 || plain.empty()) {
                const TDateTime a = std::uniform_int_distribution<int>(0, 50)(rng);
                const TDateTime b = a + std::uniform_int_distribution<int>(0, 5)(rng);
                const QString caption = QString::number(step);
                model.AddTimeGroup(caption, "", a, b, true, ascending);
                // Ascending, the new group goes before the first whose start is at or after its
                // end; descending, before the first whose end is at or before its start. With no
                // match, find_if gives end() and the group is appended.
                auto at = std::find_if(plain.begin(), plain.end(),
                                       [&](const Plain &p) { return ascending ? p.min >= b : p.max <= a; });
                plain.insert(at, {caption, a, b});
            } else if (op < 8) {
                const int i = std::uniform_int_distribution<int>(0, int(plain.size()) - 1)(rng);
                const TDateTime a = std::uniform_int_distribution<int>(0, 50)(rng);
                // New times leave the group where it is, so the list may stop being sorted.
                // Placement must therefore take the first match from the front; a binary search
                // would give other answers.
                model.SetGroupTimes(model.Group(i), a, a + 1);
                plain[size_t(i)].min = a;
                plain[size_t(i)].max = a + 1;
            } else {
                const int i = std::uniform_int_distribution<int>(0, int(plain.size()) - 1)(rng);
                model.RemoveGroup(model.Group(i));
                plain.erase(plain.begin() + i);
            }
            QStringList expected;
            for (const Plain &p : plain)
                expected << p.caption;
            ASSERT_EQ(Captions(model), expected) << "step " << step << " ascending " << ascending;
        }
    }
}
