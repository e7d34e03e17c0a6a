/*
 * Builds the world a browser panel needs and then the panel itself: folders on a temporary disk,
 * two safes, catalogue rows with thumbnails and a category tree, in that order, because later rows
 * refer to the ids of earlier ones. SetUp assigns disk before anything else reads it; D, Setup and
 * AddPhoto depend on that. Tests act on panel, let Settle run timers and loading, then look at
 * Shown, host.Calls and emptyReports.
 */
#pragma once

#include "browser/FakeBrowserHost.h"
#include "browser/ThumbViewTestSupport.h"
#include "browser/widgets/FramePanel.h"
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/RefreshClass.h"
#include "browser/widgets/SafesTestSupport.h"
#include "database/DataBaseHelper.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/PicaView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

namespace korvane::test {

// A browser panel on a fresh catalogue of photographs with thumbnails, a
// folder tree over a disk of its own and a recording main window:
//   Photo/a.jpg (rating 3), Photo/sub/b.jpg (rating 5), Photos/c.jpg
//   (rating 3), Photo/gone.jpg (deleted), the files of safe "Vault" (open)
//   and of safe "Locked" (closed); categories Trips (a), Trips/Alps (b),
//   Tripsy (c).
class TPanelFixture : public TSafesFixture
{
protected:
    void SetUp() override
    {
        TSafesFixture::SetUp();
        disk = MakeTempFolder(QStringLiteral("disk"));
        for (const char *folder : {"Photo/sub", "Photos", "Documents"})
            QDir().mkpath(D(folder));
        vault = AddSafe(QStringLiteral("Vault"), QStringLiteral("vault-pass"));
        locked = AddSafe(QStringLiteral("Locked"), QStringLiteral("locked-pass"));
        // Off the open list the safe counts as closed, but its id stays usable for the row and the
        // category entry added below.
        Open().Remove(locked);

        a = AddPhoto("Photo/", "a.jpg", 3);
        b = AddPhoto("Photo/sub/", "b.jpg", 5);
        c = AddPhoto("Photos/", "c.jpg", 3);
        gone = AddPhoto("Photo/", "gone.jpg", 3, 0, true);
        inVault = AddPhoto("Photo/", "kept.jpg.enc", 4, vault);
        inLocked = AddPhoto("Photo/", "hidden.jpg.enc", 4, locked);

        TDataBaseHelper h;
        const int trips = h.AddVirtualFolder(0, QStringLiteral("Trips"), Category("Trips"));
        const int alps = h.AddVirtualFolder(trips, QStringLiteral("Alps"), Category("Trips/Alps"));
        // A bare prefix match on Trips would also catch Tripsy, just as one on Photo would catch
        // Photos; only a match that respects the separator keeps c out.
        const int tripsy = h.AddVirtualFolder(0, QStringLiteral("Tripsy"), Category("Tripsy"));
        h.AddItemToVirtualFolder(QString(), QString(), trips, a);
        h.AddItemToVirtualFolder(QString(), QString(), alps, b);
        h.AddItemToVirtualFolder(QString(), QString(), tripsy, c);
        h.AddItemToVirtualFolder(QString(), QString(), trips, inLocked);

        panel = std::make_unique<TFrPanel>(&host, nullptr, Setup());
        // Set after construction, so emptyReports counts from here on, Settle included.
        panel->Fill().SetEmptyResultReporter([this] { ++emptyReports; });
        panel->resize(900, 560);
        panel->show();
        Settle();
        // Drops what starting the panel reported, so a test sees its own calls only; emptyReports
        // keeps its count.
        host.Calls.clear();
    }
    void TearDown() override
    {
        // The panel holds a pointer to host and works on the base fixture's catalogue, so it goes
        // while both still stand.
        panel.reset();
        TSafesFixture::TearDown();
    }

    // What the panel is built on: the fixture's disk and favourites file.
    TPanelSetup Setup() const
    {
        TPanelSetup setup;
        setup.Folders.Documents = D("Documents");
        setup.Folders.Pictures = D("Photo");
        setup.Folders.ComputerCaption = QStringLiteral("Computer");
        setup.Folders.NetworkCaption = QStringLiteral("Network");
        setup.Folders.FavoritesCaption = QStringLiteral("Favourites");
        setup.FavoritesFile = D("shelltree.ini");
        TMountEntry drive;
        drive.MountPoint = disk;
        drive.FileSystem = QStringLiteral("ext4");
        drive.IsDrive = true;
        setup.Drives = {drive};
        return setup;
    }

    // Trailing slashes are kept: Photo/ gives disk/Photo/ for catalogue folders, Documents gives
    // disk/Documents for the setup.
    QString D(const char *below) const { return disk + QLatin1Char('/') + QString::fromUtf8(below); }
    static QString Category(const char *below) { return QStringLiteral("cap_my_albums/") + QString::fromUtf8(below); }

    // Writes the thumbnail and the ARCHIV row but no picture file, so these names exist in the
    // catalogue only. The seed rises with each call and keeps pictures and dates apart: the first
    // photo is dated 41001.0, the second 41002.0. Returns the row's id.
    int AddPhoto(const char *folder, const char *file, int rating, int safeId = 0, bool deleted = false)
    {
        TDataBaseHelper h;
        const int seed = ++m_seed;
        const int imageId = StoreThumbnail(h, Photo(seed, 800, 600), seed, safeId);
        const QString folderName = D(folder);
        const int folderId = h.GetOrAddFolder(folderName);
        const int id = static_cast<int>(h.InsertRow(
            "INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, DATETIME, WIDTH, "
            "HEIGHT, FILESIZE, EXIFDATETIME, SAFEID, DELETED, RATING) VALUES (:IMG, :FID, :FILE, :FOLDER, :HASH, "
            "'.JPG', :DT, 800, 600, 1000, :EXIF, :SAFE, :DEL, :R)",
            {{":IMG", imageId},
             {":FID", folderId},
             {":FILE", QString::fromUtf8(file)},
             {":FOLDER", folderName},
             {":HASH", GetFolderHash(folderName).Min},
             {":DT", 41000.0 + seed},
             {":EXIF", 41000.0 + seed},
             {":SAFE", safeId},
             {":DEL", deleted},
             {":R", rating}}));
        return id;
    }

    // The file names the panel's list shows, sorted.
    QStringList Shown() const
    {
        // Sorting makes the result independent of the list's order; items without data are left
        // out.
        QStringList names;
        panel->List()->ForEachItem([&names](TGridItem *item) {
            if (const TItemDataObj *data = TCustomPicaView::ItemData(item))
                names << data->FileName;
        });
        names.sort();
        return names;
    }

    // Lets timers and the thumbnail loader run.
    void Settle(int ms = 150)
    {
        // Waits the full time instead of stopping when work is done; the short sleep leaves the
        // processor to other threads between rounds.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
    }

    TFakeBrowserHost host;
    QString disk;
    std::unique_ptr<TFrPanel> panel;
    int vault = 0, locked = 0;
    int a = 0, b = 0, c = 0, gone = 0, inVault = 0, inLocked = 0;
    int emptyReports = 0;

private:
    int m_seed = 0;
};

} // namespace korvane::test
