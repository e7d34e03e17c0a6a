/*
 * Drops of pictures, folders and categories are run through TDropOperation against a temporary
 * catalogue and real files on disk. A drop of pictures or a category onto a folder takes two
 * steps: a Plan method works out sources and target folders, then the static RunTransfer copies or
 * moves them and turns to the questions object when a name is taken. Category and rating drops
 * change the catalogue directly, and the tests read it back. Several checks build on what earlier
 * lines of the same test left behind, so their order matters.
 */
#include "browser/DropOperation.h"
#include "browser/RecordingFileQuestions.h"
#include "database/ScannerTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Puts a category path below the common root: P("Trips/Sea") gives "cap_my_albums/Trips/Sea".
QString P(const char *below)
{
    return QStringLiteral("cap_my_albums/") + QString::fromUtf8(below);
}

// Stands for a picture dragged out of the catalogue. The id identifies it; refId is its membership
// row in the category it came from, or 0 for none. The path may be false on purpose.
TDropEntry Dragged(int id, int refId, const QString &path)
{
    TDropEntry entry;
    entry.Decoded = true;
    entry.Item.Id = id;
    entry.Item.RefId = refId;
    entry.Item.FullPath = path;
    return entry;
}

// Stands for a file dropped from another program: without an id, its path is the one way to find
// the picture.
TDropEntry Plain(const QString &path)
{
    TDropEntry entry;
    entry.Item.FullPath = path;
    return entry;
}

// Two folders on disk with catalogued pictures, and a category tree:
//   Trips (a), Trips/Sea (b), Best
class DropOperationTest : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so changes never leak into the next
    // one. Afterwards a is in Trips, b is in Sea and Best is empty.
    void SetUp() override
    {
        root = test::MakeTempFolder(QStringLiteral("drops"));
        src = root + QStringLiteral("/src/");
        dst = root + QStringLiteral("/dst/");
        QDir().mkpath(src);
        QDir().mkpath(dst);
        ASSERT_TRUE(test::WriteFile(src + QStringLiteral("a.jpg"), "aaaa"));
        ASSERT_TRUE(test::WriteFile(src + QStringLiteral("b.jpg"), "bbbb"));
        a = int(db.AddRow(src, QStringLiteral("a.jpg")));
        b = int(db.AddRow(src, QStringLiteral("b.jpg")));
        TDataBaseHelper h = db.Helper();
        trips = h.AddVirtualFolder(0, QStringLiteral("Trips"), P("Trips"));
        sea = h.AddVirtualFolder(trips, QStringLiteral("Sea"), P("Trips/Sea"));
        best = h.AddVirtualFolder(0, QStringLiteral("Best"), P("Best"));
        // These membership ids become the refId of dragged items, which tells a move what to take
        // away.
        tripsA = h.AddItemToVirtualFolder(QString(), QString(), trips, a);
        seaB = h.AddItemToVirtualFolder(QString(), QString(), sea, b);
    }

    bool IsMember(int category, int item) { return db.Helper().IsItemInVirtualFolder(category, item); }
    int Rating(int id) { return int(db.Int("SELECT RATING FROM ARCHIV WHERE ID = :ID", {{":ID", id}})); }

    TCatalogueFixture db;
    test::TRecordingFileQuestions questions;
    QString root, src, dst;
    int a = 0, b = 0, trips = 0, sea = 0, best = 0, tripsA = 0, seaB = 0;
};

TEST_F(DropOperationTest, ImagesOntoAFolderCopyOrMoveTheCataloguedFilesOnly)
{
    TDataBaseHelper h = db.Helper();
    TDropOperation op(h);
    // The entries are a known id with a false path, an unknown id, an existing file and a missing
    // one. The plan keeps the first and third, and takes the first one's path from the catalogue,
    // not from the entry.
    const TDropEntries entries = {Dragged(a, 0, QStringLiteral("/elsewhere/lie.jpg")), Dragged(99999, 0, QString()),
                                  Plain(src + QStringLiteral("b.jpg")), Plain(root + QStringLiteral("/none.jpg"))};
    const TFileTransfer copy = op.PlanImagesOntoFolder(entries, dst);
    EXPECT_EQ(copy.Sources, QStringList({src + QStringLiteral("a.jpg"), src + QStringLiteral("b.jpg")}));
    ASSERT_TRUE(TDropOperation::RunTransfer(copy, false, questions));
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("a.jpg")));

    // Already in the target folder: nothing to do.
    EXPECT_TRUE(op.PlanImagesOntoFolder(entries, src).Sources.isEmpty());

    // An existing name is never overwritten unasked: cancelled at the question, all stays.
    ASSERT_TRUE(test::WriteFile(dst + QStringLiteral("a.jpg"), "keep"));
    // No Answer has been set, and the default one cancels, so RunTransfer returns false instead of
    // skipping the file.
    TFileTransfer move = op.PlanImagesOntoFolder({entries[0]}, dst);
    EXPECT_FALSE(TDropOperation::RunTransfer(move, true, questions));
    EXPECT_EQ(questions.Asked, QStringList({QStringLiteral("clash %1a.jpg %2a.jpg").arg(src, dst)}));
    EXPECT_EQ(test::ReadFile(dst + QStringLiteral("a.jpg")), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("a.jpg")));

    // This folder does not exist yet, so it has to be created on the way.
    const QString other = root + QStringLiteral("/other/");
    move = op.PlanImagesOntoFolder({entries[0]}, other);
    ASSERT_TRUE(TDropOperation::RunTransfer(move, true, questions));
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("a.jpg")));
    EXPECT_EQ(test::ReadFile(other + QStringLiteral("a.jpg")), QByteArray("aaaa"));

    // A progress callback returning false stops the planning. RunTransfer then refuses the
    // cancelled plan rather than copy whatever was gathered.
    op.SetProgress([](int, int) { return false; });
    const TFileTransfer cancelled = op.PlanImagesOntoFolder(entries, dst);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_FALSE(TDropOperation::RunTransfer(cancelled, false, questions));
}

