/*
 * Checks the catalogue queries and updates of TDataBaseHelper on a database built by
 * TCatalogueFixture. The tests insert rows through the fixture, call the helper, and read the
 * result back through the helper or with plain SQL, so that what is stored is checked as well as
 * what is answered. Much of it concerns links that must stay in step: items share thumbnail rows,
 * belong to categories and may lie in a safe. Triggers that abort a statement stand in for a
 * locked catalogue and show that a failed change leaves these links whole. The last group of
 * rules, which paths are excluded from scanning, is tested on plain string lists without a
 * database where no rows are needed.
 */
#include "ScannerTestSupport.h"

#include "database/DataBaseHelper.h"
#include "safes/EncHelper.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"
#include "shared/IntegerList.h"

#include <gtest/gtest.h>

#include <utility>

#include <set>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// A set drops order and repeats, so the tests compare which files were selected and nothing else.
std::set<QString> PathsOf(const TItemStructArr &items)
{
    std::set<QString> paths;
    for (const TItemStruct &item : items)
        paths.insert(item.FullPath);
    return paths;
}

// Folders whose names begin like "/a/Photos" but are not below it, and
// names with the characters that LIKE would take as wildcards.
const QStringList k_Folders = {
    QStringLiteral("/a/Photos/"),  QStringLiteral("/a/Photos/2008/"), QStringLiteral("/a/Photos 2008/"),
    QStringLiteral("/a/PhotosX/"), QStringLiteral("/a/photos/"),      QStringLiteral("/a/Ph_tos/"),
    QStringLiteral("/a/Ph%/"),     QStringLiteral("/b/Photos/"),
};

// Gives each test a fresh catalogue with one picture, x.jpg, in each of the lookalike folders, and
// remembers the row ids by folder.
class PrefixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString &folder : k_Folders)
            m_ids[folder] = db.AddRow(folder, QStringLiteral("x.jpg"));
    }
    // Folders whose row carries the deleted mark. The row itself is still there, in contrast to
    // MissingFolders.
    std::set<QString> DeletedFolders()
    {
        std::set<QString> folders;
        for (const auto &[folder, id] : m_ids)
            if (db.IsDeleted(id))
                folders.insert(folder);
        return folders;
    }
    // Folders whose row is gone from the table altogether.
    std::set<QString> MissingFolders()
    {
        std::set<QString> folders;
        for (const auto &[folder, id] : m_ids)
            if (!db.RowExists(id))
                folders.insert(folder);
        return folders;
    }

    TCatalogueFixture db;
    std::map<QString, qint64> m_ids;
};

} // namespace

// Every statement that selects a folder's subtree reaches the folder and the
// folders below it, and nothing that merely begins with the same letters.
TEST_F(PrefixTest, SubtreeStatementsTakeTheFolderPathLiterally)
{
    struct TCase
    {
        QString Folder;
        std::set<QString> Expected;
    };
    // With LIKE, the underscore in "/a/Ph_tos" would stand for any one character and also take in
    // "/a/Photos/", while "/a/Ph%" would take in the other folders starting with Ph. SQLite's LIKE
    // also ignores ASCII letter case, which would add "/a/photos/". The first two cases differ
    // only in the closing slash and must select the same; "/c" has no rows and gives an empty
    // result, not an error.
    const std::vector<TCase> cases = {
        {QStringLiteral("/a/Photos"), {QStringLiteral("/a/Photos/"), QStringLiteral("/a/Photos/2008/")}},
        {QStringLiteral("/a/Photos/"), {QStringLiteral("/a/Photos/"), QStringLiteral("/a/Photos/2008/")}},
        {QStringLiteral("/a/Ph_tos"), {QStringLiteral("/a/Ph_tos/")}},
        {QStringLiteral("/a/Ph%"), {QStringLiteral("/a/Ph%/")}},
        {QStringLiteral("/a/Photos/2008"), {QStringLiteral("/a/Photos/2008/")}},
        {QStringLiteral("/c"), {}},
    };
    TDataBaseHelper helper = db.Helper();
    for (const TCase &c : cases) {
        std::set<QString> expectedPaths;
        for (const QString &folder : c.Expected)
            expectedPaths.insert(folder + QStringLiteral("x.jpg"));
        // Items and folders are selected by separate calls, so each is held to the same expected
        // subtree.
        EXPECT_EQ(PathsOf(helper.GetFolderTreeItems(c.Folder)), expectedPaths) << c.Folder.toStdString();

        std::set<QString> folders;
        // The query comes back already opened and standing on its first row, which is why the loop
        // does not call Open.
        for (auto q = helper.OpenFoldersLike(c.Folder); !q->Eof(); q->Next())
            folders.insert(q->AsString("NAME"));
        EXPECT_EQ(folders, c.Expected) << c.Folder.toStdString();
    }
}

// Looks at all eight rows, so a mark on a neighbour such as "/a/Photos 2008/" fails as surely as a
// missing one.
TEST_F(PrefixTest, MarkFolderTreeDeletedTouchesOnlyTheSubtree)
{
    db.Helper().MarkFolderTreeDeleted(QStringLiteral("/a/Photos"));
    EXPECT_EQ(DeletedFolders(), (std::set<QString>{QStringLiteral("/a/Photos/"), QStringLiteral("/a/Photos/2008/")}));
}

