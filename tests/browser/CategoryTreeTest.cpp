/*
 * Tests the category tree against a real catalogue. The tree holds nodes only for opened levels,
 * while adding, renaming, moving and deleting write to the catalogue and then adjust nodes and
 * selection. The tests therefore look at both sides: the nodes through Shape and FindById, the
 * stored rows through the helper's paths, parents and memberships. Changes made directly through
 * the helper reach the nodes after a Reload.
 */
#include "browser/CategoryTree.h"
#include "database/ScannerTestSupport.h"
#include "shared/IntegerList.h"
#include "support/TestImages.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// The tree's nodes in tree order, each as its path below the root.
std::string Shape(const TCategoryTree &tree)
{
    // The root is left out and its key is cut from each path, so "cap_my_albums/Trips/Sea" is
    // listed as "Trips/Sea". Categories below a collapsed node do not appear.
    QStringList paths;
    for (const TCategoryNode *node : tree.Nodes())
        if (!node->IsRoot())
            paths.append(TCategoryTree::GetNodePath(node).section(QLatin1Char('/'), 1));
    return paths.join(QStringLiteral(", ")).toStdString();
}

// Puts the root's key in front of a path below it, which is the form in which the catalogue stores
// category paths.
QString P(const char *below)
{
    return QStringLiteral("cap_my_albums/") + QString::fromUtf8(below);
}

// A catalogue with a small category tree and three pictures:
//   Trips/Sea/2008, Trips/Mountains, Best
// a.jpg is in Sea and Best, b.jpg in 2008, c.jpg in Mountains.
class CategoryTreeTest : public ::testing::Test
{
protected:
    // A parent is added before its children because they need its id. The order matters as well:
    // siblings are listed in the order they were added, and the tests expect that order.
    void SetUp() override
    {
        TDataBaseHelper h = db.Helper();
        trips = h.AddVirtualFolder(0, QStringLiteral("Trips"), P("Trips"));
        sea = h.AddVirtualFolder(trips, QStringLiteral("Sea"), P("Trips/Sea"));
        sea2008 = h.AddVirtualFolder(sea, QStringLiteral("2008"), P("Trips/Sea/2008"));
        mountains = h.AddVirtualFolder(trips, QStringLiteral("Mountains"), P("Trips/Mountains"));
        best = h.AddVirtualFolder(0, QStringLiteral("Best"), P("Best"));
        a = static_cast<int>(db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg")));
        b = static_cast<int>(db.AddRow(QStringLiteral("/p/"), QStringLiteral("b.jpg")));
        c = static_cast<int>(db.AddRow(QStringLiteral("/p/"), QStringLiteral("c.jpg")));
        h.AddItemToVirtualFolder(QString(), QString(), sea, a);
        h.AddItemToVirtualFolder(QString(), QString(), best, a);
        h.AddItemToVirtualFolder(QString(), QString(), sea2008, b);
        h.AddItemToVirtualFolder(QString(), QString(), mountains, c);
    }

    int CategoryCount() { return static_cast<int>(db.Int("SELECT COUNT(*) FROM VIRTUALFOLDERS")); }
    QString PathOf(int id) { return db.Helper().GetVirtualFolderPath(id); }
    bool IsMember(int category, int item) { return db.Helper().IsItemInVirtualFolder(category, item); }
    // Besides finding the node, this makes it current and expands the categories above it, but not
    // the node itself.
    TCategoryNode *Open(TCategoryTree &tree, const char *below)
    {
        TCategoryNode *node = tree.SelectPath(P(below));
        EXPECT_NE(node, nullptr) << below;
        return node;
    }

    // A fresh catalogue for each test, since the fixture is built anew every time. The numbers
    // below are the ids that SetUp got from it.
    TCatalogueFixture db;
    int trips = 0, sea = 0, sea2008 = 0, mountains = 0, best = 0;
    int a = 0, b = 0, c = 0;
};

} // namespace

