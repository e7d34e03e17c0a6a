/*
 * Drives a TFrPanel, in two tests beside a second one, and reads the outcome from its list, its
 * view source and key, and the calls recorded by the host. Rows are written to the catalogue first
 * and then reach the view in one of three ways: a navigation that fills it, a direct call to
 * Fill(), or a signal of host.Notifier. Additions queued on Fill() come in with Refresh, while
 * requested refills and deferred notices need Settle to let the event loop turn. The ids a, b, c,
 * vault and locked come from the fixture and stand for the same rows and safes throughout.
 */
#include "browser/RatingTree.h"
#include "browser/SearchCondition.h"
#include "browser/widgets/CategoryTreeWidget.h"
#include "browser/widgets/FilterBar.h"
#include "browser/widgets/FolderMenu.h"
#include "browser/widgets/FrDateTree.h"
#include "browser/widgets/FrRatings.h"
#include "browser/widgets/FrSearch.h"
#include "browser/widgets/FrameSafes.h"
#include "browser/widgets/PanelTestSupport.h"
#include "browser/widgets/VirtualFolders.h"
#include "database/FileSystemWatcher.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <thread>

using namespace korvane;

namespace {

// Adds to the shared fixture a way to compare the whole list as one string and a probe of the
// catalogue lock.
class FramePanelTest : public test::TPanelFixture
{
protected:
    // Joining with spaces lets one comparison catch a missing, extra or doubled row and a wrong
    // order; it relies on file names without spaces.
    QString Names() const { return Shown().join(QLatin1Char(' ')); }

    // Whether another thread finds the catalogue lock free.
    static bool LockFreeForOtherThread()
    {
        // The probe needs its own thread because the panel takes the lock on the test's thread,
        // and a try from there would not show whether others are shut out.
        std::atomic<bool> free{false};
        std::thread other([&free] {
            // A lock won by the probe is given back at once, or the probe itself would keep the
            // next caller out.
            if (SyncObj->TryLockFolderLists()) {
                free = true;
                SyncObj->UnlockFolderLists();
            }
        });
        // The thread writes to a local by reference, so it has to end before the value is read and
        // the local goes away.
        other.join();
        return free;
    }

    // Calls the panel's handler directly, where other tests select through FrShellTree. The path
    // goes in without a trailing slash, while CurrentPath and ViewKey report it with one.
    void ShowFolder(const char *below) { panel->FolderSelected(D(below)); }
};

TEST_F(FramePanelTest, EachViewSourceFillsTheListWithItsRows)
{
    // Both bounds are inclusive, so a row at exactly 41001 or 41002 counts. The names in Params
    // have to match the placeholders in the SQL, colon included.
    TDbStatement date;
    date.Sql = "SELECT * FROM ARCHIV WHERE DELETED = 0 and EXIFDATETIME >= :B and EXIFDATETIME <= :E";
    date.Params = {{":B", 41001.0}, {":E", 41002.0}};
    TSearchCriteria search;
    // Part of a name is enough for a match: b.j finds b.jpg.
    search.FileName = QStringLiteral("b.j");

    // The cases run in this order on one panel, each starting from the view the last one left. The
    // two cases that expect an empty list therefore follow filled ones and show that the old rows
    // are cleared: no rating comes after a.jpg and c.jpg, the closed safe after kept.jpg.enc.
    const struct
    {
        const char *Name;
        std::function<void()> Navigate;
        TViewSource Source;
        uint8_t ListKind;
        const char *Expected;
    } cases[] = {
        {"folder with its subfolders, not its namesake", [&] { ShowFolder("Photo"); }, TViewSource::Folder,
         TCustomPicaView::vkFolder, "a.jpg b.jpg kept.jpg.enc"},
        {"the computer", [&] { panel->FolderSelected(QStringLiteral("Computer")); }, TViewSource::Folder,
         TCustomPicaView::vkFolder, "a.jpg b.jpg c.jpg kept.jpg.enc"},
        {"category with its subcategories, not its namesake",
         [&] {
             panel->VirtualFolders()->Reload();
             panel->VirtualFolders()->SelectPath(Category("Trips"));
             // CategorySelected takes no argument, so the path has to be selected in the tree
             // before this call.
             panel->CategorySelected();
         },
         TViewSource::Category, TCustomPicaView::vkCategory, "a.jpg b.jpg"},
        {"rating", [&] { panel->RatingSelected(TRatingTree::BuildRequest({3})); }, TViewSource::Rating,
         TCustomPicaView::vkRating, "a.jpg c.jpg"},
        {"no rating", [&] { panel->RatingSelected(TRatingTree::BuildRequest({})); }, TViewSource::Rating,
         TCustomPicaView::vkRating, ""},
        {"search",
         [&] {
             TViewRequest request;
             request.Source = TViewRequest::vsSearch;
             request.Statement = TSearchCondition::Build(search);
             panel->SearchStarted(request);
         },
         TViewSource::Search, TCustomPicaView::vkSearch, "b.jpg"},
        {"date",
         [&] {
             TViewRequest request;
             request.Source = TViewRequest::vsDate;
             request.Key = QStringLiteral("1/1/12");
             request.Statement = date;
             panel->DateSelected(request);
         },
         TViewSource::Date, TCustomPicaView::vkDate, "a.jpg b.jpg"},
        {"open safe", [&] { panel->ShowSafe(vault); }, TViewSource::Safe, TCustomPicaView::vkSafe, "kept.jpg.enc"},
        {"closed safe", [&] { panel->ShowSafe(locked); }, TViewSource::Safe, TCustomPicaView::vkSafe, ""},
    };
    for (const auto &c : cases) {
        c.Navigate();
        EXPECT_EQ(Names().toStdString(), c.Expected) << c.Name;
        EXPECT_EQ(panel->ViewSource(), c.Source) << c.Name;
        EXPECT_EQ(panel->List()->ViewKind, c.ListKind) << c.Name;
        // The view's navigator kind is derived from the source by NavKindOfSource, so a new source
        // needs an entry there as well as in the panel.
        EXPECT_EQ(panel->View()->NavKind(), NavKindOfSource(c.Source)) << c.Name;
    }
}

TEST_F(FramePanelTest, AFolderIsQueuedForTheScannerUnlessExcluded)
{
    ShowFolder("Photo");
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("ScanFolder ") + D("Photo/")))
        << host.Calls.join('\n').toStdString();
    // Clearing the record keeps the scan of Photo/ from being mistaken for one of Photos/ in the
    // last check.
    host.Calls.clear();
    // The exclusion has to be in place before the folder is shown, and it is listed with its
    // trailing slash.
    host.Excluded << D("Photos/");
    ShowFolder("Photos");
    // The catalogue does hold c.jpg in Photos, so the empty list comes from the exclusion. The
    // folder still becomes the current path; just its rows and its scan are left out.
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(panel->List()->CurrentPath(), D("Photos/"));
    EXPECT_FALSE(host.Calls.join('\n').contains(QStringLiteral("ScanFolder")));
}

