/*
 * Fills a TDateTree from a small catalogue and checks which nodes it lists, which one is current
 * and which rows its selection stands for. Reload reads the years, Expand adds the months of one
 * year, and the selected nodes then decide what BuildCondition and BuildRequest return. Shape
 * turns the listed nodes into one string and FileNames turns a condition into the names of the
 * matching rows, so both can be compared as text. The tests write to the catalogue directly and
 * call Reload when the nodes should follow.
 */
#include "browser/DateTree.h"
#include "NavigatorTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test::navigators;

namespace {

// Noon is the default, so a plain date lies well inside its day. Tests about the edge of a range
// pass the hour, such as 0 or 23.
TDateTime D(int year, int month, int day, int hour = 12)
{
    return DateTime::Encode(year, month, day, hour);
}

// Captions of every node in tree order, months indented.
QString Shape(const TDateTree &tree)
{
    QStringList captions;
    for (const TDateNode *node : tree.Nodes())
        captions.append((node->IsYear() ? QString() : QStringLiteral("  ")) + node->Caption);
    return captions.join(QLatin1Char('|'));
}

// Matches on the node's date because the caption also carries a count, as in "2008 (3)". The
// pointer is borrowed from the tree, and it is null when the year has no node.
TDateNode *Year(TDateTree &tree, int year)
{
    for (const auto &node : tree.Years())
        if (DateTime::ToQDateTime(node->Date).date().year() == year)
            return node.get();
    return nullptr;
}

class DateTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Captions contain month names, so the locale is fixed to get "March" and "December" on
        // any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Two shots in March 2008, one at the very end of 2008, one in 2010
        // and a deleted one in 2009 that no view shows.
        march1 = AddRow(db, {"march1.jpg", D(2008, 3, 1, 0)});
        // The last hour of the month: a range for March that stopped at the start of the 31st
        // would lose this row.
        AddRow(db, {"march2.jpg", D(2008, 3, 31, 23)});
        AddRow(db, {"newyear.jpg", DateTime::Encode(2008, 12, 31, 23, 59, 59)});
        AddRow(db, {"gone.jpg", D(2009, 6, 1), 0, 100, ".JPG", "", "", true});
        AddRow(db, {"summer.jpg", D(2010, 7, 14)});
    }

    TCatalogueFixture db;
    // Row id of march1.jpg, kept so that a test can mark exactly this row as deleted.
    qint64 march1 = 0;
};

} // namespace

TEST_F(DateTreeTest, FirstFillHasYearsWithCountsAndSelectsTheLast)
{
    TDateTree tree(&db.Connection());
    tree.Reload();
    // 2008 counts the two March shots and the one of 31 December. 2009 gets no node, as its one
    // row is deleted.
    EXPECT_EQ(Shape(tree), QStringLiteral("2008 (3)|2010 (1)"));
    ASSERT_NE(tree.Current(), nullptr);
    EXPECT_EQ(tree.Current(), Year(tree, 2010));
    EXPECT_TRUE(tree.Current()->Selected);
    EXPECT_EQ(FileNames(db, tree.BuildCondition()), QStringLiteral("summer.jpg"));
    EXPECT_EQ(tree.BuildRequest().Source, TViewRequest::vsDate);
    EXPECT_FALSE(tree.BuildRequest().Key.isEmpty());
}

TEST_F(DateTreeTest, ExpandingAYearListsItsMonths)
{
    TDateTree tree(&db.Connection());
    tree.Reload();
    tree.Expand(Year(tree, 2008));
    EXPECT_EQ(Shape(tree), QStringLiteral("2008 (3)|  March (2)|  December (1)|2010 (1)"));
    // Collapsing takes the months out of the list, while the year keeps its count of 3.
    tree.Collapse(Year(tree, 2008));
    EXPECT_EQ(Shape(tree), QStringLiteral("2008 (3)|2010 (1)"));
}

TEST_F(DateTreeTest, SelectionsGiveTheRowsOfEveryRange)
{
    TDateTree tree(&db.Connection());
    tree.Reload();
    TDateNode *y2008 = Year(tree, 2008);
    tree.Expand(y2008);
    // Children holds just the months that have rows, in calendar order, so December directly
    // follows March at index 1.
    TDateNode *march = y2008->Children[0].get();
    TDateNode *december = y2008->Children[1].get();
    const struct
    {
        std::vector<TDateNode *> Selected;
        const char *Files;
    } cases[] = {
        {{march}, "march1.jpg march2.jpg"},
        {{december}, "newyear.jpg"},
        {{march, Year(tree, 2010)}, "march1.jpg march2.jpg summer.jpg"},
        // a year with one of its months shows the whole year, once
        {{y2008, march}, "march1.jpg march2.jpg newyear.jpg"},
    };
    for (const auto &c : cases) {
        // Reload leaves 2010 selected and SetSelected adds to what is there, so without this call
        // rows of 2010 or of the previous case would slip into the result.
        tree.ClearSelection();
        for (TDateNode *node : c.Selected)
            tree.SetSelected(node, true);
        EXPECT_EQ(FileNames(db, tree.BuildCondition()), QLatin1String(c.Files)) << c.Files;
    }
}