TEST_F(PrefixTest, DeleteFolderTreeRemovesOnlyTheSubtree)
{
    TDataBaseHelper helper = db.Helper();
    // A category with one picture from inside the subtree, to see whether the membership goes
    // together with the row.
    const int category = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("cap_my_albums/Trips"));
    const qint64 inside = m_ids[QStringLiteral("/a/Photos/2008/")];
    helper.AddItemToVirtualFolder(QString(), QString(), category, static_cast<int>(inside));

    helper.DeleteFolderTree(QStringLiteral("/a/Photos/"));
    EXPECT_EQ(MissingFolders(), (std::set<QString>{QStringLiteral("/a/Photos/"), QStringLiteral("/a/Photos/2008/")}));
    // GetFolderId answers -1 for an unknown folder: the folder's own entry has to go too, not just
    // its pictures. The neighbour in the next check keeps its entry.
    EXPECT_EQ(helper.GetFolderId(QStringLiteral("/a/Photos/2008/")), -1);
    EXPECT_NE(helper.GetFolderId(QStringLiteral("/a/Photos 2008/")), -1);
    // A membership left behind would point to a picture that no longer exists.
    EXPECT_FALSE(helper.IsItemInVirtualFolder(category, static_cast<int>(inside)));
}

TEST_F(PrefixTest, ARowThatCannotBeRemovedKeepsItsCategories)
{
    TDataBaseHelper helper = db.Helper();
    const int category = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("cap_my_albums/Trips"));
    const qint64 inside = m_ids[QStringLiteral("/a/Photos/2008/")];
    helper.AddItemToVirtualFolder(QString(), QString(), category, static_cast<int>(inside));
    // The rows refuse to go (as when the other program holds the file too long).
    ASSERT_TRUE(db.Connection().ExecuteScript(
        "CREATE TRIGGER KeepRows BEFORE DELETE ON ARCHIV BEGIN SELECT RAISE(ABORT, 'kept'); END"));

    // The trigger aborts each delete on ARCHIV. If memberships were removed first and for good,
    // the picture would survive but lose its categories.
    helper.DeleteFolderTree(QStringLiteral("/a/Photos/"));
    EXPECT_TRUE(db.RowExists(inside));
    EXPECT_TRUE(helper.IsItemInVirtualFolder(category, static_cast<int>(inside)));
}

// Two edges of the subtree selection: "/" is above all folders and must give every row, while
// folders far down must still be told apart.
TEST_F(PrefixTest, ComputerRootSelectsEveryRowAndDeepFoldersStayApart)
{
    TDataBaseHelper helper = db.Helper();
    // Past the eighth level the folder key stops telling folders apart; the
    // path comparison still must.
    const QString deep = QStringLiteral("/1/2/3/4/5/6/7/8/9/");
    // A and B lie one level below nine common ones, so they differ only where the folder key no
    // longer does. The names are passed without a closing slash, yet the stored path is
    // "…/A/a.jpg".
    db.AddRow(deep + QStringLiteral("A"), QStringLiteral("a.jpg"));
    db.AddRow(deep + QStringLiteral("B"), QStringLiteral("b.jpg"));
    // Eight folders from the fixture plus the two deep ones make ten rows.
    EXPECT_EQ(helper.GetFolderTreeItems(QStringLiteral("/")).size(), k_Folders.size() + 2);
    EXPECT_EQ(PathsOf(helper.GetFolderTreeItems(deep + QStringLiteral("A"))),
              (std::set<QString>{deep + QStringLiteral("A/a.jpg")}));
}

// The three arguments are alternative keys: full path, item id and image id. An empty path or -1
// leaves a key out, and an item that is not found has Id -1.
TEST(DataBaseHelperTest, GetItemFindsRowsByImageIdItemIdAndExactPath)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    // The apostrophe and the double quotes would break a statement that joined the path into its
    // text; the same name is used for finding and for marking.
    const QString folder = QStringLiteral("/home/ann/Ann's \"photos\"/");
    const qint64 id = db.AddRow(folder, QStringLiteral("It's.jpg"), 7);

    EXPECT_EQ(helper.GetItem(folder + QStringLiteral("It's.jpg"), -1, -1).Id, id);
    EXPECT_EQ(helper.GetItem(QString(), static_cast<int>(id), -1).FullPath, folder + QStringLiteral("It's.jpg"));
    EXPECT_EQ(helper.GetItem(QString(), -1, 7).Id, id);
    // Linux file names differ by case: another file, not found.
    EXPECT_EQ(helper.GetItem(folder + QStringLiteral("IT'S.JPG"), -1, -1).Id, -1);
    EXPECT_EQ(helper.GetItemFileName(static_cast<int>(id)), folder + QStringLiteral("It's.jpg"));

    // The answer is the id of the marked row, or -1 when the catalogue does not have the file.
    EXPECT_EQ(helper.MarkFileDeleted(folder + QStringLiteral("missing.jpg")), -1);
    EXPECT_EQ(helper.MarkFileDeleted(folder + QStringLiteral("It's.jpg")), id);
    EXPECT_TRUE(db.IsDeleted(id));
}

// Compares the rows of a folder with the files found there now. A row without a file is marked
// deleted and its id reported.
TEST(DataBaseHelperTest, GetDeletedFileLstMarksOnlyVanishedFilesAndReportsEachOnce)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const QString folder = QStringLiteral("/p/");
    const qint64 kept = db.AddRow(folder, QStringLiteral("kept.jpg"));
    const qint64 gone = db.AddRow(folder, QStringLiteral("gone.jpg"));
    // Already marked and also absent from the files. It must not be reported again, so the list
    // holds one id and not two.
    db.AddRow(folder, QStringLiteral("old.jpg"), 1, 40000, true);
    const int folderId = helper.GetFolderId(folder);
    // The state of the folder on disk: kept.jpg alone is left.
    TFileRecArray files{{folder + QStringLiteral("kept.jpg")}};

    TIntegerList ids;
    helper.GetDeletedFileLst(folderId, files, ids);
    ASSERT_EQ(ids.Count(), 1);
    EXPECT_EQ(ids.GetId(0), gone);
    EXPECT_FALSE(db.IsDeleted(kept));

    // The counter of changed rows shows that the second call writes nothing, not even the same
    // mark again. The list still holds one id from the first call, so the count of 0 also shows
    // that the call empties it.
    const int before = TCatalogueFixture::TotalChanges(db.Connection());
    helper.GetDeletedFileLst(folderId, files, ids);
    EXPECT_EQ(ids.Count(), 0);
    EXPECT_EQ(TCatalogueFixture::TotalChanges(db.Connection()), before);
}