TEST_F(FramePanelTest, TheFolderUpButtonGoesToTheParentOrBackToTheFolderPage)
{
    // Selecting through the tree puts tree and view on the same folder, from which the button then
    // works out the parent: Photo/sub/ leads to Photo/.
    panel->FrShellTree->SelectFolder(D("Photo/sub"), false, false);
    ASSERT_EQ(panel->List()->CurrentPath(), D("Photo/sub/"));
    EXPECT_EQ(Names(), QStringLiteral("b.jpg"));
    host.Calls.clear();
    panel->View()->tbtnPrevFolder->click();
    EXPECT_EQ(panel->List()->CurrentPath(), D("Photo/"));
    EXPECT_EQ(Names(), QStringLiteral("a.jpg b.jpg kept.jpg.enc"));
    // The click also announces this panel to the host by its index, 0 here, and queues the parent
    // folder for a scan as any other navigation does.
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("PanelActivated 0")));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("ScanFolder ") + D("Photo/")));

    // From another navigator the button leads back to the folder page.
    panel->ShowNavPage(TViewSource::Rating);
    // Only the calls made by the next click count, not those made while the rating page opened.
    host.Calls.clear();
    panel->View()->tbtnPrevFolder->click();
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("RefreshActiveTree 1")));
}

TEST_F(FramePanelTest, AnEmptySearchIsReportedOnce)
{
    TSearchCriteria search;
    search.FileName = QStringLiteral("nothing like it");
    TViewRequest request;
    request.Statement = TSearchCondition::Build(search);
    panel->SearchStarted(request);
    // The exact count matters: 0 would leave the user without a message and 2 would show it twice.
    EXPECT_EQ(emptyReports, 1);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(FramePanelTest, ScannerNoticesChangeOnlyTheViewTheyConcern)
{
    ShowFolder("Photo");
    TDataBaseHelper h;
    // Photos/ begins with the same letters as Photo but is not below it, so a path comparison that
    // ignored the slash would wrongly let beside.jpg in. The subfolder row is let in because the
    // view of Photo includes what lies below.
    const struct
    {
        const char *Folder;
        const char *File;
        int SafeId;
        bool Shown;
    } added[] = {
        {"Photo/sub/", "new.jpg", 0, true},
        {"Photos/", "beside.jpg", 0, false},
        {"Photo/", "locked.jpg.enc", 0, false},
    };
    for (const auto &row : added) {
        // The .enc ending overrides the SafeId of the table, so locked.jpg.enc goes into the
        // closed safe and has to stay out although its folder is the one shown.
        const int safeId = QByteArray(row.File).endsWith(".enc") ? locked : row.SafeId;
        const int id = AddPhoto(row.Folder, row.File, 0, safeId);
        panel->Fill().QueueAddedItem(h.GetItem(QString(), id, -1));
        // QueueAddedItem puts the row in a queue; Refresh brings it into the list here without
        // waiting for the event loop.
        panel->Fill().Refresh();
        EXPECT_EQ(Shown().contains(QString::fromUtf8(row.File)), row.Shown) << row.File;
    }
    // Once is enough: a second notice of the same row adds nothing.
    panel->Fill().QueueAddedItem(h.GetItem(QString(), a, -1));
    panel->Fill().Refresh();
    EXPECT_EQ(Shown().count(QStringLiteral("a.jpg")), 1);

    // The SQL changes the catalogue behind the view's back. UpdateItem gets nothing but the id, so
    // the new rating and name have to be read from the catalogue again.
    h.WriteSql("UPDATE ARCHIV SET RATING = 1, FILENAME = 'renamed.jpg' WHERE ID = :ID", {{":ID", a}});
    panel->Fill().UpdateItem(a);
    const TItemStruct updated = panel->List()->ItemStructOf(panel->List()->FindItemById(a));
    EXPECT_EQ(updated.Rating, 1);
    EXPECT_EQ(updated.FileName, QStringLiteral("renamed.jpg"));
    // The full path has to follow the new file name too, or later work on the item would use the
    // old file.
    EXPECT_EQ(updated.FullPath, D("Photo/renamed.jpg"));

    panel->Fill().RemoveItem(b);
    EXPECT_EQ(panel->List()->FindItemById(b), nullptr);
    EXPECT_EQ(Names(), QStringLiteral("kept.jpg.enc new.jpg renamed.jpg"));
}

// A picture moved from the folder one panel shows to the folder the other
// shows comes back from the scanner as its own row in the new folder: removed
// and then changed when the old folder is scanned first, only changed when
// the new one is. Either way it leaves the one view and shows in the other.
TEST_F(FramePanelTest, APictureMovedBetweenShownFoldersFollowsTheNoticesIntoTheOtherPanel)
{
    // Both panels share one host and so hear the same notifier signals, each deciding for its own
    // folder.
    TFrPanel right(&host, nullptr, Setup());
    right.FolderSelected(D("Photos"));
    TDataBaseHelper h;
    const int photos = h.GetOrAddFolder(D("Photos/"));
    const struct
    {
        const char *File;
        bool SourceFirst;
    } cases[] = {{"source-first.jpg", true}, {"target-first.jpg", false}};
    // Inside this loop c is the current case and hides the fixture's id of the same name; below
    // the loop c is the catalogue id again.
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.File);
        const int id = AddPhoto("Photo/", c.File, 2);
        // Both panels are filled anew because the row was written straight to the catalogue with
        // no notice sent.
        ShowFolder("Photo");
        right.FolderSelected(D("Photos"));
        ASSERT_TRUE(Shown().contains(name)) << c.File;
        if (c.SourceFirst) {
            // This is the first half of a move as seen when the old folder is scanned first: the
            // row is marked deleted and leaves the view before its new place is known.
            h.WriteSql("UPDATE ARCHIV SET DELETED = 1 WHERE ID = :ID", {{":ID", id}});
            emit host.Notifier.ItemRemoved(id, false);
        }
        // The three folder columns change together, as the id, name and hash describe one folder.
        // DELETED goes back to 0 because the source-first case has set it to 1.
        h.WriteSql("UPDATE ARCHIV SET DELETED = 0, FOLDER_ID = :FID, FOLDERNAME = :F, FOLDERHASH = :H WHERE ID = :ID",
                   {{":FID", photos}, {":F", D("Photos/")}, {":H", GetFolderHash(D("Photos/")).Min}, {":ID", id}});
        // A null second argument names no view as the maker of the change, so both panels act on
        // it.
        emit host.Notifier.ItemUpdated(id, nullptr);
        Settle(50);
        EXPECT_FALSE(Shown().contains(name)) << c.File;
        EXPECT_NE(right.List()->FindItemById(id), nullptr) << c.File;
        EXPECT_EQ(right.List()->ItemStructOf(right.List()->FindItemById(id)).FullPath, D("Photos/") + name);
        // A second notice of the same row adds it only once.
        emit host.Notifier.ItemUpdated(id, nullptr);
        // Counting over all items is needed because FindItemById returns one item and would not
        // reveal a second with the same id.
        int count = 0;
        right.List()->ForEachItem([&](TGridItem *item) { count += TCustomPicaView::ItemData(item)->Id == id; });
        EXPECT_EQ(count, 1) << c.File;
    }
    // Only a change the view did not make itself comes back to it, and a
    // category membership leaving touches no folder view.
    ASSERT_NE(right.List()->FindItemById(c), nullptr);
    h.WriteSql("UPDATE ARCHIV SET RATING = 5 WHERE ID = :ID", {{":ID", c}});
    emit host.Notifier.ItemUpdated(c, right.List());
    // The catalogue now says 5, but the notice names this view as the maker of the change, so the
    // view skips it and still shows 3.
    EXPECT_EQ(right.List()->ItemStructOf(right.List()->FindItemById(c)).Rating, 3);
    // With true the notice means a lost category membership; the false sent further up meant the
    // picture itself was gone.
    emit host.Notifier.ItemRemoved(c, true);
    EXPECT_NE(right.List()->FindItemById(c), nullptr);
}