TEST_F(CategoryTreeTest, TheRootIsCurrentAndExpandedWithTheFirstLevelInCatalogueOrder)
{
    TCategoryTree tree(&db.Connection());
    TCategoryNode *root = tree.Root();
    EXPECT_EQ(tree.Current(), root);
    EXPECT_EQ(root->ID, 0);
    EXPECT_EQ(root->ParentID, -1);
    EXPECT_EQ(root->ImageIndex, TCategoryTree::k_RootImage);
    EXPECT_TRUE(root->Expanded);
    EXPECT_TRUE(root->HasChildren);
    EXPECT_EQ(Shape(tree), "Trips, Best");
    // Children are read when a node opens, with their flags, and freed when it closes.
    TCategoryNode *tripsNode = tree.FindById(trips);
    // Trips is still collapsed here, so the flag is known before the children themselves are read.
    EXPECT_TRUE(tripsNode->HasChildren);
    EXPECT_FALSE(tree.FindById(best)->HasChildren);
    EXPECT_EQ(tripsNode->ImageIndex, TCategoryTree::k_CategoryImage);
    tree.Expand(tripsNode);
    EXPECT_EQ(Shape(tree), "Trips, Trips/Sea, Trips/Mountains, Best");
    // The current node lies below the one that is closed next. As closing frees it, the selection
    // has to move up to Trips.
    tree.SetCurrent(tree.FindById(mountains));
    tree.Collapse(tripsNode);
    EXPECT_EQ(tree.FindById(sea), nullptr);
    EXPECT_EQ(tree.Current(), tripsNode);
}

// The root is no stored category: its id is 0, which first-level categories carry as their parent.
// Mode 1 adds below the current node, which is the root in a new tree.
TEST_F(CategoryTreeTest, AFirstLevelCategoryIsStoredUnderTheRootKeyAndBecomesCurrent)
{
    TCategoryTree tree(&db.Connection());
    const TCategoryEditResult added = tree.AddCategory(1, QStringLiteral("  Travel "));
    ASSERT_TRUE(added.Done);
    ASSERT_NE(added.Node, nullptr);
    EXPECT_EQ(tree.Current(), added.Node);
    EXPECT_EQ(added.Node->Name, QStringLiteral("Travel"));
    EXPECT_EQ(added.Node->ImageIndex, TCategoryTree::k_CategoryImage);
    const TVirtualFolderRef ref = db.Helper().GetVirtualFolderByPath(P("Travel"));
    EXPECT_EQ(ref.Id, added.Node->ID);
    EXPECT_EQ(ref.ParentId, 0);
}

TEST_F(CategoryTreeTest, AddingUnderACollapsedCategoryExpandsItAndUnderAnOpenOneSelectsTheNewNode)
{
    TCategoryTree tree(&db.Connection());
    TCategoryNode *tripsNode = tree.FindById(trips);
    ASSERT_FALSE(tripsNode->Expanded);
    // Trips is current but closed, so the first new category opens it and Trips stays selected.
    // The second finds it open and is selected itself.
    tree.SetCurrent(tripsNode);
    const TCategoryEditResult first = tree.AddCategory(1, QStringLiteral("Desert"));
    ASSERT_TRUE(first.Done);
    EXPECT_TRUE(tripsNode->Expanded);
    EXPECT_EQ(tree.Current(), tripsNode);
    EXPECT_EQ(Shape(tree), "Trips, Trips/Sea, Trips/Mountains, Trips/Desert, Best");

    // Trips is still the current node, so this one goes under it too.
    const TCategoryEditResult second = tree.AddCategory(1, QStringLiteral("Lakes"));
    ASSERT_TRUE(second.Done);
    EXPECT_EQ(TCategoryTree::GetNodePath(tree.Current()), P("Trips/Lakes"));

    // Mode 0 adds a sibling of the current category.
    tree.AddCategory(0, QStringLiteral("Rivers"));
    EXPECT_EQ(TCategoryTree::GetNodePath(tree.Current()), P("Trips/Rivers"));
}