// Two items share one thumbnail row. It has to outlive the first deletion and go with the last
// item that uses it.
TEST(DataBaseHelperTest, ImagesStayWhileAnotherRowUsesThem)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const qint64 image = db.AddImage("A0000000000000000000000000000000");
    const qint64 first = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"), image);
    const qint64 second = db.AddRow(QStringLiteral("/q/"), QStringLiteral("a.jpg"), image);

    // Asking for the deletion outright does nothing while items still refer to the image.
    helper.DeleteImageIfUnused(static_cast<int>(image));
    EXPECT_EQ(helper.FindImageIdByHash("A0000000000000000000000000000000"), image);

    helper.DeleteItem(static_cast<int>(first), static_cast<int>(image));
    EXPECT_FALSE(db.RowExists(first));
    EXPECT_EQ(helper.FindImageIdByHash("A0000000000000000000000000000000"), image);
    // The second item was the last user, so its deletion takes the image along and the fingerprint
    // is no longer found.
    helper.DeleteItem(static_cast<int>(second), static_cast<int>(image));
    EXPECT_EQ(helper.FindImageIdByHash("A0000000000000000000000000000000"), -1);
}

// When one of two items sharing an image gets a new fingerprint, it needs an image row of its own;
// changing the shared row would give the other item a fingerprint that is not its file's.
TEST(DataBaseHelperTest, UpdateItemHashCopiesASharedThumbnail)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const qint64 image = db.AddImage("OLD00000000000000000000000000000", "small", "large");
    const qint64 changed = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"), image);
    const qint64 other = db.AddRow(QStringLiteral("/q/"), QStringLiteral("a.jpg"), image);

    helper.UpdateItemHash(static_cast<int>(changed), "NEW00000000000000000000000000000");
    const int copy = helper.FindImageIdByHash("NEW00000000000000000000000000000");
    ASSERT_NE(copy, -1);
    EXPECT_NE(copy, image);
    EXPECT_EQ(helper.GetItem(QString(), static_cast<int>(changed), -1).ImageId, copy);
    EXPECT_EQ(helper.GetItem(QString(), static_cast<int>(other), -1).ImageId, image);
    // The copy brings the pictures with it. The second argument chooses the picture: 1 for the
    // large one, 0 for the small one.
    EXPECT_EQ(helper.LoadImageBlob(copy, 1, 0).value_or("none"), QByteArray("large"));

    // Now alone on its image: the fingerprint moves, nothing is copied.
    helper.UpdateItemHash(static_cast<int>(other), "NEWER000000000000000000000000000");
    EXPECT_EQ(helper.FindImageIdByHash("NEWER000000000000000000000000000"), image);
}

// The tree has one entry per year, dated 1 January, with the number of pictures in it. One picture
// in 2006 and two in 2008 give the counts 1 and 2; 2007 has only a deleted row and is left out
// instead of being shown with 0.
TEST(DataBaseHelperTest, DateTreeListsYearsWithImagesUpToTheLastOne)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    // Without any rows there is no first or last year to count between; the answer is an empty
    // list.
    EXPECT_TRUE(helper.GetDateTree().isEmpty());

    db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"), 1, DateTime::Encode(2006, 5, 3, 12));
    db.AddRow(QStringLiteral("/p/"), QStringLiteral("b.jpg"), 1, DateTime::Encode(2008, 3, 9));
    db.AddRow(QStringLiteral("/p/"), QStringLiteral("c.jpg"), 1, DateTime::Encode(2008, 3, 20));
    db.AddRow(QStringLiteral("/p/"), QStringLiteral("d.jpg"), 1, DateTime::Encode(2007, 6, 1), true);
    const TDateCountArr years = helper.GetDateTree();
    ASSERT_EQ(years.size(), 2);
    EXPECT_EQ(years[0].Date, DateTime::Encode(2006, 1, 1));
    EXPECT_EQ(years[0].Count, 1);
    EXPECT_EQ(years[1].Date, DateTime::Encode(2008, 1, 1));
    EXPECT_EQ(years[1].Count, 2);

    // Any date within the year will do: 1 July 2008 asks for all of 2008. The answer is by month,
    // so 9 and 20 March become one entry dated 1 March with a count of 2.
    const TDateCountArr months = helper.CountByExifDate(DateTime::Encode(2008, 7, 1));
    ASSERT_EQ(months.size(), 1);
    EXPECT_EQ(months[0].Date, DateTime::Encode(2008, 3, 1));
    EXPECT_EQ(months[0].Count, 2);
    EXPECT_TRUE(helper.CountByExifDate(DateTime::Encode(2007, 7, 1)).isEmpty()); // the deleted row is not shown
}