// A drop of several pictures onto a category announces each new membership
// on its own, deferred: every one of them shows, not only the last.
TEST_F(FramePanelTest, PicturesDroppedOntoAShownCategoryAllShowWithoutAClick)
{
    panel->VirtualFolders()->SelectPath(Category("Tripsy"));
    panel->CategorySelected();
    ASSERT_EQ(Names(), QStringLiteral("c.jpg"));
    TDataBaseHelper h;
    const int tripsy = h.GetVirtualFolderByPath(Category("Tripsy")).Id;
    for (int id : {a, b})
        emit host.Notifier.ItemAdded(h.AddItemToVirtualFolder(QString(), QString(), tripsy, id), true, true);
    // The notices are deferred, so both rows enter the list when the event loop runs.
    Settle(50);
    EXPECT_EQ(Names(), QStringLiteral("a.jpg b.jpg c.jpg"));
}

// A folder renamed or moved takes along every folder view showing it or a
// folder below it: the tree selects the new place and the view reads it.
TEST_F(FramePanelTest, AFolderViewFollowsItsFolderWhenItIsRenamed)
{
    // The second panel shows a folder that does not move and has to keep its key.
    TFrPanel right(&host, nullptr, Setup());
    right.FolderSelected(D("Photos"));
    ShowFolder("Photo/sub");
    // The folder is renamed on disk before the notice goes out, since the tree has to find the new
    // place in order to select it.
    ASSERT_TRUE(QDir().rename(D("Photo/sub"), D("Photo/moved")));
    host.Calls.clear();
    emit host.Notifier.FolderMoved(D("Photo/sub/"), D("Photo/moved/"));
    EXPECT_EQ(panel->ViewKey(), D("Photo/moved/"));
    EXPECT_EQ(panel->List()->CurrentPath(), D("Photo/moved/"));
    // The tree may give the folder without a trailing slash, so it is brought to the form the view
    // uses before comparing.
    EXPECT_EQ(IncludeTrailingSlash(panel->FrShellTree->GetCurrentFolder()), D("Photo/moved/"));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("ScanFolder ") + D("Photo/moved/")));
    EXPECT_EQ(right.ViewKey(), D("Photos/"));
}