TEST_F(CategoryTreeTest, RefusedNamesWriteNothingAndSayWhy)
{
    struct TCase
    {
        const char *Typed;
        const char *Key; // "" for a silent refusal
    };
    const std::vector<TCase> cases = {
        {"", ""},
        {"   ", ""},
        {".", "mess_category_name_invalid"},
        {"..", "mess_category_name_invalid"},
        {"../../etc", "mess_category_name_invalid"},
        {"a\nb", "mess_category_name_invalid"},
        {"Sea", "mess_category_name_exists"},
        {" Mountains", "mess_category_name_exists"},
    };
    TCategoryTree tree(&db.Connection());
    // Trips must be current, because "Sea" and "Mountains" are refused only as siblings of the new
    // name.
    tree.SetCurrent(tree.FindById(trips));
    const int before = CategoryCount();
    for (const TCase &c : cases) {
        const TCategoryEditResult result = tree.AddCategory(1, QString::fromUtf8(c.Typed));
        EXPECT_FALSE(result.Done) << c.Typed;
        EXPECT_EQ(result.MessageKey, QString::fromUtf8(c.Key)) << c.Typed;
    }
    // Counted over the whole table, so a row written under any parent would show.
    EXPECT_EQ(CategoryCount(), before);
    // A name used elsewhere in the tree is free under another parent.
    EXPECT_TRUE(tree.AddCategory(1, QStringLiteral("Best")).Done);
}

TEST_F(CategoryTreeTest, RenameCarriesIntoTheSubtreeAndKeepsMembershipsAndRefusesASiblingsName)
{
    TCategoryTree tree(&db.Connection());
    TCategoryNode *seaNode = Open(tree, "Trips/Sea");
    // Opened so that 2008 has a node, whose path is compared after the renaming.
    tree.Expand(seaNode);

    TCategoryEditResult result = tree.RenameCategory(seaNode, QStringLiteral("Mountains"));
    EXPECT_FALSE(result.Done);
    EXPECT_EQ(result.MessageKey, QStringLiteral("mess_category_name_exists"));
    result = tree.RenameCategory(seaNode, QStringLiteral("Sea/Side"));
    EXPECT_EQ(result.MessageKey, QStringLiteral("mess_category_name_invalid"));
    EXPECT_FALSE(tree.RenameCategory(seaNode, QString()).Done);
    EXPECT_FALSE(tree.RenameCategory(tree.Root(), QStringLiteral("Albums")).Done);
    // After four refusals, two for the name's content, one for a sibling and one for the root, the
    // stored path is unchanged.
    EXPECT_EQ(PathOf(sea), P("Trips/Sea"));

    result = tree.RenameCategory(seaNode, QStringLiteral(" Ocean "));
    ASSERT_TRUE(result.Done);
    EXPECT_EQ(seaNode->Name, QStringLiteral("Ocean"));
    EXPECT_EQ(PathOf(sea), P("Trips/Ocean"));
    // The stored paths are full paths, so renaming a category must rewrite those of its
    // descendants as well.
    EXPECT_EQ(PathOf(sea2008), P("Trips/Ocean/2008"));
    EXPECT_EQ(TCategoryTree::GetNodePath(tree.FindById(sea2008)), P("Trips/Ocean/2008"));
    // The same ids still hold the same pictures after the renaming.
    EXPECT_TRUE(IsMember(sea, a));
    EXPECT_TRUE(IsMember(sea2008, b));
    // Letter case alone is a new name: paths compare exactly.
    EXPECT_TRUE(tree.RenameCategory(seaNode, QStringLiteral("OCEAN")).Done);
    EXPECT_EQ(PathOf(sea2008), P("Trips/OCEAN/2008"));
}

