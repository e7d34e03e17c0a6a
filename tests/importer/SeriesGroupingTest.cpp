/*
 * Checks how found pictures are divided into the groups shown in the strip. A selector position is
 * turned into an algorithm and a parameter; RegroupItems() then fills the model by folder, by a
 * calendar field or by gaps between the shots. RegroupSeries() groups again what the model already
 * holds. Lists are handed over with std::move, in the order that the ascending flag states, and
 * the tests read the result back from the model. They watch that no picture, order or check mark
 * is lost on the way.
 */
#include "importer/SeriesGrouping.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

constexpr TDateTime k_SecondInDays = 1.0 / 86400;
// The fraction .5 is noon, so a burst three hours later falls into another hour of the same day.
constexpr TDateTime k_Start = 45000.5;
const QString k_Root = QStringLiteral("/media/card/");

std::unique_ptr<TStripItemDataObj> ItemShotAndWrittenAt(const QString &path, TDateTime date, bool isNew = true)
{
    auto item = std::make_unique<TStripItemDataObj>();
    item->Path = path;
    // Layout() compares these names, so they start out as the plain file names.
    item->DestName = item->FileName();
    item->Date = date;
    // Both times are equal, so a result does not depend on which of the two a grouping reads.
    item->FileTime = date;
    item->IsNew = isNew;
    return item;
}

// Two bursts of `each` shots, 2 s apart, three hours between the bursts;
// names run in shooting order.
TStripItems TwoBursts(int each, const QString &folder = k_Root + "DCIM/100CANON/")
{
    TStripItems items;
    // With six shots each, the first burst is IMG_0000 to IMG_0005 and the second IMG_0006 to
    // IMG_0011. The numbers run on across the bursts, so a name also tells which burst a picture
    // belongs to.
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < each; ++i)
            items.push_back(ItemShotAndWrittenAt(folder + QString("IMG_%1.JPG").arg(b * each + i, 4, 10, QChar('0')),
                                                 k_Start + b * 3.0 / 24 + i * 2 * k_SecondInDays));
    return items;
}

void Reverse(TStripItems &items)
{
    // The bursts are built oldest first; a test that passes ascending as false needs its list in
    // the opposite order.
    std::reverse(items.begin(), items.end());
}

// Group by group, the items' names.
std::vector<QStringList> Layout(const TStripModel &model)
{
    std::vector<QStringList> result;
    for (int g = 0; g < model.GroupCount(); ++g) {
        QStringList names;
        for (const TStripItemDataObj *item : model.GroupItems(model.Group(g)))
            names << item->DestName;
        result.push_back(names);
    }
    return result;
}

} // namespace

