#include "importer/StripModel.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

std::unique_ptr<TStripItemDataObj> Item(const QString &path, TDateTime date)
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
    for (const Case &c : {Case{true, {"a", "b", "c"}}, Case{false, {"c", "b", "a"}}}) {
        TStripModel model;
        model.AddTimeGroup("b", "", 20, 25, true, c.ascending);
        model.AddTimeGroup("c", "", 35, 30, true, c.ascending);
        model.AddTimeGroup("a", "", 10, 15, true, c.ascending);
        EXPECT_EQ(Captions(model), c.expected) << c.ascending;
    }
}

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
    model.AddItem(group, Item("/card/b.jpg", 2), true);
    model.AddItem(group, Item("/card/c.jpg", 3), true);
    model.AddItem(group, Item("/card/a.jpg", 1), true);
    model.AddItem(group, Item("/card/b2.jpg", 2), true);
    QStringList names;
    for (const TStripItemDataObj *item : model.GroupItems(group)) {
        names << item->DestName;
        EXPECT_EQ(item->Group, group);
    }
    EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "b2.jpg", "c.jpg"}));
    model.UpdateGroupTimes(group);
    EXPECT_EQ(group->MinTime, 1);
    EXPECT_EQ(group->MaxTime, 3);
}

TEST(StripModel, ChecksFollowTheIgnoreMarksSwitch)
{
    TStripModel model;
    TStripGroupDataObj *group = model.AddTimeGroup("g", "", 0, 0, false, true);
    const TStripItemDataObj *checked = model.AddItem(group, Item("/a.jpg", 1), false);
    model.SetIgnoreMarks(true);
    const TStripItemDataObj *unchecked = model.AddItem(group, Item("/b.jpg", 1), false);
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
    model.AddItem(first, Item("/card/IMG_1.JPG", 1), false);
    model.AddItem(second, Item("/card/img_1.jpg", 1), false);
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
    item.Size = int64_t(5) << 32;
    item.FileTime = 45000.5;
    EXPECT_EQ(item.GetWorkFile(), item.Path);
    EXPECT_EQ(item.FileName(), "IMG_0001.JPG");
    item.WorkFile = "/tmp/work.jpg";
    EXPECT_EQ(item.GetWorkFile(), "/tmp/work.jpg");
    TStripItemDataObj copy;
    copy.Assign(item);
    EXPECT_EQ(copy.Group, &group);
    EXPECT_EQ(copy.Size, item.Size);
    EXPECT_EQ(copy.FileTime, item.FileTime);
    EXPECT_EQ(copy.Orientation, 255);
}