TEST_F(CategoryTreeTest, DeleteRefusesTheRootAndParentsAndLeavesThePicturesInTheirOtherCategories)
{
    TCategoryTree tree(&db.Connection());
    TCategoryNode *seaNode = Open(tree, "Trips/Sea");
    // The root and a category with children are refused with different messages.
    EXPECT_EQ(tree.DeleteCategory(tree.Root()).MessageKey, QStringLiteral("mess_delete_root_category"));
    EXPECT_EQ(tree.DeleteCategory(seaNode).MessageKey, QStringLiteral("mess_delete_virtual_folder_err"));
    EXPECT_EQ(PathOf(sea), P("Trips/Sea"));

    // Sea has to be open for FindById to find the node of 2008.
    tree.Expand(seaNode);
    const TCategoryEditResult gone2008 = tree.DeleteCategory(tree.FindById(sea2008));
    ASSERT_TRUE(gone2008.Done);
    // The last child gone: its parent is selected and has no children any more.
    EXPECT_EQ(tree.Current(), seaNode);
    EXPECT_FALSE(seaNode->HasChildren);
    // The helper answers the id -1 for a path that is not stored.
    EXPECT_EQ(db.Helper().GetVirtualFolderByPath(P("Trips/Sea/2008")).Id, -1);

    // Now a leaf; its previous sibling is selected after it.
    TCategoryNode *mountainsNode = tree.FindById(mountains);
    ASSERT_TRUE(tree.DeleteCategory(mountainsNode).Done);
    EXPECT_EQ(tree.Current(), seaNode);
    // Sea is now the last child of Trips, so the selection goes up to the parent instead of to a
    // sibling.
    ASSERT_TRUE(tree.DeleteCategory(seaNode).Done);
    EXPECT_EQ(tree.Current(), tree.FindById(trips));

    // The pictures stay catalogued, a.jpg in Best; the deleted categories
    // list nothing, and a new category of an old name starts empty.
    TDataBaseHelper h = db.Helper();
    for (const int item : {a, b, c})
        EXPECT_TRUE(db.RowExists(item));
    EXPECT_TRUE(IsMember(best, a));
    EXPECT_TRUE(h.GetVirtualFolderItemList(P("Trips")).isEmpty());
    tree.SetCurrent(tree.FindById(trips));
    const TCategoryEditResult again = tree.AddCategory(1, QStringLiteral("Sea"));
    ASSERT_TRUE(again.Done);
    // The new category must get an id of its own. With the old one, membership rows left from the
    // deleted category would fill it again.
    EXPECT_NE(again.Node->ID, sea);
    EXPECT_TRUE(h.GetVirtualFolderItemList(P("Trips/Sea")).isEmpty());
}

TEST_F(CategoryTreeTest, ACategoryIsNeverDroppedOntoItselfOrBelowItself)
{
    // Adds a fourth level, so that a target more than one step below the dragged category is
    // covered.
    const int deep = db.Helper().AddVirtualFolder(sea2008, QStringLiteral("Summer"), P("Trips/Sea/2008/Summer"));
    struct TCase
    {
        int Dragged;
        int Target;
        bool Allowed;
    };
    const std::vector<TCase> cases = {
        {sea, sea, false}, {sea, sea2008, false},  {sea, deep, false}, {trips, deep, false},
        {sea, best, true}, {sea, mountains, true}, {sea, 0, true},     {sea2008, trips, true},
        {deep, sea, true}, {0, best, false},       {sea, 9999, true}, // an unknown target is no descendant
    };
    TCategoryTree tree(&db.Connection());
    // Most of these ids have no node, as the new tree has only its first level open. The answer
    // therefore has to come from the catalogue.
    for (const TCase &c : cases)
        EXPECT_EQ(tree.CanDropCategory(c.Dragged, c.Target), c.Allowed) << c.Dragged << " onto " << c.Target;

    // A damaged catalogue whose parents loop refuses instead of walking forever.
    db.Helper().WriteSql("UPDATE VIRTUALFOLDERS SET PARENT_ID = :P WHERE ID = :ID", {{":P", sea2008}, {":ID", trips}});
    // The parents now run from Sea to Trips to 2008 and back to Sea. Going up from Sea meets
    // neither Best nor the root, so the walk has to notice the loop by itself.
    EXPECT_FALSE(tree.CanDropCategory(best, sea));
}