// The earliest date, the latest date and the start of the year are one and the same value here. A
// range that left out either of its ends would lose the picture.
TEST(DataBaseHelperTest, DateTreeOfASingleNewYearMidnight)
{
    TCatalogueFixture db;
    db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"), 1, DateTime::Encode(2010, 1, 1));
    const TDateCountArr years = db.Helper().GetDateTree();
    ASSERT_EQ(years.size(), 1);
    EXPECT_EQ(years[0].Count, 1);
}

TEST(DataBaseHelperTest, CategoriesSortLastAndRenameCarriesIntoTheSubtreeOnly)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    // The caller passes the parent's id, the name and the complete path; 0 is the root above the
    // user's own categories.
    const int trips = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("cap_my_albums/Trips"));
    const int sea = helper.AddVirtualFolder(trips, QStringLiteral("Sea"), QStringLiteral("cap_my_albums/Trips/Sea"));
    const int sea2008 =
        helper.AddVirtualFolder(sea, QStringLiteral("2008"), QStringLiteral("cap_my_albums/Trips/Sea/2008"));
    const int seaside =
        helper.AddVirtualFolder(trips, QStringLiteral("Seaside"), QStringLiteral("cap_my_albums/Trips/Seaside"));
    const int seasideSea =
        helper.AddVirtualFolder(seaside, QStringLiteral("Sea"), QStringLiteral("cap_my_albums/Trips/Seaside/Sea"));
    // Names differing only in letter case are other categories; a rename
    // must not carry them into the renamed category's path.
    const int upperSea =
        helper.AddVirtualFolder(trips, QStringLiteral("SEA"), QStringLiteral("cap_my_albums/Trips/SEA"));
    const int lowerTrips = helper.AddVirtualFolder(0, QStringLiteral("trips"), QStringLiteral("cap_my_albums/trips"));
    const int lowerTripsSea =
        helper.AddVirtualFolder(lowerTrips, QStringLiteral("Sea"), QStringLiteral("cap_my_albums/trips/Sea"));
    const int lowerTripsSea2008 =
        helper.AddVirtualFolder(lowerTripsSea, QStringLiteral("2008"), QStringLiteral("cap_my_albums/trips/Sea/2008"));
    ASSERT_GT(trips, 0);
    // A new category takes its own id as its sort number, which puts it behind those created
    // before it.
    EXPECT_EQ(db.Int("SELECT SORT_ID FROM VIRTUALFOLDERS WHERE ID = :ID", {{":ID", seaside}}), seaside);
    // Direct children only, in the order of their creation: "Sea/2008" and "Seaside/Sea" lie one
    // level deeper and are missing from the list.
    EXPECT_EQ(helper.GetVirtualFolderChildPaths(trips),
              (QStringList{QStringLiteral("cap_my_albums/Trips/Sea"), QStringLiteral("cap_my_albums/Trips/Seaside"),
                           QStringLiteral("cap_my_albums/Trips/SEA")}));

    // The old path has to be replaced as a whole leading part. "Trips/Sea/2008" becomes
    // "Trips/Ocean/2008", but "Trips/Seaside" merely begins with the same letters, and
    // "Trips/Seaside/Sea" has the old name in another place.
    helper.RenameVirtualFolder(sea, QStringLiteral("cap_my_albums/Trips/Sea"), QStringLiteral("Ocean"));
    EXPECT_EQ(helper.GetVirtualFolderName(sea).Name, QStringLiteral("Ocean"));
    EXPECT_EQ(helper.GetVirtualFolderPath(sea), QStringLiteral("cap_my_albums/Trips/Ocean"));
    EXPECT_EQ(helper.GetVirtualFolderPath(sea2008), QStringLiteral("cap_my_albums/Trips/Ocean/2008"));
    EXPECT_EQ(helper.GetVirtualFolderPath(seaside), QStringLiteral("cap_my_albums/Trips/Seaside"));
    EXPECT_EQ(helper.GetVirtualFolderPath(seasideSea), QStringLiteral("cap_my_albums/Trips/Seaside/Sea"));
    const std::vector<std::pair<int, const char *>> untouched = {
        {upperSea, "cap_my_albums/Trips/SEA"},
        {lowerTripsSea, "cap_my_albums/trips/Sea"},
        {lowerTripsSea2008, "cap_my_albums/trips/Sea/2008"},
    };
    for (const auto &[id, path] : untouched) {
        EXPECT_EQ(helper.GetVirtualFolderPath(id), QString::fromUtf8(path));
        // The last part of each path is also the category's name, so name and path are checked to
        // agree.
        EXPECT_EQ(helper.GetVirtualFolderName(id).Name, QString::fromUtf8(path).section(QLatin1Char('/'), -1));
    }

    // A closing slash on the path makes no difference to the look-up.
    EXPECT_EQ(helper.GetVirtualFolderByPath(QStringLiteral("cap_my_albums/Trips/Ocean/")).Id, sea);
    EXPECT_EQ(helper.GetVirtualFolderByPath(QStringLiteral("cap_my_albums/Nowhere")).Id, -1);
    // The root has a name without being a category the test created, and an unknown id gives a
    // fixed text instead of a failure.
    EXPECT_EQ(helper.GetVirtualFolderName(0).Name, QStringLiteral("cap_my_albums"));
    EXPECT_EQ(helper.GetVirtualFolderName(9999).Name, QStringLiteral("err name"));
    EXPECT_TRUE(helper.HasVirtualSubfolders(sea));
    EXPECT_FALSE(helper.HasVirtualSubfolders(sea2008));
}

