// Renders the folder tree with favourites, folders that hold images, folders
// leading to them and an excluded folder, to a PNG under <build>/pictures.
#include "browser/widgets/ShellTree.h"
#include "shared/ProgramContext.h"
#include "shared/zqSync.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Builds a small disk, lets the tree find the image folders on it, and takes the picture once they
// are marked.
TEST(ShellTreePictures, TreeWithFavouritesAndMarkedFolders)
{
    const TProgramContext context;
    const QString disk = test::MakeTempFolder(QStringLiteral("Volume"));
    // Turns a path below the temporary disk into a full one, so "photos/family" becomes disk +
    // "/photos/family".
    const auto D = [&disk](const char *below) { return disk + QLatin1Char('/') + QLatin1String(below); };
    for (const char *folder :
         {"home/Documents/letters", "home/Pictures/2024", "home/Pictures/scans", "photos/holiday/beach",
          "photos/holiday/hills", "photos/family", "photos/.cache", "photos/archive", "photos/Zoo", "projects/site"})
        ASSERT_TRUE(QDir().mkpath(D(folder)));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    // Images go into four folders only. Their parents, such as photos/holiday, hold none
    // themselves and merely lead to them.
    for (const char *folder : {"home/Pictures/2024", "photos/holiday/beach", "photos/family", "photos/archive"})
        ASSERT_TRUE(picture.save(D(folder) + QStringLiteral("/p.jpg"), "JPEG"));

    TShellTreeFolders folders;
    folders.Documents = D("home/Documents");
    folders.Pictures = D("home/Pictures");
    folders.ComputerCaption = QStringLiteral("Computer");
    folders.NetworkCaption = QStringLiteral("Network");
    folders.FavoritesCaption = QStringLiteral("Favourites");
    // Passed to the frame by address, so it is declared outside the block that holds the frame and
    // outlives it.
    const QStringList excluded = {D("photos/archive/")};
    {
        TFrShellTree frame(nullptr, folders, D("shelltree.ini"));
        TMountEntry drive;
        drive.MountPoint = disk;
        drive.IsDrive = true;
        // Starts as a copy of the drive, so the disc keeps IsDrive set and differs in mount point
        // and IsDisc.
        TMountEntry disc = drive;
        disc.MountPoint = D("disc");
        disc.IsDisc = true;
        ASSERT_TRUE(QDir().mkpath(disc.MountPoint));
        frame.Model().SetDrives({drive, disc});
        frame.SetExcludedFolders(&excluded);
        frame.AddFavorite(D("home/Pictures/2024"));
        frame.AddFavorite(D("projects"));
        frame.resize(280, 440);
        frame.InitTree(nullptr);
        frame.RefreshFavorites();
        frame.show();
        frame.SelectFolder(D("photos/holiday/beach"), true, true);
        frame.TreeView->expandItem(frame.TreeView->topLevelItem(0));

        // Folders get marked while events are processed, so the test polls for up to 20 seconds
        // instead of expecting the marks at once.
        QDeadlineTimer deadline(20000);
        // The excluded archive folder is waited for too: exclusion doesn't stop it from counting
        // as an image folder.
        const auto marked = [&frame, &D] {
            return frame.Model().IsImageFolder(D("photos/archive")) &&
                   frame.Model().IsImageFolder(D("photos/family")) &&
                   frame.Model().IsImageFolder(D("photos/holiday/beach"));
        };
        while (!marked() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The loop also ends when time runs out, so the condition is checked again before a
        // picture is taken.
        ASSERT_TRUE(marked());
        // One more round lets updates queued by the last mark take effect before the grab.
        QApplication::processEvents();

        const QString path = test::PictureFolder() + QStringLiteral("/shell_tree.png");
        const QPixmap shot = frame.grab();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(path));
    }
}

} // namespace