TEST_F(CategoryTreeTest, MoveTakesTheSubtreeAlongAllOrNothing)
{
    TCategoryTree tree(&db.Connection());
    // 2008 lies below Trips, so the move would cut the whole branch off the root.
    const TCategoryEditResult refused = tree.MoveCategory(trips, sea2008);
    EXPECT_FALSE(refused.Done);
    EXPECT_EQ(refused.MessageKey, QStringLiteral("mess_category_into_itself"));
    EXPECT_EQ(PathOf(trips), P("Trips"));
    EXPECT_EQ(PathOf(sea2008), P("Trips/Sea/2008"));

    ASSERT_TRUE(tree.MoveCategory(sea, best).Done);
    EXPECT_EQ(PathOf(sea), P("Best/Sea"));
    // The path of the descendant changes with the move, while its parent is still Sea. Sea alone
    // gets a new parent.
    EXPECT_EQ(PathOf(sea2008), P("Best/Sea/2008"));
    EXPECT_EQ(db.Helper().GetVirtualFolderByPath(P("Best/Sea/2008")).ParentId, sea);
    EXPECT_EQ(db.Helper().GetVirtualFolderByPath(P("Best/Sea")).ParentId, best);
    EXPECT_TRUE(IsMember(sea, a));
    EXPECT_TRUE(IsMember(sea2008, b));

    // A name the target has already is refused, and so is a move onto the
    // present parent (nothing to do).
    const int otherSea = db.Helper().AddVirtualFolder(0, QStringLiteral("Sea"), P("Sea"));
    EXPECT_EQ(tree.MoveCategory(otherSea, best).MessageKey, QStringLiteral("mess_category_name_exists"));
    EXPECT_EQ(PathOf(otherSea), P("Sea"));
    // Sea is already under Best.
    EXPECT_FALSE(tree.MoveCategory(sea, best).Done);

    // The tree follows on reload: the moved category leaves Trips and shows
    // under Best.
    tree.Expand(tree.FindById(best));
    tree.Expand(tree.FindById(trips));
    // Target 0 is the root, so the path loses the Trips part.
    ASSERT_TRUE(tree.MoveCategory(mountains, 0).Done);
    EXPECT_EQ(PathOf(mountains), P("Mountains"));
    tree.Reload();
    // Categories keep their place in the order wherever they go.
    EXPECT_EQ(Shape(tree), "Trips, Mountains, Best, Best/Sea, Sea");
    // Sea and Mountains have both left, so the flag must be cleared too.
    EXPECT_FALSE(tree.FindById(trips)->HasChildren);
}

// Everything between the opening of the tree and its reload is written past the tree, as another
// part of the program might do.
TEST_F(CategoryTreeTest, ReloadFollowsChangesMadeElsewhere)
{
    TCategoryTree tree(&db.Connection());
    TCategoryNode *seaNode = Open(tree, "Trips/Sea");
    tree.Expand(seaNode);
    // The selected category is the one deleted below, so that the reload has to choose another:
    // its parent.
    tree.SetCurrent(tree.FindById(sea2008));
    TDataBaseHelper h = db.Helper();
    const int lakes = h.AddVirtualFolder(trips, QStringLiteral("Lakes"), P("Trips/Lakes"));
    h.AddVirtualFolder(best, QStringLiteral("Portraits"), P("Best/Portraits"));
    h.DeleteVirtualFolder(sea2008);
    tree.Reload();
    EXPECT_EQ(Shape(tree), "Trips, Trips/Sea, Trips/Mountains, Trips/Lakes, Best");
    EXPECT_EQ(tree.Current(), seaNode);
    // Using the old pointer is intended: nodes of categories that still exist survive a reload.
    EXPECT_FALSE(seaNode->HasChildren);
    // Best was closed, so its new child shows in the flag and not in the shape.
    EXPECT_TRUE(tree.FindById(best)->HasChildren);
    EXPECT_EQ(tree.FindById(lakes)->ImageIndex, TCategoryTree::k_CategoryImage);
}