// Covers how a picture enters a category, what a category's list contains, and how a membership is
// presented as an item.
TEST(DataBaseHelperTest, MembershipsAreUniqueAndListsLeaveOutDeletedFilesAndSiblings)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const int sea = helper.AddVirtualFolder(0, QStringLiteral("Sea"), QStringLiteral("cap_my_albums/Sea"));
    const int sub = helper.AddVirtualFolder(sea, QStringLiteral("Sub"), QStringLiteral("cap_my_albums/Sea/Sub"));
    const int seaside = helper.AddVirtualFolder(0, QStringLiteral("Seaside"), QStringLiteral("cap_my_albums/Seaside"));
    const qint64 a = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"));
    const qint64 b = db.AddRow(QStringLiteral("/p/"), QStringLiteral("b.jpg"));
    const qint64 c = db.AddRow(QStringLiteral("/p/"), QStringLiteral("c.jpg"));

    const int m1 =
        helper.AddItemToVirtualFolder(QStringLiteral("/p/a.jpg"), QStringLiteral("cap_my_albums/Sea"), -1, -1);
    // The first call named the category by its path, this one by its id. Both mean the same
    // membership, so the id of the existing one is returned and the table keeps a single row.
    EXPECT_EQ(helper.AddItemToVirtualFolder(QStringLiteral("/p/a.jpg"), QString(), sea, -1), m1);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM VIRTUALARCHIV"), 1);
    // A file that the catalogue does not know cannot become a member; the answer is -1.
    EXPECT_EQ(helper.AddItemToVirtualFolder(QStringLiteral("/p/none.jpg"), QString(), sea, -1), -1);
    helper.AddItemToVirtualFolder(QString(), QString(), sub, static_cast<int>(b));
    helper.AddItemToVirtualFolder(QString(), QString(), seaside, static_cast<int>(c));
    helper.MarkFileDeleted(QStringLiteral("/p/b.jpg"));

    // Each entry reads path, item id and membership id, separated by semicolons. Of the three
    // pictures only a.jpg remains: b.jpg is marked deleted, and c.jpg belongs to "Seaside", whose
    // path merely begins like "Sea".
    EXPECT_EQ(helper.GetVirtualFolderItemList(QStringLiteral("cap_my_albums/Sea")),
              QStringList{QStringLiteral("cap_my_albums/Sea/a.jpg;%1;%2").arg(a).arg(m1)});

    // The record mixes two sources: Id is that of the picture, while FolderId, VirtualId and
    // FullPath describe the category and the membership. FullPath is therefore not a path on disk.
    const TItemStruct member = helper.GetVirtualItem(m1);
    EXPECT_EQ(member.Id, a);
    EXPECT_EQ(member.FolderId, sea);
    EXPECT_EQ(member.VirtualId, m1);
    EXPECT_EQ(member.FullPath, QStringLiteral("cap_my_albums/Sea/a.jpg"));

    helper.CopyVirtualFolderItems(sea, seaside);
    EXPECT_TRUE(helper.IsItemInVirtualFolder(seaside, static_cast<int>(a)));
}

// A safe is known by the hash of its password. The first report creates its row; a later one
// returns the same id and sets isNew to false.
TEST(DataBaseHelperTest, FoundSafesGetOneRowAndLeaveNoTransactionOpen)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const QByteArray hash = PasswordHash(QStringLiteral("secret"));
    bool isNew = false;
    const int id = helper.AddFoundSafe(hash, 2, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_FALSE(db.Connection().InTransaction());
    EXPECT_EQ(helper.AddFoundSafe(hash, 2, isNew), id);
    EXPECT_FALSE(isNew);
    // Checked on this path too, where nothing is inserted: an early return that forgot to end the
    // transaction would keep the catalogue locked for others.
    EXPECT_FALSE(db.Connection().InTransaction());
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM SAFES"), 1);
    // The name contains the row's own id, which is known only once the row has been inserted.
    EXPECT_EQ(db.Text("SELECT NAME FROM SAFES WHERE ID = :ID", {{":ID", id}}),
              QStringLiteral("text_auto_safe #%1").arg(id));

    TSafeInfo info;
    ASSERT_TRUE(helper.GetSafeByPassword(QStringLiteral("secret"), info));
    EXPECT_EQ(info.Id, id);
    EXPECT_EQ(info.EncryptType, 2);
    EXPECT_TRUE(info.Visible);
    // Letter case counts in a password: "Secret" has another hash than "secret" and finds no safe.
    EXPECT_FALSE(helper.GetSafeByPassword(QStringLiteral("Secret"), info));
    EXPECT_TRUE(helper.GetSafePasswordHash(id, QStringLiteral("secret")));
    EXPECT_FALSE(helper.GetSafePasswordHash(id, QStringLiteral("wrong")));

    const qint64 row = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg.enc"), 1, 40000, false, id);
    // Refused while a picture still belongs to the safe; without the safe's row, that picture
    // would refer to a safe that no longer exists. Once the item is deleted, the same call
    // succeeds.
    EXPECT_FALSE(helper.DeleteSafe(id));
    helper.DeleteItem(static_cast<int>(row), 1);
    EXPECT_TRUE(helper.DeleteSafe(id));
    EXPECT_FALSE(helper.GetSafeById(id, info));
}

