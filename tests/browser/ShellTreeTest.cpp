/*
 * Checks the folder tree, its favourites file and the background thread that looks for pictures in
 * folders. The fixture builds a small disk in a temporary folder, and MakeTree sets up a model
 * over it whose folder checks are only recorded. Most tree tests then move the current folder,
 * change the disk or the favourites, and compare captions and paths. Answers about pictures reach
 * the tree through FolderChecked, called by hand in the marks test and by a real TRepaintThread
 * later. That thread answers through the main event loop, so its tests have to process events to
 * see anything.
 */
#include "browser/RepaintThread.h"
#include "browser/ShellFavorites.h"
#include "browser/ShellTreeModel.h"
#include "shared/ProgramContext.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace korvane;
using korvane::test::MakeTempFolder;
using korvane::test::ReadTestFile;
using korvane::test::WriteTestFile;

namespace {

// Returns nothing because ASSERT_TRUE needs a void function. A failure here ends only this helper;
// the calling test is marked as failed but runs on.
void MakeFolder(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

// Writes a real, tiny JPEG, not just a file with the right name. The folder is made first because
// QImage::save creates no folders.
void PutPicture(const QString &folder, const QString &name = QStringLiteral("photo.jpg"))
{
    MakeFolder(folder);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(folder + QLatin1Char('/') + name, "JPEG"));
}

// Describes a mounted volume without mounting anything, so a test can place drives at ordinary
// folders or at paths that do not exist.
TMountEntry Drive(const QString &mountPoint, bool network = false)
{
    TMountEntry drive;
    drive.MountPoint = mountPoint;
    drive.FileSystem = network ? QStringLiteral("nfs4") : QStringLiteral("ext4");
    drive.IsDrive = true;
    drive.IsNetwork = network;
    return drive;
}

// Runs queued calls until the condition holds or a generous time has passed.
bool WaitFor(const std::function<bool()> &done)
{
    // Twenty seconds is only the limit for a failure; the loop ends as soon as the condition
    // holds. Processing events is what lets answers queued for this thread run, so a plain sleep
    // would wait in vain.
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so that a condition met by the last round of events still counts after the
    // deadline.
    return done();
}

// Direct children only, in the order the tree holds them, so the tests check sorting as well as
// content.
QStringList Captions(const TShellNode *node)
{
    QStringList texts;
    for (const auto &child : node->Children)
        texts.append(child->Data.Text);
    return texts;
}

// A disk of its own with a user's folders:
//   disk/home/Documents/letters
//   disk/home/Pictures/2024/summer, Pictures/2024/winter
//   disk/data/a/b, data/a/bc, data/photos/raw
//   disk/usb (a second volume mounted inside the first)
class ShellTreeTest : public ::testing::Test
{
protected:
    // mkpath creates the parents, so naming the deepest folders is enough. The favourites file is
    // only named here, not written, and each test therefore starts without favourites.
    void SetUp() override
    {
        disk = MakeTempFolder(QStringLiteral("disk"));
        for (const char *folder : {"home/Documents/letters", "home/Pictures/2024/summer", "home/Pictures/2024/winter",
                                   "data/a/b", "data/a/bc", "data/photos/raw", "usb/DCIM"})
            MakeFolder(disk + QLatin1Char('/') + QLatin1String(folder));
        // Documents and Pictures lie on the same disk that is also listed as a drive, so one path
        // can be reached in two ways. The navigation tests check which way is taken.
        folders.Documents = disk + QStringLiteral("/home/Documents");
        folders.Pictures = disk + QStringLiteral("/home/Pictures");
        folders.ComputerCaption = QStringLiteral("Computer");
        folders.NetworkCaption = QStringLiteral("Network");
        folders.FavoritesCaption = QStringLiteral("Favourites");
        favoritesFile = disk + QStringLiteral("/shelltree.ini");
    }