TEST_F(CategoryTreeTest, SelectPathOpensTheWayAndChangeReportsTheRootOnceInARow)
{
    TCategoryTree tree(&db.Connection());
    // Trips exists and is opened on the way, but the last part matches nothing. The selection then
    // stays where it was.
    EXPECT_EQ(tree.SelectPath(P("Trips/Seaside")), nullptr);
    EXPECT_TRUE(tree.FindById(trips)->Expanded);
    EXPECT_EQ(tree.Current(), tree.Root());
    TCategoryNode *node = tree.SelectPath(P("Trips/Sea/2008"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ID, sea2008);
    EXPECT_EQ(tree.Current(), node);
    EXPECT_FALSE(tree.FindById(best)->Expanded); // off the way

    // The answer tells whether the change is to be reported. A category is reported each time,
    // even twice in a row; the root is not repeated directly after itself.
    EXPECT_TRUE(tree.NodeChanged(node));
    EXPECT_EQ(tree.CurrentPath(), P("Trips/Sea/2008"));
    EXPECT_TRUE(tree.NodeChanged(node));
    EXPECT_TRUE(tree.NodeChanged(tree.Root()));
    EXPECT_EQ(tree.CurrentPath(), QStringLiteral("cap_my_albums"));
    tree.SetCurrent(node); // moved without a report, as a reload may
    // The root was also the last one reported, so this is held back and the current path becomes
    // empty. With the path empty, the next call for the root is reported again.
    EXPECT_FALSE(tree.NodeChanged(tree.Root()));
    EXPECT_TRUE(tree.CurrentPath().isEmpty());
    EXPECT_EQ(tree.Current(), tree.Root()); // not announced, but chosen
    EXPECT_TRUE(tree.NodeChanged(tree.Root()));
    // A category named like the root's key is still reported after the root.
    tree.SetCurrent(tree.Root());
    // The new path is "cap_my_albums/cap_my_albums", which differs from the root's own path even
    // though the names are equal.
    ASSERT_TRUE(tree.AddCategory(1, QStringLiteral("cap_my_albums")).Done);
    EXPECT_TRUE(tree.NodeChanged(tree.Current()));
}

TEST_F(CategoryTreeTest, ItemsGoIntoEveryChosenCategoryOnceAndNeverIntoTheRoot)
{
    TCategoryTree tree(&db.Connection());
    TIntegerList items;
    for (const int item : {a, b, c})
        items.Add(item, QString(), 0, false);
    TIntegerList categories;
    // The root is among the chosen categories on purpose: it must be skipped without stopping the
    // others.
    for (const int category : {0, best, mountains})
        categories.Add(category, QString(), 0, false);
    const qint64 before = db.Int("SELECT COUNT(*) FROM VIRTUALARCHIV");
    tree.AddItemsToCategories(items, categories);
    // a.jpg was in Best and c.jpg in Mountains already: 6 pairs, 4 new rows.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM VIRTUALARCHIV"), before + 4);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM VIRTUALARCHIV WHERE VIRTUAL_ID = 0"), 0);
    for (const int item : {a, b, c}) {
        EXPECT_TRUE(IsMember(best, item));
        EXPECT_TRUE(IsMember(mountains, item));
    }

    // Files dropped onto a category are found by their paths.
    TCategoryNode *seaNode = Open(tree, "Trips/Sea");
    // The answer counts the pictures added. The first file is catalogued and was in 2008 but not
    // in Sea itself; the second is not in the catalogue and is passed over.
    EXPECT_EQ(tree.AddFilesToCategory({QStringLiteral("/p/b.jpg"), QStringLiteral("/p/none.jpg")}, seaNode), 1);
    EXPECT_TRUE(IsMember(sea, b));
    EXPECT_EQ(tree.AddFilesToCategory({QStringLiteral("/p/b.jpg")}, tree.Root()), 0);
}

TEST_F(CategoryTreeTest, APngKeepsItsSizeAndOtherImagesBecomeSmallPicturesWithWhiteTransparent)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("icons"));
    const QString png = folder + QStringLiteral("/star.PNG");
    // The sides differ and are larger than 16, so a scaled or squared picture would be noticed.
    // The capital extension checks that a PNG is recognised regardless of letter case.
    const QByteArray pngBytes = test::QtEncode(test::UprightPattern(24, 20), "PNG");
    ASSERT_TRUE(test::WriteFile(png, pngBytes));
    const QString jpeg = folder + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(test::WriteFile(jpeg, test::MakeJpeg(64, 64)));

    TCategoryTree tree(&db.Connection());
    EXPECT_FALSE(tree.ChangeCategoryIcon(png)); // the root is no category
    TCategoryNode *bestNode = tree.FindById(best);
    tree.SetCurrent(bestNode);
    ASSERT_TRUE(tree.ChangeCategoryIcon(png));
    EXPECT_EQ(bestNode->ImageIndex, TCategoryTree::k_FirstIconIndex);
    EXPECT_EQ(tree.IconImage(bestNode->ImageIndex).size(), QSize(24, 20));
    const int pngIcon = db.Helper().GetVirtualFolderByPath(P("Best")).IconId;
    // The file's bytes are stored unchanged, not encoded again.
    EXPECT_EQ(db.Helper().Scalar("SELECT BITMAP FROM ICONS WHERE ID = :ID", {{":ID", pngIcon}})->ToBytes(), pngBytes);

    TCategoryNode *tripsNode = tree.FindById(trips);
    tree.SetCurrent(tripsNode);
    ASSERT_TRUE(tree.ChangeCategoryIcon(jpeg));
    const QImage small = tree.IconImage(tripsNode->ImageIndex);
    // 64 by 64 pixels become 16 by 16, so each quadrant of the pattern is 8 wide. The two pixels
    // checked lie well away from the edges between quadrants, where scaling and JPEG blur the
    // colours.
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(small.pixel(14, 14)), 0); // the white quadrant
    EXPECT_EQ(test::ColorName(small.pixel(1, 1)), 'R');
    EXPECT_EQ(qAlpha(small.pixel(1, 1)), 255);
    EXPECT_FALSE(tree.ChangeCategoryIcon(folder + QStringLiteral("/missing.jpg")));

    // A new tree reads the stored pictures; a row without one shows the plain picture.
    db.Helper().WriteSql("INSERT INTO ICONS (BITMAP, TYPE) VALUES (NULL, 'VIRT')");
    // The highest id belongs to the row just inserted.
    const qint64 empty = db.Int("SELECT MAX(ID) FROM ICONS");
    db.Helper().WriteSql("UPDATE VIRTUALFOLDERS SET ICON_ID = :I WHERE ID = :ID", {{":I", empty}, {":ID", mountains}});
    TCategoryTree again(&db.Connection());
    // Three icon rows but two pictures: the row without a bitmap gets no index, and asking for it
    // gives -1.
    EXPECT_EQ(again.IconImages().size(), 2);
    EXPECT_EQ(again.IconIndexOf(static_cast<int>(empty)), -1);
    EXPECT_EQ(again.FindById(best)->ImageIndex, again.IconIndexOf(pngIcon));
    EXPECT_EQ(again.IconImage(again.FindById(best)->ImageIndex).size(), QSize(24, 20));
    // Mountains has no node until Trips is open.
    again.Expand(again.FindById(trips));
    EXPECT_EQ(again.FindById(mountains)->ImageIndex, TCategoryTree::k_CategoryImage);
    EXPECT_EQ(again.IconImage(again.FindById(trips)->ImageIndex).size(), QSize(16, 16));
}