TEST_F(DateTreeTest, DeletedRowsStayOutOfEveryRange)
{
    // The deleted row of 2009 lies inside the second range of an OR group.
    TDateTree tree(&db.Connection());
    tree.Reload();
    // Both rows arrive after Reload, so the condition itself has to keep them out. If the test for
    // deleted rows were bound to just one of two ranges joined by OR, the other range would let
    // its deleted row through.
    AddRow(db, {"gone2010.jpg", D(2010, 8, 1), 0, 100, ".JPG", "", "", true});
    AddRow(db, {"gone2008.jpg", D(2008, 8, 1), 0, 100, ".JPG", "", "", true});
    tree.ClearSelection();
    tree.SetSelected(Year(tree, 2008), true);
    tree.SetSelected(Year(tree, 2010), true);
    EXPECT_EQ(FileNames(db, tree.BuildCondition()), QStringLiteral("march1.jpg march2.jpg newyear.jpg summer.jpg"));
}

TEST_F(DateTreeTest, NothingSelectedIsAnEmptyView)
{
    TDateTree tree(&db.Connection());
    tree.Reload();
    tree.ClearSelection();
    // With no range to ask for, the SQL text is empty; it does not turn into a condition that
    // matches the whole catalogue.
    EXPECT_TRUE(tree.BuildCondition().Sql.empty());
    EXPECT_TRUE(tree.BuildRequest().IsEmpty());
}

TEST_F(DateTreeTest, EmptyCatalogueHasNoYears)
{
    TCatalogueFixture empty(TCatalogueFixture::TContext::Existing);
    TDateTree tree(&empty.Connection());
    tree.Reload();
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(tree.Current(), nullptr);
    EXPECT_TRUE(tree.BuildRequest().IsEmpty());
}

TEST_F(DateTreeTest, RefreshFollowsTheCatalogue)
{
    TDateTree tree(&db.Connection());
    tree.Reload();
    tree.Expand(Year(tree, 2008));
    tree.SetCurrent(Year(tree, 2008)->Children[0].get()); // March

    // A new year arrives, March loses a shot, 2010 loses its only one.
    AddRow(db, {"spring.jpg", D(2012, 4, 2)});
    db.Helper().WriteSql("UPDATE ARCHIV SET DELETED = 1 WHERE ID = :ID", {{":ID", static_cast<long long>(march1)}});
    db.Helper().WriteSql("UPDATE ARCHIV SET DELETED = 1 WHERE FILENAME = 'summer.jpg'", {});
    tree.Reload();
    // 2008 is still expanded after Reload. Its count drops from 3 to 2 and March from 2 to 1, 2010
    // goes with its last row, and 2012 joins at the end.
    EXPECT_EQ(Shape(tree), QStringLiteral("2008 (2)|  March (1)|  December (1)|2012 (1)"));
    ASSERT_NE(tree.Current(), nullptr);
    EXPECT_EQ(tree.Current()->Caption, QStringLiteral("March (1)")) << "the current month stays current";

    // The current year leaves: the last year takes its place.
    db.Helper().WriteSql("UPDATE ARCHIV SET DELETED = 1 WHERE EXIFDATETIME < :END", {{":END", D(2009, 1, 1, 0)}});
    // The update before this covers what is left of 2008, including the shot at 23:59:59, because
    // its bound is midnight of 1 January 2009. The current month thus loses its node.
    tree.Reload();
    EXPECT_EQ(Shape(tree), QStringLiteral("2012 (1)"));
    EXPECT_EQ(tree.Current(), Year(tree, 2012));
    EXPECT_EQ(FileNames(db, tree.BuildCondition()), QStringLiteral("spring.jpg"));
}

TEST_F(DateTreeTest, CollapsingGivesTheCurrentMonthsPlaceToItsYear)
{
    TDateTree tree(&db.Connection());
    tree.Reload();
    TDateNode *y2008 = Year(tree, 2008);
    tree.Expand(y2008);
    tree.SetCurrent(y2008->Children[1].get());
    tree.Collapse(y2008);
    EXPECT_EQ(tree.Current(), y2008);
    // A year node stands for its first instant, so hour 0 is passed here in place of the default
    // noon.
    EXPECT_EQ(tree.GetSelectedDate(), D(2008, 1, 1, 0));
}