TEST_F(DropOperationTest, AnAnswerForAllStandsForTheRestOfItsOperationOnly)
{
    ASSERT_TRUE(test::WriteFile(dst + QStringLiteral("a.jpg"), "old a"));
    ASSERT_TRUE(test::WriteFile(dst + QStringLiteral("b.jpg"), "old b"));
    TFileTransfer transfer;
    transfer.Sources = QStringList({src + QStringLiteral("a.jpg"), src + QStringLiteral("b.jpg")});
    // Runs parallel to Sources, one target folder for each file, hence dst twice.
    transfer.TargetFolders = QStringList({dst, dst});
    // With the flag true, KeepBoth also settles the second clash, so two taken names cost one
    // question. The newcomer gets a number and the old file stays.
    questions.Answer = {TConflictAnswer::KeepBoth, true};
    ASSERT_TRUE(TDropOperation::RunTransfer(transfer, false, questions));
    EXPECT_EQ(questions.Asked.size(), 1);
    EXPECT_EQ(test::ReadFile(dst + QStringLiteral("a_1.jpg")), QByteArray("aaaa"));
    EXPECT_EQ(test::ReadFile(dst + QStringLiteral("b_1.jpg")), QByteArray("bbbb"));
    EXPECT_EQ(test::ReadFile(dst + QStringLiteral("b.jpg")), QByteArray("old b"));

    // The next drop asks again.
    questions.Answer = {TConflictAnswer::Skip, false};
    // With the flag false both clashes are asked: 1 earlier question plus 2 makes 3. Skipping
    // still counts as success, but a skipped source must stay even on a move.
    ASSERT_TRUE(TDropOperation::RunTransfer(transfer, true, questions));
    EXPECT_EQ(questions.Asked.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("a.jpg")));
    // As a_1.jpg is taken by now, a KeepBoth still in force would have produced a_2.jpg.
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("a_2.jpg")));
}

TEST_F(DropOperationTest, AFolderOntoItsNamesakeMergesAndAsksForEachTakenName)
{
    // The target already has a src folder with its own a.jpg, while b.jpg is free there, so one
    // question is expected.
    const QString other = root + QStringLiteral("/other/src/");
    QDir().mkpath(other);
    ASSERT_TRUE(test::WriteFile(other + QStringLiteral("a.jpg"), "old a"));
    questions.Answer = {TConflictAnswer::Replace, false};
    EXPECT_EQ(TDropOperation::FolderOntoFolder(src, root + QStringLiteral("/other"), true, questions),
              root + QStringLiteral("/other/src"));
    EXPECT_EQ(questions.Asked, QStringList({QStringLiteral("clash %1a.jpg %2a.jpg").arg(src, other)}));
    EXPECT_EQ(test::ReadFile(other + QStringLiteral("a.jpg")), QByteArray("aaaa"));
    EXPECT_EQ(test::ReadFile(other + QStringLiteral("b.jpg")), QByteArray("bbbb"));
    EXPECT_FALSE(QFileInfo::exists(src));
}