    // Drives, callback and excluded folders are set before InitTree, because InitTree already
    // queues folder checks. The callback holds the fixture's this pointer and the model is given
    // the address of excluded, so the tree must not outlive the fixture.
    std::unique_ptr<TShellTreeModel> MakeTree()
    {
        auto tree = std::make_unique<TShellTreeModel>(folders, favoritesFile);
        // The usb volume lies inside the first one, and the network folder is never created on
        // disk.
        tree->SetDrives(
            {Drive(disk), Drive(disk + QStringLiteral("/usb")), Drive(disk + QStringLiteral("/net"), true)});
        tree->QueueFolderCheck = [this](const QString &path) { queued.append(path); };
        tree->SetExcludedFolders(&excluded);
        tree->InitTree();
        return tree;
    }

    // Adds no separator at the end. Tests write one into the argument where they want to show that
    // "data/a/" and "data/a" mean the same folder.
    QString D(const char *below) const { return disk + QLatin1Char('/') + QLatin1String(below); }

    // Constructed before SetUp and destroyed after the test body, so it outlives every tree a test
    // builds.
    TProgramContext m_context;
    QString disk;
    TShellTreeFolders folders;
    QString favoritesFile;
    QStringList queued;
    QStringList excluded;
};

// "/a/bc" begins with the text "/a/b" but is not inside it, because the next character is no
// separator. A separator at the end of either path changes nothing, a folder counts as inside
// itself, "/" holds "/a/b", and an empty path on either side gives false.
TEST(ShellTreePaths, FolderTestsArePrefixTestsWithTheSeparator)
{
    struct Case
    {
        const char *path;
        const char *folder;
        bool inside;
    } cases[] = {
        {"/a/b/", "/a/", true},  {"/a/b", "/a", true},  {"/a/bc/", "/a/b/", false}, {"/a/bc", "/a/b", false},
        {"/a/b", "/a/b/", true}, {"/a", "/a/b", false}, {"/ab", "/a", false},       {"/a/b", "/", true},
        {"", "/a", false},       {"/a", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TShellTreeModel::IsAtOrBelow(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside)
            << c.path << " in " << c.folder;
}

// --- favourites -----------------------------------------------------------------

TEST_F(ShellTreeTest, FavouritesAreKeptInAddingOrderAsTheIniSectionAndComparedExactly)
{
    {
        TShellFavorites favorites(favoritesFile);
        EXPECT_EQ(favorites.Count(), 0);
        // The separator at the end is dropped before storing: the file below holds "data/a".
        ASSERT_TRUE(favorites.AddFavorite(D("data/a/")));
        ASSERT_TRUE(favorites.AddFavorite(D("home/Pictures")));
        ASSERT_TRUE(favorites.AddFavorite(D("data/photos")));
    }
    // Compares the whole file, so numbering from 1, adding order and line ends are all fixed by
    // this test.
    EXPECT_EQ(ReadTestFile(favoritesFile), QStringLiteral("[Favorites]\nItem1=%1\nItem2=%2\nItem3=%3\n")
                                               .arg(D("data/a"), D("home/Pictures"), D("data/photos"))
                                               .toUtf8());

    // A second object has only the file to read from, so this checks loading and not a list left
    // in memory.
    TShellFavorites favorites(favoritesFile);
    EXPECT_EQ(favorites.Items(), QStringList({D("data/a"), D("home/Pictures"), D("data/photos")}));
    EXPECT_TRUE(favorites.IsFavorite(D("data/a/")));
    EXPECT_FALSE(favorites.IsFavorite(D("data/a/b"))) << "a folder inside a favourite is none";
    EXPECT_FALSE(favorites.IsFavorite(D("data"))) << "nor is the folder above it";
    EXPECT_FALSE(favorites.IsFavorite(D("home/pictures"))) << "another folder on Linux";
    EXPECT_FALSE(favorites.RemoveFavorite(D("home/pictures")));
    EXPECT_FALSE(favorites.RemoveFavorite(D("data/a/b")));

    // A renamed favourite is the old entry taken out and the new one appended.
    ASSERT_TRUE(favorites.RemoveFavorite(D("home/Pictures/")));
    ASSERT_TRUE(favorites.AddFavorite(D("home/Photos")));
    // Read from the file again, which shows that removal and addition were both written. The new
    // name goes to the end and does not take the old place between the other two.
    TShellFavorites reread(favoritesFile);
    EXPECT_EQ(reread.Items(), QStringList({D("data/a"), D("data/photos"), D("home/Photos")}));
}

TEST_F(ShellTreeTest, AnUnreadableFavouritesFileGivesAnEmptyList)
{
    // The length is given because the data starts with a zero byte; without it QByteArray would
    // stop there and be empty. The 18 bytes also lack the closing bracket and a value.
    WriteTestFile(favoritesFile, QByteArray("\x00\xff[Favorites\nItem1", 18));
    TShellFavorites favorites(favoritesFile);
    EXPECT_EQ(favorites.Count(), 0);
    // Here even the folder of the file is missing, and the result is the same empty list.
    TShellFavorites missing(D("nowhere/shelltree.ini"));
    EXPECT_EQ(missing.Count(), 0);
}

TEST_F(ShellTreeTest, TheFavouritesNodeAppearsFirstWithTheFirstFavouriteAndListsThemInOrder)
{
    auto tree = MakeTree();
    // Without favourites there is no node for them at all, not an empty one.
    EXPECT_EQ(Captions(tree->Root()), QStringList({"Documents", "Pictures", "Computer", "Network"}));
    EXPECT_EQ(tree->Current(), tree->PicturesNode());
    // InitTree asks for a check of the two special folders, in tree order, and of nothing on the
    // drives yet.
    EXPECT_EQ(queued, QStringList({folders.Documents, folders.Pictures}));

    ASSERT_TRUE(tree->AddFavorite(D("data/photos")));
    ASSERT_TRUE(tree->AddFavorite(D("data/a")));
    // Adding only stores the folders; this call brings the node and its children in line with the
    // list.
    tree->RefreshFavorites();
    EXPECT_EQ(Captions(tree->Root()), QStringList({"Favourites", "Documents", "Pictures", "Computer", "Network"}));
    TShellNode *favorites = tree->FindTopLevel(TShellNodeKind::Favorites);
    tree->Expand(favorites);
    EXPECT_EQ(Captions(favorites), QStringList({"photos", "a"})) << "adding order, not sorted";
    EXPECT_TRUE(favorites->Children[0]->Data.Fixed);

    // Another tree removed one; this tree rebuilds the node's children from the file.
    TShellFavorites(favoritesFile).RemoveFavorite(D("data/photos"));
    // The current node is "a", which stays a favourite. The refresh still builds new child nodes,
    // so the old one is freed and the selection moves up to the favourites node, whose pointer
    // stays valid.
    tree->SetCurrent(favorites->Children[1].get());
    EXPECT_TRUE(tree->RefreshFavorites()) << "its current child was freed";
    EXPECT_EQ(tree->Current(), favorites);
    EXPECT_EQ(Captions(favorites), QStringList({"a"}));
}

// --- navigation -------------------------------------------------------------------------

TEST_F(ShellTreeTest, APathInsideMyPicturesIsWalkedFromThatNode)
{
    auto tree = MakeTree();
    ASSERT_TRUE(tree->SelectFolder(D("home/Pictures/2024/summer/")));
    EXPECT_EQ(tree->GetCurrentFolder(), D("home/Pictures/2024/summer"));
    // Climbs to the node directly below the root to see where the walk began. The same folder is
    // also reachable through Computer and the disk, which must stay closed.
    const TShellNode *node = tree->Current();
    while (node->Parent != tree->Root())
        node = node->Parent;
    EXPECT_EQ(node, tree->PicturesNode());
    EXPECT_FALSE(tree->FindTopLevel(TShellNodeKind::Computer)->Expanded);
}

TEST_F(ShellTreeTest, APathOnADriveCollapsesTheSpecialFoldersAndWalksFromTheInnermostVolume)
{
    auto tree = MakeTree();
    ASSERT_TRUE(tree->SelectFolder(D("home/Documents/letters")));
    ASSERT_TRUE(tree->DocumentsNode()->Expanded);

    // This path is outside Documents and Pictures, so the walk starts at a drive and the opened
    // Documents node is closed again.
    ASSERT_TRUE(tree->SelectFolder(D("data/a/b")));
    EXPECT_FALSE(tree->DocumentsNode()->Expanded);
    EXPECT_EQ(tree->GetCurrentFolder(), D("data/a/b")) << "not its neighbour bc";
    EXPECT_EQ(Captions(tree->Current()->Parent), QStringList({"b", "bc"}));

    // Both the disk and the usb volume contain this path, and the longer mount point wins. From
    // the disk, the node two levels up would be the disk and not Computer.
    ASSERT_TRUE(tree->SelectFolder(D("usb/DCIM")));
    EXPECT_EQ(tree->GetCurrentFolder(), D("usb/DCIM"));
    EXPECT_EQ(tree->Current()->Parent->Parent, tree->FindTopLevel(TShellNodeKind::Computer))
        << "the volume mounted inside the disk is its own drive node";
}

TEST_F(ShellTreeTest, AMissingLastComponentLeavesTheDeepestExistingFolderAndAnEmptyPathClears)
{
    auto tree = MakeTree();
    // Returns true although the path does not exist in full: the walk stops at data/photos, the
    // last part it could find.
    EXPECT_TRUE(tree->SelectFolder(D("data/photos/gone/deeper")));
    EXPECT_EQ(tree->GetCurrentFolder(), D("data/photos"));
    EXPECT_TRUE(tree->SelectFolder(D("data/ph"))) << "a prefix of a name is no folder";
    EXPECT_EQ(tree->GetCurrentFolder(), disk + QStringLiteral("/data"));

    // An empty path leaves no current node at all, so Current may be null and callers must allow
    // for it.
    EXPECT_FALSE(tree->SelectFolder(QString()));
    EXPECT_EQ(tree->Current(), nullptr);
    EXPECT_EQ(tree->GetCurrentFolder(), QString());
}

TEST_F(ShellTreeTest, CollapsingANodeAboveTheCurrentFolderMakesItCurrent)
{
    auto tree = MakeTree();
    ASSERT_TRUE(tree->SelectFolder(D("data/a/bc")));
    // From bc up to a, then up to data.
    TShellNode *data = tree->Current()->Parent->Parent;
    ASSERT_EQ(data->Data.Path, D("data"));
    // True says that the current folder moved. The children of data are freed, including the node
    // that was current, so the selection has to go to data itself.
    EXPECT_TRUE(tree->Collapse(data));
    EXPECT_EQ(tree->Current(), data);
    EXPECT_TRUE(data->Children.empty());
    // Stays set although the children are gone, so the node can still be shown as one that opens.
    EXPECT_TRUE(data->HasChildren);

    // A neighbour whose name begins the same does not hold the current folder.
    ASSERT_TRUE(tree->SelectFolder(D("data/a/bc")));
    // Children are sorted by name, so b comes before bc. Its path is the beginning of the current
    // path as text, which a comparison without the separator would take for a parent.
    TShellNode *b = tree->Current()->Parent->Children[0].get();
    ASSERT_EQ(b->Data.Path, D("data/a/b"));
    tree->Expand(b);
    EXPECT_FALSE(tree->Collapse(b));
    EXPECT_EQ(tree->GetCurrentFolder(), D("data/a/bc"));

    EXPECT_TRUE(tree->SelectParentFolder());
    EXPECT_EQ(tree->GetCurrentFolder(), D("data/a"));
}

TEST_F(ShellTreeTest, RefreshDropsVanishedFoldersAndDrivesAndAddsNewSubfolders)
{
    auto tree = MakeTree();
    ASSERT_TRUE(tree->SelectFolder(D("data/a/b")));
    // Removes the current folder together with its parent, so the refresh has to go up two levels
    // to data.
    ASSERT_TRUE(QDir(D("data/a")).removeRecursively());
    MakeFolder(D("data/new"));
    // Emptied so that the later check for data/new can only be met by the refresh.
    queued.clear();

    EXPECT_TRUE(tree->RefreshTree()) << "the current folder vanished";
    EXPECT_EQ(tree->GetCurrentFolder(), D("data"));
    EXPECT_EQ(Captions(tree->Current()), QStringList({"new", "photos"}));
    EXPECT_TRUE(queued.contains(D("data/new")));

    // The new list takes effect with the next RefreshTree, which drops the usb and network nodes.
    // It returns false because the current folder is on the disk that remains.
    tree->SetDrives({Drive(disk)});
    EXPECT_FALSE(tree->RefreshTree());
    EXPECT_EQ(Captions(tree->FindTopLevel(TShellNodeKind::Computer)), QStringList({QFileInfo(disk).fileName()}));
}

// --- marks ---------------------------------------------------------------------------------

TEST_F(ShellTreeTest, MarksGiveImageFoldersTheirAncestorsAndExcludedFoldersTheirPictures)
{
    // Written with a separator at the end, while node paths have none; the exclusion must work all
    // the same.
    excluded = {D("data/a/b/")};
    auto tree = MakeTree();
    // Two selections, so that the children of both data/a and data/photos exist as nodes. The
    // image lookup below sees only nodes that have been built and gives -1 for other paths.
    ASSERT_TRUE(tree->SelectFolder(D("data/a/bc")));
    ASSERT_TRUE(tree->SelectFolder(D("data/photos/raw")));
    const auto image = [&tree](const QString &path) {
        for (const TShellNode *node : tree->Nodes())
            if (node->Data.Path == path)
                return node->Data.ImageIndex;
        return -1;
    };

    // The flags after the path say whether the folder has subfolders and whether it holds images.
    // The result is true for a folder in the tree and false for the unknown one on the next line.
    EXPECT_TRUE(tree->FolderChecked(D("data/photos/raw"), false, true));
    EXPECT_FALSE(tree->FolderChecked(D("elsewhere"), true, true));
    EXPECT_EQ(image(D("data/photos/raw")), TShellTreeModel::k_ImagesImage);
    EXPECT_EQ(image(D("data/photos")), TShellTreeModel::k_AboveImagesImage);
    EXPECT_EQ(image(D("data")), TShellTreeModel::k_AboveImagesImage);
    // Marks go only upwards from a folder with images, so the neighbour data/a keeps the plain
    // picture.
    EXPECT_EQ(image(D("data/a")), TShellTreeModel::k_FolderImage);
    EXPECT_EQ(image(disk), TShellTreeModel::k_FixedDriveImage) << "drives keep their pictures";
    EXPECT_EQ(Captions(tree->FindTopLevel(TShellNodeKind::Computer)->Children[0]->Children[0].get()),
              QStringList({"photos", "a"}))
        << "a folder leading to images sorts first";

    // An excluded folder holding images shows as excluded, its parent leads to it;
    // the neighbour whose name only begins the same is not excluded.
    EXPECT_TRUE(tree->FolderChecked(D("data/a/b"), false, true));
    // Reports subfolders but no images for bc, although it is empty on disk. The loop at the end
    // checks that the node shows what was reported.
    EXPECT_TRUE(tree->FolderChecked(D("data/a/bc"), true, false));
    EXPECT_EQ(image(D("data/a/b")), TShellTreeModel::k_ExcludedImage);
    EXPECT_EQ(image(D("data/a/bc")), TShellTreeModel::k_FolderImage);
    EXPECT_EQ(image(D("data/a")), TShellTreeModel::k_AboveImagesImage);
    EXPECT_FALSE(tree->IsImageFolder(D("data/a/")));
    // data/a has no images of its own, but its subfolder b does. The search goes only downwards,
    // so data/a/b/c gets nothing from b, and "data/ph" gets nothing from data/photos.
    EXPECT_TRUE(tree->HoldsImagesAtOrBelow(D("data/a/")));
    EXPECT_FALSE(tree->HoldsImagesAtOrBelow(D("data/a/b/c")));
    EXPECT_FALSE(tree->HoldsImagesAtOrBelow(D("data/ph")));
    for (const TShellNode *node : tree->Nodes()) {
        if (node->Data.Path == D("data/a/bc")) {
            EXPECT_TRUE(node->HasChildren);
        }
    }
}

// --- the repaint thread ------------------------------------------------------------------------

TEST_F(ShellTreeTest, TheRepaintThreadAnswersOnTheMainThreadAndTheTreeMarksItsFolders)
{
    PutPicture(D("data/photos/raw"));
    auto tree = MakeTree();
    int answers = 0;
    // Declared after the tree and the counter, so it is destroyed before the things its callback
    // uses. The callback runs on the main thread, inside WaitFor, and can change the tree without
    // a lock.
    TRepaintThread thread([&](const QString &path, bool sub, bool images) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++answers;
        tree->FolderChecked(path, sub, images);
    });
    // Replaces the recording callback only after InitTree, so the checks for Documents and
    // Pictures were merely noted and this thread never gets them.
    tree->QueueFolderCheck = [&thread](const QString &path) { thread.QueueFolderCheck(path); };
    ASSERT_TRUE(tree->SelectFolder(D("data/photos")));
    // The pictures are in raw, so the current folder can get this mark only after the answer for
    // its child has arrived.
    ASSERT_TRUE(WaitFor([&] { return tree->Current()->Data.ImageIndex == TShellTreeModel::k_AboveImagesImage; }))
        << "no answer marked the folder above the pictures";
    EXPECT_TRUE(tree->IsImageFolder(D("data/photos/raw")));
    EXPECT_EQ(tree->Current()->Children[0]->Data.ImageIndex, TShellTreeModel::k_ImagesImage);
    EXPECT_FALSE(tree->IsImageFolder(D("data/photos")));
    EXPECT_GT(answers, 0);
}

TEST(RepaintThread, StoppingWhileBusyNeitherHangsNorAnswersAfterwards)
{
    const QString root = MakeTempFolder(QStringLiteral("busy"));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/f%1/sub").arg(i)));
    // Shared and captured by value, so an answer that came after the block would still find a
    // living counter and be noticed.
    auto answers = std::make_shared<std::atomic<int>>(0);
    int afterStop = 0;
    {
        TRepaintThread thread([answers](const QString &, bool, bool) { ++*answers; });
        // Makes 2000 requests for 40 folders, so that there is still work in the queue when Stop
        // follows the first answer.
        for (int round = 0; round < 50; ++round)
            for (int i = 0; i < 40; ++i)
                thread.QueueFolderCheck(root + QStringLiteral("/f%1").arg(i));
        ASSERT_TRUE(WaitFor([&] { return *answers > 0; }));
        thread.Stop();
        // Read after Stop has returned. Answers already queued for this thread are not in the
        // count, and the checks below make sure that they never run.
        afterStop = *answers;
        EXPECT_GT(thread.QueuedCount(), 0) << "it stopped with work left";
        thread.Stop(); // twice is harmless
        // Answers on their way when it stopped are dropped while it still lives.
        QCoreApplication::processEvents();
        EXPECT_EQ(*answers, afterStop);
    }
    // Answers posted before the stop and not yet run are dropped with the thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(*answers, afterStop);
}

TEST(RepaintThread, DestroyingItRightAfterQueueingReturns)
{
    const QString root = MakeTempFolder(QStringLiteral("quick"));
    for (int i = 0; i < 20; ++i) {
        // The thread is destroyed at the end of each round with requests possibly waiting, without
        // Stop and without events being processed. One of the two paths does not exist. Twenty
        // rounds vary the moment at which the destructor meets the worker.
        TRepaintThread thread([](const QString &, bool, bool) {});
        thread.QueueFolderCheck(root);
        thread.QueueFolderCheck(root + QStringLiteral("/missing"));
    }
    // There is no value to compare; reaching this line means that no destructor blocked.
    SUCCEED();
}

} // namespace