TEST_F(FramePanelTest, LiveAdditionsToRatingAndSafeViewsNeedTheExactKey)
{
    TDataBaseHelper h;
    // The view holds rating 4 alone, so of the two rows added next, rated 4 and 1, just the first
    // may enter.
    panel->RatingSelected(TRatingTree::BuildRequest({4}));
    const int rated = AddPhoto("Photos/", "four.jpg", 4);
    const int one = AddPhoto("Photos/", "other.jpg", 1);
    for (int id : {rated, one}) {
        panel->Fill().QueueAddedItem(h.GetItem(QString(), id, -1));
        panel->Fill().Refresh();
    }
    EXPECT_TRUE(Shown().contains(QStringLiteral("four.jpg")));
    EXPECT_FALSE(Shown().contains(QStringLiteral("other.jpg")));

    panel->ShowSafe(vault);
    ASSERT_EQ(panel->ViewKey(), QString::number(vault));
    // An open safe whose id contains the shown one's digits.
    const int eleven = vault * 10 + vault;
    h.WriteSql("INSERT INTO SAFES (ID, NAME) VALUES (:ID, 'Eleven')", {{":ID", eleven}});
    // The other safe has to be open, or its row could be refused for being locked and the
    // comparison of keys would go untested.
    Open().Add(eleven, QStringLiteral("eleven-pass"), 2, false);
    const int elsewhere = AddPhoto("Photos/", "elsewhere.jpg.enc", 0, eleven);
    const int here = AddPhoto("Photos/", "here.jpg.enc", 0, vault);
    for (int id : {elsewhere, here}) {
        panel->Fill().QueueAddedItem(h.GetItem(QString(), id, -1));
        panel->Fill().Refresh();
    }
    EXPECT_EQ(Names(), QStringLiteral("here.jpg.enc kept.jpg.enc"));
}

