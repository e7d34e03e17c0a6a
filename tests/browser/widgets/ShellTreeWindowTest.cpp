/*
 * Tests a folder tree frame against folders made on the real disk. Before each test the fixture
 * builds a small folder structure, presents its root to the frame's model as the one drive, and
 * records each OnFolderChange signal in a vector. The tests drive the frame through SelectFolder
 * or the tree widget itself, then compare the recorded paths and flags with the status bar and
 * current item. The drives are set before InitTree, and the frame is destroyed before the records
 * its signal handler writes to.
 */
#include "browser/widgets/ShellTree.h"
#include "shared/ProgramContext.h"
#include "shared/zqSync.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using korvane::test::MakeTempFolder;

namespace {

TMountEntry Drive(const QString &mountPoint)
{
    TMountEntry drive;
    drive.MountPoint = mountPoint;
    drive.FileSystem = QStringLiteral("ext4");
    drive.IsDrive = true;
    return drive;
}

struct TChange
{
    // Paths are recorded as the signal delivers them, so the tests also check their form:
    // selecting "data/a/b/" must report "data/a/b".
    QString Path;
    bool Programmatic;
};

// A frame over a disk of its own:
//   disk/home/Documents, disk/home/Pictures/trip (with a photo), disk/data/a/b
class ShellTreeWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        disk = MakeTempFolder(QStringLiteral("disk"));
        for (const char *folder : {"home/Documents", "home/Pictures/trip", "data/a/b", "data/c"})
            ASSERT_TRUE(QDir().mkpath(D(folder)));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(D("home/Pictures/trip/p.jpg"), "JPEG"));
        folders.Documents = D("home/Documents");
        folders.Pictures = D("home/Pictures");
        folders.ComputerCaption = QStringLiteral("Computer");
        folders.NetworkCaption = QStringLiteral("Network");
        folders.FavoritesCaption = QStringLiteral("Favourites");
        frame = std::make_unique<TFrShellTree>(nullptr, folders, D("shelltree.ini"));
        frame->Model().SetDrives({Drive(disk)});
        // The frame gets the address of the fixture's own list, which is declared before the frame
        // and so is still alive when the frame is destroyed.
        frame->SetExcludedFolders(&excluded);
        // Connected before InitTree and show, so a report made while the tree is set up would land
        // in changes too and upset the counts in the tests.
        QObject::connect(frame.get(), &TFrShellTree::OnFolderChange, [this](const QString &path, bool programmatic) {
            changes.push_back({path, programmatic});
        });
        frame->resize(260, 360);
        frame->InitTree(nullptr);
        frame->show();
    }
    // changes is declared after frame, so member destruction alone would remove the vector first.
    // Resetting here ends the frame while the handler's target still exists, and does nothing if a
    // test has already reset it.
    void TearDown() override { frame.reset(); }

    QString D(const char *below) const { return disk + QLatin1Char('/') + QLatin1String(below); }

    TProgramContext m_context;
    QString disk;
    TShellTreeFolders folders;
    QStringList excluded;
    std::unique_ptr<TFrShellTree> frame;
    std::vector<TChange> changes;
};

TEST_F(ShellTreeWindow, SelectFolderReportsOnceProgrammaticallyAndAnEmptyPathReportsNothing)
{
    frame->SelectFolder(D("data/a/b/"), false, true);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Path, D("data/a/b"));
    EXPECT_TRUE(changes[0].Programmatic);
    EXPECT_EQ(frame->StatusBar->text(), D("data/a/b"));
    EXPECT_EQ(frame->TreeView->currentItem()->text(0), QStringLiteral("b"));
    EXPECT_TRUE(frame->Ready());

    // An empty path clears the current item and folder silently: the count stays at the one report
    // from the first selection.
    frame->SelectFolder(QString(), false, false);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(frame->TreeView->currentItem(), nullptr);
    EXPECT_EQ(frame->GetCurrentFolder(), QString());
}

TEST_F(ShellTreeWindow, TheUsersChangesReportNotProgrammatic)
{
    frame->SelectFolder(D("data/a/b"), false, false);
    // Drops what the selection above reported, so the indexes below count the user's changes
    // alone.
    changes.clear();

    QTreeWidgetItem *b = frame->TreeView->currentItem();
    QTreeWidgetItem *a = b->parent();
    // Collapsing an ancestor of the current item makes that ancestor current, which counts as the
    // user's change. The a and b pointers are not used after this, because the children are listed
    // again on expansion.
    frame->TreeView->collapseItem(a->parent()); // "data": above the current folder
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Path, D("data"));
    EXPECT_FALSE(changes[0].Programmatic);

    QTreeWidgetItem *data = frame->TreeView->currentItem();
    frame->TreeView->expandItem(data);
    // The disk has data/a and data/c, so child(1) below is "c"; the assertion stops the test
    // before a missing child could be used.
    ASSERT_EQ(data->childCount(), 2) << "listed anew at the expansion";
    frame->TreeView->setCurrentItem(data->child(1));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].Path, D("data/c"));
    EXPECT_FALSE(changes[1].Programmatic);

    frame->SelectParentFolder();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].Path, D("data"));
    EXPECT_EQ(frame->StatusBar->text(), D("data"));
}

TEST_F(ShellTreeWindow, FavouritesChangedThroughOneTreeAppearInAnother)
{
    TFrShellTree other(nullptr, folders, D("shelltree.ini"));
    other.Model().SetDrives({Drive(disk)});
    other.InitTree(nullptr);
    ASSERT_FALSE(frame->IsFavorite(D("data/a")));
    // Added with a trailing slash but looked up without one, so both spellings must count as the
    // same folder.
    frame->AddFavorite(D("data/a/"));
    frame->RefreshFavorites();
    other.RefreshFavorites();
    for (TFrShellTree *tree : {frame.get(), &other}) {
        QTreeWidgetItem *first = tree->TreeView->topLevelItem(0);
        EXPECT_EQ(first->text(0), QStringLiteral("Favourites"));
        tree->TreeView->expandItem(first);
        ASSERT_EQ(first->childCount(), 1);
        EXPECT_EQ(first->child(0)->text(0), QStringLiteral("a"));
    }
    EXPECT_TRUE(other.IsFavorite(D("data/a")));
}

TEST_F(ShellTreeWindow, MarksReachTheShownPicturesAndTheFrameStopsWhileItsThreadIsBusy)
{
    frame->SelectFolder(D("home/Pictures/trip"), false, false);
    QTreeWidgetItem *pictures = frame->TreeView->currentItem()->parent();
    const qint64 marked = frame->ImageListTreeView.at(TShellTreeModel::k_AboveImagesImage).cacheKey();
    // Equal cache keys mean the item shows the very picture held in the image list. The mark
    // arrives while events run, hence the pumping. Pictures gets it because its subfolder trip
    // holds a photo.
    ASSERT_TRUE(test::PumpUntil([&] { return pictures->icon(0).cacheKey() == marked; }));

    // Many folders for the thread, then the frame goes at once.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(QDir().mkpath(D("data/many") + QStringLiteral("/f%1").arg(i)));
    frame->SelectFolder(D("data/many"), false, false);
    frame.reset();
    // Delivers events still queued after the frame is gone; the test passes by getting through
    // this without a crash.
    QApplication::processEvents();
    SUCCEED();
}

} // namespace