TEST_F(DropOperationTest, ImagesIntoACategoryLeaveTheirOldOneOnlyOnAMoveBetweenCategories)
{
    TDataBaseHelper h = db.Helper();
    TDropOperation op(h);
    // The rows share one catalogue and run in order. In the second, source and target are the same
    // category, so taking the old membership away would drop the picture from Trips altogether.
    struct
    {
        const char *Name;
        bool RemoveOld;
        int Item, Membership, From, Target;
        bool StillInSource;
    } cases[] = {
        {"copy from a category", false, a, tripsA, trips, best, true},
        {"move onto its own category", true, a, tripsA, trips, trips, true},
        {"move to another category", true, b, seaB, sea, best, false},
    };
    for (const auto &c : cases) {
        const TCategoryDropResult r = op.ImagesOntoCategory({Dragged(c.Item, c.Membership, QString())},
                                                            h.GetVirtualFolderPath(c.Target), c.Target, c.RemoveOld);
        EXPECT_EQ(r.AddedItems, QList<int>({c.Item})) << c.Name;
        EXPECT_TRUE(IsMember(c.Target, c.Item)) << c.Name;
        EXPECT_EQ(IsMember(c.From, c.Item), c.StillInSource) << c.Name;
    }
    // A file name from another program is found by its path.
    const TCategoryDropResult r =
        op.ImagesOntoCategory({Plain(src + QStringLiteral("a.jpg"))}, P("Trips/Sea"), -1, true);
    // With -1 as id the category is found by its path. A move was asked for, but the entry names
    // no old membership, so a stays in Trips too.
    EXPECT_EQ(r.AddedItems, QList<int>({a}));
    EXPECT_TRUE(IsMember(sea, a));
    EXPECT_TRUE(IsMember(trips, a));
}

TEST_F(DropOperationTest, ACategoryNeverGoesIntoItselfAndCopiesWithItsSubtree)
{
    TDataBaseHelper h = db.Helper();
    TDropOperation op(h);
    // The last argument is true for a copy, false for a move. A copy is refused here too, as the
    // subtree would otherwise have to contain itself.
    EXPECT_FALSE(op.CategoryOntoCategory(trips, P("Trips"), true));
    EXPECT_FALSE(op.CategoryOntoCategory(trips, P("Trips/Sea"), false));
    EXPECT_FALSE(op.CategoryOntoCategory(trips, P("Trips/Sea"), true));
    EXPECT_EQ(h.GetVirtualFolderPath(trips), P("Trips"));

    ASSERT_TRUE(op.CategoryOntoCategory(trips, P("Best"), true));
    const int copied = h.GetVirtualFolderByPath(P("Best/Trips")).Id;
    const int copiedSea = h.GetVirtualFolderByPath(P("Best/Trips/Sea")).Id;
    ASSERT_GT(copied, 0);
    ASSERT_GT(copiedSea, 0);
    EXPECT_TRUE(IsMember(copied, a));
    EXPECT_TRUE(IsMember(copiedSea, b));
    EXPECT_TRUE(IsMember(trips, a));
    // A second copy would give two categories one path.
    EXPECT_FALSE(op.CategoryOntoCategory(trips, P("Best"), true));

    // The bare root as target moves Sea to the top level; its id and pictures stay, its path
    // changes.
    ASSERT_TRUE(op.CategoryOntoCategory(sea, QStringLiteral("cap_my_albums"), false));
    EXPECT_EQ(h.GetVirtualFolderPath(sea), P("Sea"));
    EXPECT_TRUE(IsMember(sea, b));
}

TEST_F(DropOperationTest, ACategoryBecomesFoldersOfSingleSafeNamesBelowTheTarget)
{
    TDataBaseHelper h = db.Helper();
    TDropOperation op(h);
    // Names an old catalogue may hold that would climb out of the target.
    const int up = h.AddVirtualFolder(sea, QStringLiteral(".."), P("Trips/Sea/.."));
    // Now a is in two categories of the tree and b in one, which gives the three sources expected
    // below.
    h.AddItemToVirtualFolder(QString(), QString(), up, a);
    QString top;
    const TFileTransfer t = op.PlanCategoryOntoFolder(trips, dst, top);
    EXPECT_EQ(top, dst + QStringLiteral("Trips"));
    ASSERT_EQ(t.Sources.size(), 3);
    // The prefix alone would also accept "Trips/Sea/../", so the exact replacement name is checked
    // as well.
    for (const QString &folder : t.TargetFolders)
        EXPECT_TRUE(folder.startsWith(dst + QStringLiteral("Trips/"))) << folder.toStdString();
    EXPECT_TRUE(t.TargetFolders.contains(dst + QStringLiteral("Trips/Sea/_../")));
    ASSERT_TRUE(TDropOperation::RunTransfer(t, false, questions));
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("Trips/a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("Trips/Sea/b.jpg")));
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("Trips/Sea/_../a.jpg")));

    // Names made only of dots get an underscore in front, empty or blank ones become a single
    // underscore, and a tab is replaced where it stands.
    struct
    {
        const char *In, *Out;
    } names[] = {{"Sea", "Sea"}, {"..", "_.."}, {".", "_."}, {"", "_"}, {" ", "_"}, {"a\tb", "a_b"}};
    for (const auto &n : names)
        EXPECT_EQ(TDropOperation::FolderComponent(QString::fromUtf8(n.In)), QString::fromUtf8(n.Out)) << n.In;
}