TEST(SeriesGrouping, SelectorPositionsGroupByWhatTheirHintsName)
{
    TSeriesGrouping grouping;
    // An unusual value that is easy to recognise: it comes back as the second number for positions
    // 9 and 10, while positions 2 to 8 carry a calendar field from 0 to 6 there.
    grouping.Settings.ClusterMul = 7;
    struct Case
    {
        int position;
        TSeriesChoice choice;
        const char *hint;
    };
    const std::vector<Case> cases{
        {2, {1, 0}, "IMP_ALGO_HINT_MONTH"},
        {3, {1, 1}, "IMP_ALGO_HINT_WEEKS"},
        {4, {1, 2}, "IMP_ALGO_HINT_DAY"},
        {5, {1, 3}, "IMP_ALGO_HINT_HOUR"},
        {6, {1, 4}, "IMP_ALGO_HINT_30MIN"},
        {7, {1, 5}, "IMP_ALGO_HINT_15MIN"},
        {8, {1, 6}, "IMP_ALGO_HINT_MINS"},
        {9, {4, 7}, "IMP_ALGO_HINT_INTELLECTUAL"},
        {10, {2, 7}, "IMP_ALGO_HINT_INTELLECTUAL1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(grouping.ChoiceForPosition(c.position), c.choice) << c.position;
        EXPECT_EQ(TSeriesGrouping::HintKey(c.position), c.hint);
    }
    for (int algo : {0, 1, 2, 3, 4})
        EXPECT_EQ(TSeriesGrouping::EffectiveAlgorithm(algo), algo);
    // Numbers outside 0 to 4, such as a bad stored setting, are treated as algorithm 4.
    for (int algo : {-1, 5, 99})
        EXPECT_EQ(TSeriesGrouping::EffectiveAlgorithm(algo), 4);
}

TEST(SeriesGrouping, GroupCaptionsAreFoldersRelativeToTheRoot)
{
    struct Case
    {
        QString folder;
        QString caption;
    };
    // A trailing slash is kept as given, and the root itself gives an empty caption with or
    // without one. Text that is no absolute path, such as a series caption, is returned as it is.
    // The comparison is exact, so /media/Card is a neighbour of the root and not the root.
    const std::vector<Case> cases{
        {k_Root + "DCIM/100CANON/", "DCIM/100CANON/"},
        {k_Root + "DCIM", "DCIM"},
        {k_Root, ""},
        {"/media/card", ""},
        {"Pictures found", "Pictures found"},
        {"/media/other/x/", "../other/x/"},
        {"/media/Card/DCIM/", "../Card/DCIM/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSeriesGrouping::ExtractRelativePath(k_Root, c.folder), c.caption) << c.folder.toStdString();
}

TEST(SeriesGrouping, FolderGroupTakesItsItemsInOrderAndChecksTheNewOnes)
{
    TSeriesGrouping grouping;
    int renamed = 0;
    grouping.RenameGroup = [&](TStripModel &, TStripGroupDataObj *) { ++renamed; };
    TStripModel model;
    TStripItems items;
    // The later picture comes first on purpose: the group has to keep this order and still find
    // its earliest and latest time.
    items.push_back(ItemShotAndWrittenAt(k_Root + "DCIM/100CANON/b.JPG", k_Start + 5 * k_SecondInDays, false));
    items.push_back(ItemShotAndWrittenAt(k_Root + "DCIM/100CANON/a.JPG", k_Start, true));
    TStripGroupDataObj *group = grouping.AddFolderGroup(model, std::move(items), k_Root + "DCIM/100CANON/",
                                                        k_Root + "DCIM/100CANON/", true, k_Root);
    EXPECT_EQ(group->Caption, "DCIM/100CANON/");
    EXPECT_EQ(group->Path, k_Root + "DCIM/100CANON/");
    EXPECT_DOUBLE_EQ(group->MinTime, k_Start);
    EXPECT_DOUBLE_EQ(group->MaxTime, k_Start + 5 * k_SecondInDays);
    EXPECT_EQ(Layout(model), (std::vector<QStringList>{{"b.JPG", "a.JPG"}}));
    const auto added = model.GroupItems(group);
    // The check mark follows IsNew, so a picture that is already known starts unchecked.
    EXPECT_FALSE(model.IsChecked(added[0]));
    EXPECT_TRUE(model.IsChecked(added[1]));
    EXPECT_EQ(renamed, 1);
}

TEST(SeriesGrouping, SelectorPositionsOnTwoBursts)
{
    const std::vector<QStringList> split{
        {"IMG_0000.JPG", "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG", "IMG_0005.JPG"},
        {"IMG_0006.JPG", "IMG_0007.JPG", "IMG_0008.JPG", "IMG_0009.JPG", "IMG_0010.JPG", "IMG_0011.JPG"}};
    // Adding the two lists joins them into one list of twelve names, so this is a single group.
    const std::vector<QStringList> one{split[0] + split[1]};
    struct Case
    {
        int position;
        std::vector<QStringList> expected;
    };
    // The bursts lie on one day three hours apart; the 15-minute field
    // splits them, the month field does not.
    const std::vector<Case> cases{{0, one}, {2, one}, {4, one}, {5, split}, {7, split}, {9, split}, {10, one}};
    for (const Case &c : cases) {
        TSeriesGrouping grouping;
        grouping.SeriesCaption = "Pictures found";
        TStripModel model;
        grouping.RegroupItems(model, c.position, k_Root, true, TwoBursts(6));
        EXPECT_EQ(Layout(model), c.expected) << "position " << c.position;
        // Captions are compared for positions 9 and 10 alone, where the series caption serves as
        // both caption and path of the groups.
        for (int g = 0; g < model.GroupCount() && c.position >= 9; ++g) {
            EXPECT_EQ(model.Group(g)->Caption, "Pictures found");
            EXPECT_EQ(model.Group(g)->Path, "Pictures found");
        }
    }
}

TEST(SeriesGrouping, NewestFirstMirrorsTheGroupsAndTheirItems)
{
    // One position that groups by the hour and one that groups by gaps, as both have to respect
    // the direction.
    for (int position : {5, 9}) {
        TSeriesGrouping grouping;
        TStripModel model;
        TStripItems items = TwoBursts(6);
        Reverse(items);
        grouping.RegroupItems(model, position, k_Root, false, std::move(items));
        ASSERT_EQ(model.GroupCount(), 2) << position;
        const auto newest = model.GroupItems(model.Group(0));
        EXPECT_EQ(newest.front()->DestName, "IMG_0011.JPG") << position;
        EXPECT_EQ(newest.back()->DestName, "IMG_0006.JPG") << position;
        // The oldest picture of the first group is still later than the latest picture of the
        // second, so the groups do not overlap.
        EXPECT_GT(model.Group(0)->MinTime, model.Group(1)->MaxTime);
    }
}

TEST(SeriesGrouping, CalendarGroupsCarryTheirOldestPicturesPath)
{
    TSeriesGrouping grouping;
    TStripModel model;
    TStripItems items = TwoBursts(6);
    Reverse(items);
    // Field 3 is the hour, the same one that selector position 5 stands for.
    grouping.GroupByCalendar(model, std::move(items), 3, false);
    ASSERT_EQ(model.GroupCount(), 2);
    // The path is that of a picture, file name included. IMG_0006 is the oldest of the later burst
    // although it comes last in the newest-first list.
    EXPECT_EQ(model.Group(0)->Path, k_Root + "DCIM/100CANON/IMG_0006.JPG");
    EXPECT_DOUBLE_EQ(model.Group(0)->MinTime, k_Start + 3.0 / 24);
}

TEST(SeriesGrouping, EqualDatesKeepTheirFoundOrderInEveryRegroup)
{
    for (bool ascending : {true, false})
        for (int position : {0, 5, 9, 10}) {
            TSeriesGrouping grouping;
            TStripModel model;
            TStripItems items;
            // The names are in no alphabetical order, so a sort that falls back on the name or
            // reverses equal dates would change the layout.
            for (const char *name : {"c", "a", "d", "b", "e", "f"})
                items.push_back(ItemShotAndWrittenAt(k_Root + name, k_Start));
            grouping.RegroupItems(model, position, k_Root, ascending, std::move(items));
            EXPECT_EQ(Layout(model), (std::vector<QStringList>{{"c", "a", "d", "b", "e", "f"}}))
                << position << " " << ascending;
            // These calls get no new list: each works on the order that the grouping before it
            // left in the model.
            grouping.RegroupSeries(model, k_Root, ascending, true);
            grouping.RegroupSeries(model, k_Root, ascending, true);
            EXPECT_EQ(Layout(model), (std::vector<QStringList>{{"c", "a", "d", "b", "e", "f"}}))
                << position << " " << ascending;
        }
}

TEST(SeriesGrouping, FewerPicturesThanASeriesMakeOneGroupAtTheRoot)
{
    TSeriesGrouping grouping;
    TStripModel model;
    // Four pictures are too few for position 9, so the gap between the bursts is ignored and they
    // stay together.
    grouping.RegroupItems(model, 9, k_Root, true, TwoBursts(2));
    ASSERT_EQ(model.GroupCount(), 1);
    EXPECT_EQ(model.Group(0)->Caption, "");
    EXPECT_EQ(model.Group(0)->Path, k_Root);
    EXPECT_EQ(model.ItemCount(), 4);
}

TEST(SeriesGrouping, ByFolderKeepsFoldersApartAndAnUnknownAlgorithmGrowsSeries)
{
    TSeriesGrouping grouping;
    // An unknown number, which is treated as algorithm 4 and splits the larger folder at the gap
    // between its bursts.
    grouping.Settings.ClusterAlgo = 7;
    TStripModel model;
    TStripItems items = TwoBursts(6, k_Root + "DCIM/100canon/");
    for (auto &item : TwoBursts(1, k_Root + "DCIM/100CANON/"))
        items.push_back(std::move(item));
    grouping.RegroupByFolder(model, k_Root, true, true, std::move(items));
    // The two bursts are series of one folder; the folder that differs only
    // in case has too few pictures and becomes one group at the root.
    ASSERT_EQ(model.GroupCount(), 3);
    // The group at the root is found by its path, so the test does not depend on where it stands
    // among the three.
    int rootGroups = 0;
    for (int g = 0; g < model.GroupCount(); ++g)
        rootGroups += model.Group(g)->Path == k_Root ? 1 : 0;
    EXPECT_EQ(rootGroups, 1);
    EXPECT_EQ(model.ItemCount(), 14);
}

TEST(SeriesGrouping, RegroupKeepsEveryCheckMarkByPath)
{
    TSeriesGrouping grouping;
    TStripModel model;
    TStripItems items = TwoBursts(2);
    items[0]->IsNew = true;  // new, unchecked by the user
    items[1]->IsNew = false; // known, checked by the user
    grouping.RegroupItems(model, 1, k_Root, true, std::move(items));
    const auto added = model.Items();
    // Both marks are set against what IsNew would give, so a regroup that started again from IsNew
    // would be caught.
    model.SetChecked(added[0], false);
    model.SetChecked(added[1], true);
    grouping.RegroupSeries(model, k_Root, true, true);
    // The items are fetched again and looked up by name, as the pointers from before the regroup
    // may no longer be valid.
    for (const TStripItemDataObj *item : model.Items()) {
        if (item->DestName == "IMG_0000.JPG") {
            EXPECT_FALSE(model.IsChecked(item));
        }
        if (item->DestName == "IMG_0001.JPG") {
            EXPECT_TRUE(model.IsChecked(item));
        }
    }
    EXPECT_EQ(model.ItemCount(), 4);
}

TEST(SeriesGrouping, AStopLosesNoPicture)
{
    TSeriesGrouping grouping;
    std::vector<int> reports;
    grouping.Progress = [&](int grouped, int total, bool &stop) {
        reports.push_back(grouped);
        EXPECT_EQ(total, 30);
        // The report with nothing grouped lets the work begin; the first one after that asks it to
        // stop.
        stop = grouped > 0;
    };
    TStripModel model;
    TStripItems items;
    for (int b = 0; b < 5; ++b)
        for (int i = 0; i < 6; ++i)
            items.push_back(ItemShotAndWrittenAt(k_Root + QString("%1_%2.JPG").arg(b).arg(i),
                                                 k_Start + b / 24.0 + i * k_SecondInDays));
    grouping.RegroupItems(model, 5, k_Root, true, std::move(items));
    // The five bursts lie an hour apart and would make five groups by the hour. After the stop the
    // pictures not yet grouped still go into the model, so there are two groups with all 30
    // pictures, and the last report counts all of them.
    EXPECT_EQ(model.GroupCount(), 2);
    EXPECT_EQ(model.ItemCount(), 30);
    EXPECT_EQ(reports.back(), 30);
}