TEST_F(FramePanelTest, ARefillKeepsTheScrollPositionAndANewRequestStopsARunningFill)
{
    TDataBaseHelper h;
    for (int i = 0; i < 60; ++i)
        AddPhoto("Photos/", QByteArray("p" + QByteArray::number(i) + ".jpg").constData(), 0);
    // A small panel makes sure that 61 thumbnails do not fit and there is something to scroll.
    panel->resize(600, 300);
    ShowFolder("Photos");
    Settle();
    QScrollBar *bar = panel->List()->verticalScrollBar();
    // With a range this long, half of it is a position clearly away from 0, where a refill that
    // lost the position might end up.
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();
    panel->RefillRequested();
    // RefillRequested merely marks the fill as wanted; it runs when Settle turns the event loop,
    // and the mark is then gone.
    EXPECT_TRUE(panel->Fill().FillRequested());
    Settle();
    EXPECT_FALSE(panel->Fill().FillRequested());
    EXPECT_EQ(bar->value(), position);
    // The 60 rows added here and the fixture's c.jpg make 61.
    EXPECT_EQ(Shown().size(), 61);

    // A request made while the list takes the rows stops the fill; the
    // next turn fills again in full.
    int added = 0;
    auto stop = QObject::connect(panel->List(), &TCustomPicaView::ItemAdded, panel.get(), [&] {
        if (++added == 5)
            panel->RefillRequested();
    });
    panel->Fill().RequestFill();
    // Calling Refresh runs the fill now, inside this call, so the half-filled list can be seen
    // before the next turn completes it.
    panel->Fill().Refresh();
    QObject::disconnect(stop);
    EXPECT_TRUE(panel->Fill().LastFill().Stopped);
    // The new request comes in while the fifth row is being added, and the fill stops before a
    // sixth.
    EXPECT_EQ(Shown().size(), 5);
    Settle();
    EXPECT_EQ(Shown().size(), 61);
}

TEST_F(FramePanelTest, DropsOntoTheNavigatorTreesReachTheViewWithTheNodeAsPath)
{
    struct TForwarded
    {
        QString Path;
        int Mode;
    };
    QList<TForwarded> forwarded;
    // The path is read while the signal is being sent, because that is when the list stands on the
    // drop target; afterwards it is back on its own folder.
    QObject::connect(panel.get(), &TFrPanel::ViewDropRequested, panel.get(), [&](const QMimeData *, int mode) {
        forwarded.append({panel->List()->CurrentPath(), mode});
    });
    ShowFolder("Photo");
    // The drop events point to this object without owning it, so it is declared before them and
    // outlives them.
    QMimeData data;
    data.setText(QStringLiteral("x"));
    // Copy, move and link are all offered, which leaves the choice to the modifier keys.
    const auto drop = [&data](Qt::KeyboardModifiers keys) {
        return std::make_unique<QDropEvent>(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                                            Qt::LeftButton, keys);
    };

    // Thumbnails dropped onto another folder go to that folder; the view
    // keeps showing its own.
    host.Drag.DragSource = panel->List();
    auto copy = drop(Qt::ControlModifier);
    // The return value is the effect, 1 for copy, and the event's drop action is set to match, so
    // that the source of the drag learns what was done.
    EXPECT_EQ(panel->FolderTreeDragDrop(copy.get(), D("Photos")), 1);
    EXPECT_EQ(copy->dropAction(), Qt::CopyAction);
    EXPECT_EQ(host.Drag.DropTarget, panel->FrShellTree->TreeView);
    EXPECT_EQ(panel->List()->CurrentPath(), D("Photo/"));

    // A folder of this tree dropped onto the folder the view shows does nothing.
    host.Drag.DragSource = panel->FrShellTree->TreeView;
    auto same = drop(Qt::NoModifier);
    // An effect of 0 means nothing was done, and nothing is forwarded either.
    EXPECT_EQ(panel->FolderTreeDragDrop(same.get(), D("Photo")), 0);
    auto move = drop(Qt::NoModifier);
    EXPECT_EQ(panel->FolderTreeDragDrop(move.get(), D("Photos")), 2);

    panel->VirtualFolders()->Reload();
    panel->VirtualFolders()->SelectPath(Category("Trips/Alps"));
    auto link = drop(Qt::AltModifier);
    // Alt asks for a link, effect 4, which is forwarded to the view as mode 3; copy and move keep
    // their numbers, 1 and 2.
    EXPECT_EQ(panel->CategoryTreeDragDrop(link.get(), panel->VirtualFolders()->CurrentNode()), 4);
    EXPECT_EQ(host.Drag.DropTarget.data(), static_cast<QWidget *>(panel->VirtualFolders()->VST));

    auto rate = drop(Qt::ControlModifier);
    panel->RatingTreeDragDrop(rate.get(), 4);
    EXPECT_EQ(host.Drag.DropTarget, panel->Ratings()->VSTRating);

    // Five drops were made, and the one onto the shown folder was not forwarded, which leaves
    // four.
    ASSERT_EQ(forwarded.size(), 4);
    EXPECT_EQ(forwarded[0].Path, D("Photos/"));
    EXPECT_EQ(forwarded[0].Mode, 1);
    EXPECT_EQ(forwarded[1].Path, D("Photos/"));
    EXPECT_EQ(forwarded[1].Mode, 2);
    EXPECT_EQ(forwarded[2].Path, Category("Trips/Alps"));
    EXPECT_EQ(forwarded[2].Mode, 3);
    EXPECT_EQ(forwarded[3].Path, QStringLiteral("4"));
    // The drop onto a rating arrives as mode 3 although Ctrl was held, with the rating itself as
    // the path.
    EXPECT_EQ(forwarded[3].Mode, 3);
}