// Moves one picture into a safe and out again for each of the four methods, and checks what is
// stored, what is given out while the safe is closed, and what is given out once it is open.
TEST(DataBaseHelperTest, SafeThumbnailsAreEncipheredAndOnlyGivenOutWhileTheSafeIsOpen)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    TOpenSafeList safes;
    // The helper looks in this list for open safes and their passwords; adding a safe to it
    // further down is what opens the safe's thumbnails.
    helper.SetOpenSafes(&safes);
    const qint64 image = db.AddImage("PLAIN000000000000000000000000000", "small-bitmap", "large-jpeg");
    const qint64 row = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"), image);

    for (int method : {0, 1, 2, 3}) {
        SCOPED_TRACE(method);
        bool isNew = false;
        const QString password = QStringLiteral("pw%1").arg(method);
        const int safe = helper.AddFoundSafe(PasswordHash(password), method, isNew);
        TItemStruct item = helper.GetItem(QString(), static_cast<int>(row), -1);
        item.SafeId = safe;
        item.FullPath = QStringLiteral("/p/a.jpg.enc");
        // Gives every method a fingerprint of its own with 32 characters: for method 2 it is
        // "SAFE2" followed by 27 zeros.
        const QByteArray fingerprint = QByteArray("SAFE").append(QByteArray::number(method)).leftJustified(32, '0');
        // The item must already carry the safe's id and its new path; the call takes both from it.
        // The third argument says whether the picture goes in (true) or comes out (false).
        helper.MoveItemToSafe(item, password, true, fingerprint);

        item = helper.GetItem(QString(), static_cast<int>(row), -1);
        EXPECT_EQ(item.SafeId, safe);
        EXPECT_EQ(item.FileName, QStringLiteral("a.jpg.enc"));
        const QString stored = db.Text("SELECT THUMBNAIL FROM IMAGES WHERE ID = :ID", {{":ID", item.ImageId}});
        // Reads the column directly, past the helper, to see that the picture is not stored as it
        // was.
        EXPECT_FALSE(stored.contains(QStringLiteral("large-jpeg")));

        // The image exists, but its safe has not been added to the list, so there is no password
        // to read it with and the answer is empty.
        EXPECT_FALSE(helper.LoadImageBlob(item.ImageId, 1, safe).has_value()); // closed
        safes.Add(safe, password, method, false);
        EXPECT_EQ(helper.LoadImageBlob(item.ImageId, 1, safe).value_or("none"), QByteArray("large-jpeg"));
        // An open safe gives out the small picture for methods 0 and 1 but not for 2 and 3,
        // although the large one is available for all four.
        EXPECT_EQ(helper.LoadImageBlob(item.ImageId, 0, safe).has_value(), method <= 1);

        // And out again: plain thumbnails, no safe.
        item.FullPath = QStringLiteral("/p/a.jpg");
        // The item still names its safe here, since that is the one it leaves. The password undoes
        // the enciphering, and the fingerprint becomes the plain one again.
        helper.MoveItemToSafe(item, password, false, "PLAIN000000000000000000000000000");
        item = helper.GetItem(QString(), static_cast<int>(row), -1);
        EXPECT_EQ(item.SafeId, 0);
        // The small picture is back for all four methods, including those that did not give it out
        // while the picture was in the safe.
        EXPECT_EQ(helper.LoadImageBlob(item.ImageId, 0, 0).value_or("none"), QByteArray("small-bitmap"));
        // The image row made for the safe has gone with the move back. Otherwise one more row
        // would stay behind on each turn of the loop.
        EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 1);
    }
}

// The thumbnail view turns its record's size for a picture shown on its side
// (orientation 6: 3008 x 2000 shows as 2000 x 3008); a round trip through a
// safe must leave the catalogue with the picture's own size.
TEST(DataBaseHelperTest, ASafeRoundTripKeepsThePicturesOwnSize)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const qint64 image = db.AddImage("PLAIN000000000000000000000000000", "small-bitmap", "large-jpeg");
    const qint64 row = db.AddRow(QStringLiteral("/p/"), QStringLiteral("turned.jpg"), image);
    ASSERT_TRUE(db.Connection().ExecuteScript("UPDATE ARCHIV SET WIDTH = 3008, HEIGHT = 2000"));
    bool isNew = false;
    const int safe = helper.AddFoundSafe(PasswordHash(QStringLiteral("pw")), 2, isNew);

    // From here on the test passes a record changed in the way the view changes it: 3008 x 2000 is
    // now 2000 x 3008.
    TItemStruct shown = helper.GetItem(QString(), static_cast<int>(row), -1);
    std::swap(shown.Width, shown.Height); // as the view holds it
    shown.SafeId = safe;
    shown.FullPath = QStringLiteral("/p/turned.jpg.enc");
    ASSERT_TRUE(helper.MoveItemToSafe(shown, QStringLiteral("pw"), true, "SAFE0000000000000000000000000000"));
    // The move must take the safe, path and image from the record but not its size. Writing the
    // swapped values would turn the picture in the catalogue on every move.
    EXPECT_EQ(db.Int("SELECT WIDTH FROM ARCHIV"), 3008);
    EXPECT_EQ(db.Int("SELECT HEIGHT FROM ARCHIV"), 2000);

    // The move in gave the row another image, while this record still holds the old id, so it has
    // to be fetched again before the move back.
    shown.ImageId = helper.GetItem(QString(), static_cast<int>(row), -1).ImageId;
    shown.FullPath = QStringLiteral("/p/turned.jpg");
    ASSERT_TRUE(helper.MoveItemToSafe(shown, QStringLiteral("pw"), false, "PLAIN000000000000000000000000000"));
    const TItemStruct back = helper.GetItem(QString(), static_cast<int>(row), -1);
    EXPECT_EQ(back.Width, 3008);
    EXPECT_EQ(back.Height, 2000);
    EXPECT_EQ(back.FileName, QStringLiteral("turned.jpg"));
}