TEST_F(DropOperationTest, AFolderNeverGoesIntoItselfOrItsSubfolder)
{
    QDir().mkpath(src + QStringLiteral("sub"));
    // An empty result reports the refusal, and the picture must still be in its place.
    EXPECT_TRUE(TDropOperation::FolderOntoFolder(src, src, true, questions).isEmpty());
    EXPECT_TRUE(TDropOperation::FolderOntoFolder(src, src + QStringLiteral("sub"), true, questions).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("a.jpg")));
    const QString moved = TDropOperation::FolderOntoFolder(src, dst, true, questions);
    EXPECT_EQ(moved, dst + QStringLiteral("src"));
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("src/a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(src));
}

TEST_F(DropOperationTest, RatingsOutsideZeroToFiveAreRefused)
{
    // -1 means no valid rating. Blanks around the digit are accepted; the last text exceeds a
    // 32-bit int and must fail, not wrap into the range.
    struct
    {
        const char *Text;
        int Rating;
    } texts[] = {{"0", 0}, {"5", 5}, {" 3 ", 3}, {"6", -1}, {"-1", -1}, {"x", -1}, {"", -1}, {"99999999999", -1}};
    for (const auto &t : texts)
        EXPECT_EQ(TDropOperation::ParseRating(QString::fromUtf8(t.Text)), t.Rating) << t.Text;

    TDataBaseHelper h = db.Helper();
    TDropOperation op(h);
    // The rating calls return how many items they changed, so a refused value gives 0.
    EXPECT_EQ(op.RateItems({a}, 7), 0);
    EXPECT_EQ(Rating(a), 0);
    EXPECT_EQ(op.ImagesOntoRating({Dragged(a, 0, QString()), Plain(src + QStringLiteral("b.jpg"))}, 4), 2);
    EXPECT_EQ(Rating(a), 4);
    EXPECT_EQ(Rating(b), 4);
    EXPECT_EQ(op.FolderOntoRating(src, 2), 2);
    EXPECT_EQ(Rating(b), 2);
    EXPECT_EQ(op.FolderOntoRating(src, 9), 0);
}

TEST_F(DropOperationTest, SafePathsComeFromTheCatalogueNotFromTheDragText)
{
    TDataBaseHelper h = db.Helper();
    TDropOperation op(h);
    // For decoded entries the catalogue decides: a yields its stored path and the unknown 99999
    // nothing. The entry that was not decoded keeps its own path.
    const QStringList paths =
        op.SafeDropPaths({Dragged(a, 0, QStringLiteral("/etc/passwd")), Dragged(99999, 0, QStringLiteral("/etc/x")),
                          Plain(QStringLiteral("/home/u/own.jpg"))});
    EXPECT_EQ(paths, QStringList({src + QStringLiteral("a.jpg"), QStringLiteral("/home/u/own.jpg")}));
}

TEST(DropUserOrderTest, SelectedItemsGoBeforeTheTargetAndEqualNeighboursRenumber)
{
    // Before the first item, values count down from it: 10 gives 9, or 8 and 9 for two. Between
    // neighbours the gap is split evenly: for two items between 20 and 50 the step is (50 - 20) /
    // 3 = 10, hence 30 and 40. Neighbours both at 7 leave no gap, so the whole list is numbered
    // from 1 in its new order.
    struct
    {
        const char *Name;
        QList<double> Values;
        int Target;
        QList<int> Selected;
        QList<double> After; // every value once the changes are applied
    } cases[] = {
        {"onto the first item", {10, 20, 30}, 0, {2}, {10, 20, 9}},
        {"two onto the first", {10, 20, 30, 40}, 0, {2, 3}, {10, 20, 8, 9}},
        {"between neighbours", {10, 20, 30}, 2, {0}, {25, 20, 30}},
        {"two between, in order", {10, 20, 50, 60}, 2, {0, 3}, {30, 20, 50, 40}},
        {"equal neighbours renumber", {5, 7, 7, 9}, 2, {3}, {1, 2, 4, 3}},
        {"first selected is the target", {1, 2, 3}, 1, {1, 2}, {1, 2, 3}},
    };
    for (const auto &c : cases) {
        QList<double> values = c.Values;
        // The plan lists changes by index, so items it leaves out keep their old value.
        for (const TSortChange &change : TDropOperation::PlanUserOrder(c.Values, c.Target, c.Selected))
            values[change.Index] = change.Value;
        EXPECT_EQ(values, c.After) << c.Name;
    }
}

} // namespace