TEST_F(FramePanelTest, TheShownFolderIsWatchedSoOtherProgramsChangesArrive)
{
    TFileSystemWatcher watcher;
    QStringList reports;
    // Other files are filtered out, so just the pictures written below can end up in reports.
    watcher.SetFileTest([](const QString &path) { return path.endsWith(QLatin1String(".jpg")); });
    watcher.SetOnFileChange([&reports](const QString &path, int) { reports << path; });
    // The drives watched are elsewhere: only the panel's watch sees this disk.
    watcher.SetDrives({test::MakeTempFolder(QStringLiteral("elsewhere"))});
    watcher.StartAll();
    panel->SetWatcher(&watcher);
    // Notices from the file system come at no fixed time, so this polls for up to five seconds and
    // returns as soon as the path is there.
    const auto arrived = [&](const QString &path) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && !reports.contains(path))
            Settle(20);
        return reports.contains(path);
    };

    ShowFolder("Photos");
    test::WriteFile(D("Photo/sub/early.jpg"), "picture");
    Settle(300);
    EXPECT_FALSE(reports.contains(D("Photo/sub/early.jpg"))) << "watched before the folder was shown";

    ShowFolder("Photo");
    // Gives the new watch time to start; a file written before that could go unnoticed.
    Settle(100);
    test::WriteFile(D("Photo/sub/fresh.jpg"), "picture");
    EXPECT_TRUE(arrived(D("Photo/sub/fresh.jpg")));
    // The watcher is a local that ends with this test while the panel lives on, so the panel has
    // to let go of the pointer first.
    panel->SetWatcher(nullptr);
}

