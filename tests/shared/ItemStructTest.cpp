/*
 * Checks the free functions that place a picture record in a list: which group it belongs to, how
 * two records compare, and which sort value a record gets by default. GroupForItem yields id, key
 * and caption for a mode, and CompareItemStructs orders two records by a sort mode. Item builds
 * the records, and table-driven loops feed them in.
 */
#include "shared/ItemStruct.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TItemStruct Item(int id, const QString &path, TDateTime date = 0, int rating = 0, int folderId = 1)
{
    TItemStruct item;
    item.Id = id;
    item.FolderId = folderId;
    item.FullPath = path;
    // For a path without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole path
    // is the name.
    item.FileName = path.mid(path.lastIndexOf('/') + 1);
    item.DateTime = date;
    item.Rating = static_cast<int16_t>(rating);
    return item;
}

} // namespace

TEST(ItemStruct, GroupsByEachMode)
{
    struct Case
    {
        TItemStruct item;
        int mode;
        int id;
        QString key;
        QString caption; // empty: not checked
    };
    // A month id is year * 100 + month, so July 2006 gives 200607. Date 0 is 30 December 1899, and
    // -1.25 still falls in that month. An unknown mode such as 9 gives id 0 and an empty key.
    const Case cases[] = {
        {Item(1, "/home/ann/Photos/a.jpg", 0, 0, 42), gmByKeyField, 42, "/home/ann/Photos/", "/home/ann/Photos/"},
        {Item(1, "a.jpg", 0, 0, 7), gmByKeyField, 7, "", ""},
        {Item(1, "/p/a.jpg", 0, 0), gmByRating, 0, "0", "Not rated"},
        {Item(1, "/p/a.jpg", 0, 3), gmByRating, 3, "3", "Rating : 3"},
        {Item(1, "/p/a.jpg", DateTime::Encode(2006, 7, 15, 12)), gmByMonth, 200607, "200607", ""},
        {Item(1, "/p/a.jpg", DateTime::Encode(2007, 7, 1)), gmByMonth, 200707, "200707", ""},
        {Item(1, "/p/a.jpg", 0), gmByMonth, 189912, "189912", ""},
        {Item(1, "/p/a.jpg", -1.25), gmByMonth, 189912, "189912", ""},
        {Item(1, "/p/a.jpg", 0, 4), 9, 0, "", ""},
    };
    for (const Case &c : cases) {
        const TGroupeStruct group = GroupForItem(c.item, c.mode);
        EXPECT_EQ(group.Id, c.id) << c.item.FullPath.toStdString() << " mode " << c.mode;
        EXPECT_EQ(group.Key, c.key) << c.item.FullPath.toStdString() << " mode " << c.mode;
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(group.Caption, c.caption);
        }
    }
}

TEST(ItemStruct, MonthCaptionNamesMonthAndYear)
{
    const TGroupeStruct group = GroupForItem(Item(1, "/p/a.jpg", DateTime::Encode(2006, 7, 15)), gmByMonth);
    EXPECT_TRUE(group.Caption.endsWith(" 2006")) << group.Caption.toStdString();
    // The ending " 2006" alone has 5 characters, so a longer caption must also hold a month name,
    // whatever its language.
    EXPECT_GT(group.Caption.size(), 5);
}

TEST(ItemStruct, ComparesBySortMode)
{
    struct Case
    {
        TItemStruct a;
        TItemStruct b;
        int mode;
        int sign;
    };
    TItemStruct early = Item(1, "/p/b.jpg", 40000.1, 5);
    TItemStruct lateSameDay = Item(2, "/p/A.jpg", 40000.9, 1);
    TItemStruct nextDay = Item(3, "/p/a.jpg", 40001.0, 1);
    early.SortValue = 2.5;
    lateSameDay.SortValue = 1.5;
    const Case cases[] = {
        {early, lateSameDay, smByName, 1},                         // "b" after "A": ASCII case is ignored
        {lateSameDay, nextDay, smByName, 0},                       // "A.jpg" equals "a.jpg"
        {Item(1, "/p/a_.jpg"), Item(2, "/p/aa.jpg"), smByName, 1}, // letters fold upward: "_" after them
        {early, lateSameDay, smByDate, 0},                         // one day: equal
        {lateSameDay, nextDay, smByDate, -1},
        {early, lateSameDay, smByRating, 1},
        {early, lateSameDay, smByUser, 1},
    };
    for (const Case &c : cases) {
        const int result = CompareItemStructs(c.a, c.b, c.mode);
        // Only the sign of the comparison counts, so it is reduced to -1, 0 or 1 before the check.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << "mode " << c.mode << " " << c.a.FullPath.toStdString();
    }
}

TEST(ItemStruct, DefaultSortValueFollowsDateWithIdAsFraction)
{
    EXPECT_DOUBLE_EQ(DefaultSortValue(0, 39279.0), 0.0);
    // Day 39279 is the zero point: 39280 gives 1, and id 5 adds 5 / 100000. By the same rule id 99
    // gives 1.00099, still below any record of the next day.
    EXPECT_NEAR(DefaultSortValue(5, 39280.0), 1.00005, 1e-9);
    EXPECT_LT(DefaultSortValue(99, 39280.0), DefaultSortValue(1, 39281.0));
}