TEST(DataBaseHelperTest, AMoveIntoASafeThatCannotBeRecordedKeepsTheRowAndItsThumbnail)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const qint64 image = db.AddImage("PLAIN000000000000000000000000000", "small-bitmap", "large-jpeg");
    const qint64 row = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"), image);
    bool isNew = false;
    const int safe = helper.AddFoundSafe(PasswordHash(QStringLiteral("pw")), 2, isNew);
    // The row refuses the change (as when the other program holds the file too long).
    ASSERT_TRUE(db.Connection().ExecuteScript(
        "CREATE TRIGGER KeepRow BEFORE UPDATE ON ARCHIV BEGIN SELECT RAISE(ABORT, 'kept'); END"));

    TItemStruct item = helper.GetItem(QString(), static_cast<int>(row), -1);
    item.SafeId = safe;
    item.FullPath = QStringLiteral("/p/a.jpg.enc");
    // The trigger refuses the update of the row after the enciphered thumbnail has been prepared.
    // Picture and row have to change together or not at all.
    helper.MoveItemToSafe(item, QStringLiteral("pw"), true, "SAFE0000000000000000000000000000");

    item = helper.GetItem(QString(), static_cast<int>(row), -1);
    EXPECT_EQ(item.ImageId, image);
    EXPECT_EQ(item.SafeId, 0);
    EXPECT_EQ(helper.LoadImageBlob(item.ImageId, 1, 0).value_or("none"), QByteArray("large-jpeg"));
    // A count of 2 would mean that the safe's thumbnail stayed behind without an item using it.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 1);
}

// Nine additions leave seven entries. A folder gets a closing slash, so "/d/Temp" and "/d/Temp/"
// are the same, but "/d/TEMP" is another folder. Patterns with stars ignore letter case, so
// "*cache*" adds nothing to "*CACHE*". The list keeps the order of entry.
TEST(DataBaseHelperTest, ExcludedFolderEntries)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    helper.AddNotScannedFolder(QStringLiteral("*CACHE*"));
    helper.AddNotScannedFolder(QStringLiteral("*cache*"));
    helper.AddNotScannedFolder(QStringLiteral("/d/Temp"));
    helper.AddNotScannedFolder(QStringLiteral("/d/Temp/"));
    helper.AddNotScannedFolder(QStringLiteral("/d/TEMP"));
    helper.AddNotScannedFolder(QStringLiteral("/c/Photos/"));
    helper.AddNotScannedFolder(QStringLiteral("/c/Photos/2008/"));
    helper.AddNotScannedFolder(QStringLiteral("/c/Photos/2008/Raw/"));
    helper.AddNotScannedFolder(QStringLiteral("/c/Photos 2/"));
    QStringList list;
    helper.GetNotScannedFolders(list, false);
    EXPECT_EQ(list, (QStringList{QStringLiteral("*CACHE*"), QStringLiteral("/d/Temp/"), QStringLiteral("/d/TEMP/"),
                                 QStringLiteral("/c/Photos/"), QStringLiteral("/c/Photos/2008/"),
                                 QStringLiteral("/c/Photos/2008/Raw/"), QStringLiteral("/c/Photos 2/")}));

    // Removes the entry for the folder itself and those above it: "/c/Photos/2008/" and
    // "/c/Photos/" go. The deeper "Raw" stays, and so does "/c/Photos 2/", which is a neighbour
    // and not a parent.
    helper.DeleteNotScannedParents(QStringLiteral("/c/Photos/2008"));
    // The pattern was entered as "*CACHE*"; letter case makes no difference when it is deleted
    // either.
    helper.DeleteNotScannedFolder(QStringLiteral("*Cache*"));
    list.clear();
    helper.GetNotScannedFolders(list, false);
    EXPECT_EQ(list, (QStringList{QStringLiteral("/d/Temp/"), QStringLiteral("/d/TEMP/"),
                                 QStringLiteral("/c/Photos/2008/Raw/"), QStringLiteral("/c/Photos 2/")}));
}