TEST(FramePanelDropEffect, KeysChooseTheEffect)
{
    // The effects are 1 for copy, 2 for move and 4 for link. Alt wins over Ctrl, while Shift turns
    // Alt back into a move but leaves Ctrl a copy.
    const struct
    {
        Qt::KeyboardModifiers Keys;
        int Effect;
    } cases[] = {
        {Qt::NoModifier, 2},
        {Qt::ControlModifier, 1},
        {Qt::AltModifier, 4},
        {Qt::ControlModifier | Qt::AltModifier, 4},
        {Qt::ControlModifier | Qt::ShiftModifier, 1},
        {Qt::ShiftModifier, 2},
        {Qt::AltModifier | Qt::ShiftModifier, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFrPanel::DropEffectFor(c.Keys), c.Effect) << int(c.Keys);
}

TEST_F(FramePanelTest, TheScrollLockSpansScrollsWithinASecondAndIsReleasedAfter)
{
    ASSERT_TRUE(LockFreeForOtherThread());
    panel->ScrollStarted();
    EXPECT_FALSE(LockFreeForOtherThread());
    panel->ScrollEnded();
    // 400 ms is well inside the one second for which the lock outlasts a scroll.
    Settle(400);
    EXPECT_FALSE(LockFreeForOtherThread()) << "released between two scrolls";
    panel->ScrollStarted();
    // A new scroll has to stop the release timer, or the lock would go in the middle of it.
    EXPECT_FALSE(panel->TimerLockDatabase->isActive());
    panel->ScrollEnded();
    // By now 1100 ms have passed since the first scroll ended but 700 since the second, so the
    // lock is still held only if the second ending started the second anew.
    Settle(700);
    EXPECT_FALSE(LockFreeForOtherThread()) << "the second scroll's second has not passed";
    // This brings the wait after the second scroll to 1300 ms, past the limit.
    Settle(600);
    EXPECT_TRUE(LockFreeForOtherThread());
    EXPECT_FALSE(panel->HoldsScrollLock());

    // A panel that goes while the lock is held gives it back.
    panel->ScrollStarted();
    panel.reset();
    EXPECT_TRUE(LockFreeForOtherThread());
}

TEST_F(FramePanelTest, OpeningANavigatorPageShowsItsSelection)
{
    panel->ShowNavPage(TViewSource::Rating);
    EXPECT_EQ(panel->RTTIInspectorBar1->currentIndex(), TFrPanel::pgRatings);
    EXPECT_EQ(panel->ViewSource(), TViewSource::Rating);
    panel->ShowNavPage(TViewSource::Folder);
    EXPECT_EQ(panel->RTTIInspectorBar1->currentIndex(), TFrPanel::pgFolders);
    EXPECT_EQ(panel->ViewSource(), TViewSource::Folder);
    // The folder page takes its key from the tree's current folder, so coming back from another
    // page restores what the tree has selected.
    EXPECT_EQ(panel->ViewKey(), IncludeTrailingSlash(panel->FrShellTree->GetCurrentFolder()));
    // Changing the page of the tool box directly, as a click on its tab does, has to switch the
    // view just as ShowNavPage does.
    panel->RTTIInspectorBar1->setCurrentIndex(TFrPanel::pgDates);
    EXPECT_EQ(panel->ViewSource(), TViewSource::Date);
}

TEST_F(FramePanelTest, NavigatorPagesAreBuiltConnectedWhenFirstWanted)
{
    // The frames of the categories, safes, ratings, search and dates pages.
    const auto built = [this] {
        // The counts follow the page order without the folder page, so the entry for a page is
        // found at its page number minus one.
        return QList<qsizetype>{panel->findChildren<TFrVirtualFolders *>().size(),
                                panel->findChildren<TFrSafes *>().size(), panel->findChildren<TfrRatings *>().size(),
                                panel->findChildren<TfrSearch *>().size(), panel->findChildren<TfrDateTree *>().size()};
    };
    QList<qsizetype> expected = {0, 0, 0, 0, 0};
    EXPECT_EQ(built(), expected) << "a fresh panel holds the folder tree only";
    panel->RefreshSafesList();
    panel->ReloadCategoriesIfShown(Category("Trips"));
    EXPECT_EQ(built(), expected) << "news for a page not built yet builds nothing";

    // Code asking for a frame gets it built and connected, its page left shut.
    TfrSearch *search = panel->Search();
    expected[TFrPanel::pgSearch - 1] = 1;
    EXPECT_EQ(built(), expected);
    EXPECT_EQ(panel->Search(), search);
    EXPECT_EQ(panel->RTTIInspectorBar1->currentIndex(), TFrPanel::pgFolders);
    EXPECT_EQ(panel->ViewSource(), TViewSource::Folder);
    EXPECT_TRUE(panel->RTTIInspectorBar1->widget(TFrPanel::pgSearch)->isAncestorOf(search));
    search->EdFileName->setText(QStringLiteral("b.j"));
    // The search runs although its page is still shut, which shows that the frame was connected
    // when it was built.
    search->BtnStartSearchClick();
    EXPECT_EQ(panel->ViewSource(), TViewSource::Search);
    EXPECT_EQ(Names().toStdString(), "b.jpg");

    // Opening a page as the user does builds its frame alone, shown in it.
    const struct
    {
        TFrPanel::TPage Page;
        TViewSource Source;
    } pages[] = {{TFrPanel::pgRatings, TViewSource::Rating},
                 {TFrPanel::pgCategories, TViewSource::Category},
                 {TFrPanel::pgDates, TViewSource::Date},
                 {TFrPanel::pgSafes, TViewSource::Safe},
                 {TFrPanel::pgSearch, TViewSource::Search}};
    // Expected counts pile up from round to round, so each check also proves that opening one page
    // built no other. Search comes last and is already built, so its count stays 1.
    for (const auto &c : pages) {
        panel->RTTIInspectorBar1->setCurrentIndex(c.Page);
        expected[c.Page - 1] = 1;
        EXPECT_EQ(built(), expected) << c.Page;
        EXPECT_TRUE(panel->PageBuilt(c.Page)) << c.Page;
        EXPECT_EQ(panel->ViewSource(), c.Source) << c.Page;
        // Looking for the common base class lets one line find whichever frame the page holds.
        const auto *frame = panel->RTTIInspectorBar1->widget(c.Page)->findChild<TFrParent *>();
        ASSERT_NE(frame, nullptr) << c.Page;
        EXPECT_TRUE(frame->isVisible()) << c.Page;
    }

    // The rating tree built on opening reports its choice to the view.
    panel->RTTIInspectorBar1->setCurrentIndex(TFrPanel::pgRatings);
    QTreeWidget *ratings = panel->Ratings()->VSTRating;
    ratings->setCurrentItem(ratings->topLevelItem(4));
    EXPECT_EQ(panel->ViewSource(), TViewSource::Rating);
    EXPECT_EQ(Names().toStdString(), "b.jpg");
    EXPECT_EQ(built(), expected) << "each page is built once";
}

TEST_F(FramePanelTest, ClicksAnnounceThePanelAndTheNavigatorSideCanSwap)
{
    panel->SetPanelIndex(1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press goes to a label deep inside the view, not to the panel, so the panel has to notice
    // clicks on its children.
    QApplication::sendEvent(panel->View()->LbItemsCount, &press);
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("PanelActivated 1")));

    panel->SetNavAlign(TFrPanel::k_NavRight);
    // The position in the splitter tells the side: index 0 is left and index 1 is right.
    EXPECT_EQ(panel->splLeft->indexOf(panel->plInspector), 1);
    panel->SetNavAlign(7);
    EXPECT_EQ(panel->NavAlign(), TFrPanel::k_NavLeft);
    EXPECT_EQ(panel->splLeft->indexOf(panel->plInspector), 1) << "another value only records the left side";
    panel->SetNavAlign(TFrPanel::k_NavLeft);
    // NavAlign already says left at this point, yet the call still has to move the navigator. A
    // shortcut in SetNavAlign for an unchanged value would break this.
    EXPECT_EQ(panel->splLeft->indexOf(panel->plInspector), 0);
}

} // namespace

TEST_F(FramePanelTest, AFillRunsEveryRowThroughTheViewsActiveCriterion)
{
    TFilterBar *bar = panel->FrPicaView->FilterBar();
    bar->miFilterRating->trigger();
    bar->cbRating->setCurrentIndex(1);    // =
    bar->cvRatingVal->setCurrentIndex(2); // 3
    // Choosing the fields sets up the criterion; the click on the update button below puts it into
    // force.
    bar->BtnUpdate3->click();
    // The folder is shown after the criterion is set, so the rows are tested as they are filled
    // in.
    ShowFolder("Photo");
    Settle();
    QStringList visible;
    QStringList groups;
    // ForEachItem also visits items that the criterion hides, so each has to be asked whether it
    // is visible.
    panel->List()->ForEachItem([&](TGridItem *item) {
        if (item->Visible())
            visible << TCustomPicaView::ItemData(item)->FileName;
    });
    for (int i = 0; i < panel->List()->GroupCount(); ++i)
        if (panel->List()->Group(i)->Visible())
            groups << panel->List()->Group(i)->Caption();
    EXPECT_EQ(Shown(), QStringList({"a.jpg", "b.jpg", "kept.jpg.enc"}));
    EXPECT_EQ(visible, QStringList({"a.jpg"}));
    // The group of Photo/sub goes too, because b.jpg, its one picture, is hidden.
    EXPECT_EQ(groups, QStringList({D("Photo")}));
    EXPECT_TRUE(panel->FrPicaView->LbItemsCount->text().endsWith(QStringLiteral(": 1")));

    bar->miFilterShowAll->trigger();
    EXPECT_EQ(panel->List()->Model().SelectedCount(), 0);
    int shown = 0;
    panel->List()->ForEachItem([&](TGridItem *item) { shown += item->Visible() ? 1 : 0; });
    EXPECT_EQ(shown, 3);
}

TEST_F(FramePanelTest, TheViewsFolderMenuFoldsAndUnfoldsEveryGroup)
{
    ShowFolder("Photo");
    Settle();
    TCustomPicaView *list = panel->List();
    // One group is for Photo and one for Photo/sub; the checks below use both indexes.
    ASSERT_EQ(list->GroupCount(), 2);
    TForderPopupMenu *menu = panel->ViewFolderMenu;
    menu->FolderPath = D("Photo");
    menu->View = list;
    // UpdateItems decides which entries to show from the folder and view set just before, so it
    // has to come after them.
    menu->UpdateItems();
    EXPECT_TRUE(menu->miExpand->isVisible());
    EXPECT_TRUE(menu->miCollapse->isVisible());
    const int height = list->ContentHeight();
    // An item is selected so that folding its group has a selection to clear.
    list->SetSelected(list->GroupItem(list->Group(0), 0), true);

    menu->miCollapse->trigger();
    EXPECT_TRUE(list->Group(0)->Collapsed());
    EXPECT_TRUE(list->Group(1)->Collapsed());
    // What remains is a header and a margin for each of the two groups, plus a margin at both
    // ends. With a header of 20 and a margin of 4 that would be 2 * 24 + 8 = 56.
    EXPECT_EQ(list->ContentHeight(),
              2 * (list->Model().HeaderHeight() + list->Model().Margin()) + 2 * list->Model().Margin());
    EXPECT_LT(list->ContentHeight(), height);
    EXPECT_EQ(list->SelectedCount(), 0);
    EXPECT_TRUE(panel->FrPicaView->LbItemsCount->text().endsWith(QStringLiteral(": 3")))
        << "folded items are still there";

    menu->miExpand->trigger();
    EXPECT_FALSE(list->Group(0)->Collapsed());
    EXPECT_FALSE(list->Group(1)->Collapsed());
    // Unfolding has to bring back exactly the height measured before folding.
    EXPECT_EQ(list->ContentHeight(), height);

    // With nothing in the view there is nothing to fold.
    list->Clear();
    // The entries do not follow the list by themselves here; they are worked out again by this
    // call.
    menu->UpdateItems();
    EXPECT_FALSE(menu->miExpand->isVisible());
}