TEST(DataBaseHelperTest, ExclusionTest)
{
    // Three kinds of entry: a folder with a closing slash, a pattern between stars, and a folder
    // without the slash. A folder covers itself and what lies below it, with letter case observed,
    // so "/b" covers "/b/" but not "/bb/". The pattern matches anywhere in the path in any letter
    // case, as in "/home/.thumbcache/".
    const QStringList excluded{QStringLiteral("/a/Photos/"), QStringLiteral("*CACHE*"), QStringLiteral("/b")};
    struct TCase
    {
        const char *Path;
        bool Excluded;
    };
    const TCase cases[] = {
        {"/a/Photos/", true},
        {"/a/Photos/x.jpg", true},
        {"/a/Photos/sub/", true},
        {"/a/Photos 2008/", false},
        {"/a/PhotosX/x.jpg", false},
        {"/a/photos/", false},
        {"/home/.thumbcache/", true},
        {"/home/Cache/x.jpg", true},
        {"/b/", true},
        {"/bb/", false},
        {"/", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(IsPathExcluded(QString::fromUtf8(c.Path), excluded), c.Excluded) << c.Path;
}

// Removable volumes are mounted under /run/media: they are ready drives, and
// only the per-user and lock folders of /run stay out.
TEST(DataBaseHelperTest, DefaultExclusionsLeaveVolumesUnderRunMediaToTheScanner)
{
    // The home folder is passed in, so the result does not depend on who runs the test. Its
    // ".cache" is left out of scanning, while "Pictures" beside it is not.
    const QStringList defaults = DefaultExcludedFolders(QStringLiteral("/home/ann"));
    const struct
    {
        const char *Path;
        bool Excluded;
    } cases[] = {
        {"/run/media/ann/CARD/DCIM/", false},
        {"/run/user/1000/gvfs/", true},
        {"/run/lock/", true},
        {"/media/ann/CARD/", false},
        {"/mnt/photos/", false},
        {"/home/ann/Pictures/", false},
        {"/home/ann/.cache/thumbnails/", true},
        {"/proc/1/", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPathExcluded(QString::fromLatin1(c.Path), defaults), c.Excluded) << c.Path;
}

// One thumbnail row per fingerprint and safe: a plain file and a file in a
// safe with the same fingerprint never share pictures, and a key never gets
// a second row.
TEST(DataBaseHelperTest, ThumbnailRowsAreKeyedByFingerprintAndSafe)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const QByteArray hash = "TWIN0000000000000000000000000000";
    // The second argument is the safe's id, with 0 for a plain file. The same fingerprint with 0
    // and with 7 gives two rows.
    const int plain = helper.StoreImage(hash, 0, "plain-icon", "plain-thumb", 40000.5);
    const int inSafe = helper.StoreImage(hash, 7, "safe-icon", "safe-thumb", 40000.5);
    ASSERT_NE(plain, -1);
    ASSERT_NE(inSafe, -1);
    EXPECT_NE(plain, inSafe);
    EXPECT_EQ(helper.FindImageIdByHash(hash), plain);
    EXPECT_EQ(helper.FindImageIdByHash(hash, 7), inSafe);
    // A fingerprint known for other safes does not count for safe 8: the look-up does not fall
    // back to the plain row.
    EXPECT_EQ(helper.FindImageIdByHash(hash, 8), -1);
    // The key exists already, so its id is returned and no row is added.
    EXPECT_EQ(helper.StoreImage(hash, 7, "again", "again", 1.0), inSafe);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 2);
    EXPECT_EQ(db.Int("SELECT MODIFIED FROM IMAGES WHERE ID = :ID", {{":ID", plain}}), 40000);

    // A row without a safe (the importer's) is a plain file's, and the file
    // itself refuses a second row of a key.
    const QByteArray other = "IMPORTED000000000000000000000000";
    const qint64 imported = db.AddImage(other);
    EXPECT_EQ(helper.FindImageIdByHash(other), imported);
    EXPECT_EQ(helper.StoreImage(other, 0, "i", "t", 1.0), imported);
    // Goes past StoreImage, which would have looked for the key first. The insert itself fails and
    // the fixture answers -1.
    EXPECT_EQ(db.AddImage(hash), -1);
}

// After a file changed, its new fingerprint may be one the catalogue knows
// already (it was changed back, or into a copy of another file): the item
// takes that row instead of a second row of the same key.
TEST(DataBaseHelperTest, UpdateItemHashToAKnownFingerprintTakesItsThumbnails)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const qint64 known = db.AddImage("KNOWN000000000000000000000000000", "known-small", "known-large");
    const qint64 old = db.AddImage("OLD00000000000000000000000000000");
    // A second item already uses the known image, so after the update both share it.
    db.AddRow(QStringLiteral("/q/"), QStringLiteral("k.jpg"), known);
    const qint64 changed = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"), old);

    // Two image rows before, one after: the item moves to the known row, and its old one, which
    // nobody else used, is removed.
    helper.UpdateItemHash(static_cast<int>(changed), "KNOWN000000000000000000000000000");
    EXPECT_EQ(helper.GetItem(QString(), static_cast<int>(changed), -1).ImageId, known);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES WHERE ID = :ID", {{":ID", old}}), 0);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 1);
}

// A file renamed into a safe keeps its fingerprint; a plain copy of it
// elsewhere keeps showing the plain pictures, and each is found by its safe.
TEST(DataBaseHelperTest, AMoveIntoASafeUnderTheSameFingerprintLeavesThePlainTwinAlone)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    TOpenSafeList safes;
    helper.SetOpenSafes(&safes);
    // Used for the plain picture and again for the one in the safe, so the safe's id is the only
    // thing that tells the two rows apart.
    const QByteArray hash = "SAME0000000000000000000000000000";
    const qint64 image = db.AddImage(hash, "small-bitmap", "large-jpeg");
    const qint64 moved = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"), image);
    const qint64 twin = db.AddRow(QStringLiteral("/q/"), QStringLiteral("a.jpg"), image);
    bool isNew = false;
    const int safe = helper.AddFoundSafe(PasswordHash(QStringLiteral("pw")), 0, isNew);
    safes.Add(safe, QStringLiteral("pw"), 0, false);

    TItemStruct item = helper.GetItem(QString(), static_cast<int>(moved), -1);
    item.SafeId = safe;
    item.FullPath = QStringLiteral("/p/a.jpg.enc");
    helper.MoveItemToSafe(item, QStringLiteral("pw"), true, hash);

    item = helper.GetItem(QString(), static_cast<int>(moved), -1);
    // Changing the shared row in place would have enciphered the twin's pictures as well, so the
    // moved item must get a row of its own.
    EXPECT_NE(item.ImageId, image);
    EXPECT_EQ(helper.FindImageIdByHash(hash), image);
    EXPECT_EQ(helper.FindImageIdByHash(hash, safe), item.ImageId);
    EXPECT_EQ(helper.GetItem(QString(), static_cast<int>(twin), -1).ImageId, image);
    // The twin's picture is still readable without any safe, and the moved one gives the same
    // picture through its open safe.
    EXPECT_EQ(helper.LoadImageBlob(static_cast<int>(image), 1, 0).value_or("none"), QByteArray("large-jpeg"));
    EXPECT_EQ(helper.LoadImageBlob(item.ImageId, 1, safe).value_or("none"), QByteArray("large-jpeg"));
}
