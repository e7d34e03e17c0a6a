/*
 * Checks that changes on disk reach the owner as events, first from a single folder watch and then
 * through a watcher that also filters by path. A handler appends each action and path to a TEvents
 * list; the test changes files and runs the event loop, mostly through Pump, until the expected
 * entry is there or the time is up. A worker reads the changes, but they are handed over on the
 * owner's thread, so the list does not grow while the test merely sleeps. The short sleeps after a
 * start let the worker set up its watches, since a change made too early could be missed.
 */
#include "ScannerTestSupport.h"
#include "shared/ProgramContext.h"

#include "database/FileSystemWatcher.h"
#include "platform/DirWatch.h"
#include "shared/zqSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace korvane;
using korvane::test::scanner::WriteFile;

namespace {

using TEvents = std::vector<std::pair<int, QString>>;

// Runs the event loop until `done` holds or the time is up.
template <typename Done> bool Pump(Done done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition comes before the clock: if it already holds, no events are run, so callers
    // that need the rest delivered call processEvents themselves.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool Contains(const TEvents &events, int action, const QString &path)
{
    return std::find(events.begin(), events.end(), std::make_pair(action, path)) != events.end();
}

// Watches a new folder that already has a subfolder sub, and gathers the reports in m_events on
// the thread that runs the event loop.
class DirWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = korvane::test::MakeTempFolder(QStringLiteral("watched"));
        QDir().mkpath(m_root + QStringLiteral("/sub"));
        m_watch.SetDirectory(m_root);
        m_watch.SetOnNotify([this](int action, const QString &path) { m_events.push_back({action, path}); });
        ASSERT_TRUE(m_watch.SetEnabled(true)) << m_watch.ErrorText().toStdString();
        // The worker watches the subtree as it starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A trailing slash in relative is kept, which matters because reports of folders end in one.
    QString P(const char *relative) const { return m_root + QLatin1Char('/') + QLatin1String(relative); }
    // Also satisfied by an event that came in earlier, so the expectations of one step can be
    // checked in any order.
    bool Expect(int action, const QString &path)
    {
        return Pump([&] { return Contains(m_events, action, path); });
    }

    QString m_root;
    TDirWatch m_watch;
    TEvents m_events;
};

} // namespace

TEST_F(DirWatchTest, ReportsTheChangesOfFilesInTheWholeSubtree)
{
    // The steps form a chain: each works on what the ones before left on disk, so they cannot be
    // reordered or run alone. Expected names events that must come; others are allowed, except
    // under Gone.
    struct TStep
    {
        const char *What;
        std::function<void()> Do;
        std::vector<std::pair<int, const char *>> Expected;
        const char *Gone = nullptr; // a folder no longer named in any report
    };
    const std::vector<TStep> steps = {
        {"create, write and close",
         [&] { WriteFile(P("a.jpg"), "picture"); },
         {{TDirWatch::faAdded, "a.jpg"}, {TDirWatch::faModified, "a.jpg"}}},
        {"in a subfolder", [&] { WriteFile(P("sub/b.jpg"), "picture"); }, {{TDirWatch::faModified, "sub/b.jpg"}}},
        {"rename",
         [&] { QFile::rename(P("a.jpg"), P("c.jpg")); },
         {{TDirWatch::faRenamedOld, "a.jpg"}, {TDirWatch::faAdded, "c.jpg"}}},
        {"delete", [&] { QFile::remove(P("c.jpg")); }, {{TDirWatch::faRemoved, "c.jpg"}}},
        // A folder and its file made at once: the file is not missed.
        {"new subfolder",
         [&] { WriteFile(P("new/deeper/d.jpg"), "picture"); },
         {{TDirWatch::faAdded, "new/"}, {TDirWatch::faAdded, "new/deeper/d.jpg"}}},
        {"in the new subfolder",
         [&] { WriteFile(P("new/deeper/e.jpg"), "picture"); },
         {{TDirWatch::faModified, "new/deeper/e.jpg"}}},
        {"folder renamed",
         [&] { QDir().rename(P("new"), P("renamed")); },
         {{TDirWatch::faRenamedOld, "new/"},
          {TDirWatch::faAdded, "renamed/"},
          {TDirWatch::faAdded, "renamed/deeper/d.jpg"},
          {TDirWatch::faAdded, "renamed/deeper/e.jpg"}}},
        // The watches follow the folder under its new name.
        {"in the renamed folder",
         [&] { WriteFile(P("renamed/deeper/f.jpg"), "picture"); },
         {{TDirWatch::faModified, "renamed/deeper/f.jpg"}},
         "new/"},
        {"nested folder renamed",
         [&] { QDir().rename(P("renamed/deeper"), P("renamed/lower")); },
         {{TDirWatch::faRenamedOld, "renamed/deeper/"}, {TDirWatch::faAdded, "renamed/lower/f.jpg"}}},
        {"in the renamed nested folder",
         [&] { WriteFile(P("renamed/lower/g.jpg"), "picture"); },
         {{TDirWatch::faModified, "renamed/lower/g.jpg"}},
         "renamed/deeper/"},
        {"folder removed",
         [&] { QDir(P("renamed")).removeRecursively(); },
         {{TDirWatch::faRemoved, "renamed/lower/g.jpg"},
          {TDirWatch::faRemoved, "renamed/lower/"},
          {TDirWatch::faRemoved, "renamed/"}}},
    };
    for (const TStep &step : steps) {
        // Without this, a report from an earlier step could satisfy the expectations of this one.
        m_events.clear();
        step.Do();
        for (const auto &[action, relative] : step.Expected)
            EXPECT_TRUE(Expect(action, P(relative))) << step.What << ": " << action << " " << relative;
        QCoreApplication::processEvents();
        // A watch that kept its old path after the rename would report renamed/deeper/f.jpg as
        // new/deeper/f.jpg, and the prefix new/ catches that. Steps without Gone pass, because the
        // null pointer is tested first.
        for (const auto &[action, path] : m_events)
            EXPECT_FALSE(step.Gone && path.startsWith(P(step.Gone)))
                << step.What << ": reported under the folder's old name: " << path.toStdString();
    }
}

TEST_F(DirWatchTest, NothingIsReportedAfterTheWatchStopsEvenWhatWasAlreadyRead)
{
    WriteFile(P("a.jpg"), "picture");
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // read by the worker, not yet delivered
    // No event loop has run since the write, so its reports are still waiting; stopping must
    // discard them, or the next processEvents would deliver them.
    m_watch.SetEnabled(false);
    QCoreApplication::processEvents();
    WriteFile(P("b.jpg"), "picture");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(m_watch.Enabled());
}

// Changes read by the worker wait for the owner's thread; the handler of the
// first one stops the watch, moves it elsewhere or destroys it. Nothing else
// the old watch read is reported, and a moved watch reports from its new
// place.
TEST(DirWatchRestartTest, AHandlerThatEndsOrMovesTheWatchGetsNothingMoreOfTheOldOne)
{
    enum class TEnd { Stop, Move, Destroy };
    struct TCase
    {
        const char *Name;
        TEnd End;
    };
    for (const TCase &test :
         {TCase{"stopped", TEnd::Stop}, TCase{"moved", TEnd::Move}, TCase{"destroyed", TEnd::Destroy}}) {
        SCOPED_TRACE(test.Name);
        const QString first = korvane::test::MakeTempFolder(QStringLiteral("first"));
        const QString second = korvane::test::MakeTempFolder(QStringLiteral("second"));
        // Held by pointer so that the handler can destroy the watch while that watch is calling
        // it.
        auto watch = std::make_unique<TDirWatch>();
        TEvents events;
        watch->SetDirectory(first);
        watch->SetOnNotify([&](int action, const QString &path) {
            events.push_back({action, path});
            // Only the first report ends or moves the watch; later ones are just recorded, so that
            // the checks below can see them.
            if (events.size() > 1)
                return;
            switch (test.End) {
            case TEnd::Stop:
                watch->SetEnabled(false);
                break;
            case TEnd::Move:
                // The watch is enabled, so changing its folder must restart it there without
                // another SetEnabled.
                watch->SetDirectory(second);
                break;
            case TEnd::Destroy:
                // The watch is gone after this, so the handler must not use it again; events lives
                // outside it and stays valid.
                watch.reset();
                break;
            }
        });
        ASSERT_TRUE(watch->SetEnabled(true));
        for (const char *name : {"/a.jpg", "/b.jpg", "/c.jpg"})
            WriteFile(first + QLatin1String(name), "picture");
        // Read by the worker, not yet delivered.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Three files give at least three reports, so the handler acts while others still wait
        // behind the first.
        Pump([&] { return !events.empty(); });
        QCoreApplication::processEvents();
        if (test.End == TEnd::Move) {
            // The new watch reads its folder as it starts.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            WriteFile(second + QStringLiteral("/d.jpg"), "picture");
            EXPECT_TRUE(Pump([&] { return events.size() >= 2; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            QCoreApplication::processEvents();
            ASSERT_GE(events.size(), 2u);
            // Entry 0 is the one report of the old watch; from 1 on, each path must lie in the
            // second folder.
            for (size_t i = 1; i < events.size(); ++i)
                EXPECT_TRUE(events[i].second.startsWith(second)) << events[i].second.toStdString();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            QCoreApplication::processEvents();
            EXPECT_EQ(events.size(), 1u);
        }
        ASSERT_FALSE(events.empty());
        // The cast makes the pair the same type as the elements of TEvents, whatever type the
        // constant has.
        EXPECT_EQ(events[0], std::make_pair(int(TDirWatch::faAdded), first + QStringLiteral("/a.jpg")));
    }
}

TEST_F(DirWatchTest, ARemovedRootEndsTheWatchQuietly)
{
    WriteFile(P("sub/a.jpg"), "picture");
    ASSERT_TRUE(QDir(m_root).removeRecursively());
    // The watch must end by itself here, as nobody disables it.
    EXPECT_TRUE(Pump([&] { return !m_watch.Working(); }));
    // Unlike a stop by the owner, this end keeps what was already read: the removal is still
    // reported.
    EXPECT_TRUE(Expect(TDirWatch::faRemoved, P("sub/a.jpg")));
}

TEST(DirWatchBudgetTest, WatchesStayWithinTheBudgetAndTheRootStillReports)
{
    const QString root = korvane::test::MakeTempFolder(QStringLiteral("budget"));
    // The root and six subfolders would take seven watches, but the budget below leaves room for
    // three.
    for (int i = 0; i < 6; ++i)
        QDir().mkpath(root + QStringLiteral("/f%1").arg(i));
    // The count is shared by all watches, so the budget and the checks are relative to what is
    // already in use.
    const int before = TDirWatch::WatchesInUse();
    TDirWatch::SetWatchBudgetForTests(before + 3);
    {
        TDirWatch watch;
        TEvents events;
        watch.SetDirectory(root);
        watch.SetOnNotify([&](int action, const QString &path) { events.push_back({action, path}); });
        ASSERT_TRUE(watch.SetEnabled(true));
        EXPECT_TRUE(Pump([&] { return TDirWatch::WatchesInUse() == before + 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(TDirWatch::WatchesInUse(), before + 3);
        // Written in the root itself, which must be among the three folders watched.
        WriteFile(root + QStringLiteral("/top.jpg"), "picture");
        EXPECT_TRUE(Pump([&] { return Contains(events, TDirWatch::faModified, root + QStringLiteral("/top.jpg")); }));
    }
    TDirWatch::SetWatchBudgetForTests(0);
    // The inner scope has destroyed the watch, so its three places must come free again.
    EXPECT_TRUE(Pump([&] { return TDirWatch::WatchesInUse() == before; }));
}

TEST(FileSystemWatcherTest, PassesOnImageAndSafeFilesOnlyAndDropsGoneDrives)
{
    const QString drive = korvane::test::MakeTempFolder(QStringLiteral("drive"));
    const QString stick = korvane::test::MakeTempFolder(QStringLiteral("stick"));
    QDir().mkpath(drive + QStringLiteral("/.hidden"));
    QDir().mkpath(drive + QStringLiteral("/excluded"));
    const QStringList excluded{drive + QStringLiteral("/excluded/")};
    TFileSystemWatcher watcher;
    TEvents events;
    watcher.SetExcludedFolders(excluded);
    watcher.SetOnFileChange([&](const QString &path, int action) { events.push_back({action, path}); });
    watcher.SetDrives({drive, stick});
    watcher.StartAll();
    EXPECT_EQ(watcher.WatchedRoots().size(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The first four must be dropped: a text file, and pictures in a hidden, an excluded and a
    // RECYCLER folder. photo.JPG shows that an upper-case ending is accepted, and photo.jpg.enc
    // that a picture's name followed by .enc passes.
    WriteFile(drive + QStringLiteral("/notes.txt"), "text");
    WriteFile(drive + QStringLiteral("/.hidden/h.jpg"), "picture");
    WriteFile(drive + QStringLiteral("/excluded/x.jpg"), "picture");
    WriteFile(drive + QStringLiteral("/RECYCLER/r.jpg"), "picture");
    WriteFile(drive + QStringLiteral("/photo.JPG"), "picture");
    WriteFile(drive + QStringLiteral("/photo.jpg.enc"), "safe file");
    // The file written last serves as a marker: once it is reported, the earlier ones have had
    // their turn and an unwanted report would be in the list.
    ASSERT_TRUE(
        Pump([&] { return Contains(events, TDirWatch::faModified, drive + QStringLiteral("/photo.jpg.enc")); }));
    QCoreApplication::processEvents();
    for (const auto &[action, path] : events)
        EXPECT_TRUE(path.endsWith(QLatin1String("/photo.JPG")) || path.endsWith(QLatin1String("/photo.jpg.enc")))
            << path.toStdString();

    watcher.Paused = true;
    events.clear();
    WriteFile(drive + QStringLiteral("/paused.jpg"), "picture");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Run while still paused, since reports left waiting until after the resume could slip
    // through.
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
    watcher.Paused = false;

    // The stick is pulled out: its watch goes, the drive's stays and reports.
    ASSERT_TRUE(QDir(stick).removeRecursively());
    watcher.RemoveGoneWatches();
    EXPECT_EQ(watcher.WatchedRoots(), QStringList{drive});
    WriteFile(drive + QStringLiteral("/after.png"), "picture");
    EXPECT_TRUE(Pump([&] { return Contains(events, TDirWatch::faModified, drive + QStringLiteral("/after.png")); }));
}

TEST(FileSystemWatcherTest, PassesOnFoldersThatWentAwayButNotThoseThatArrive)
{
    const QString drive = korvane::test::MakeTempFolder(QStringLiteral("folders"));
    WriteFile(drive + QStringLiteral("/trip/a.jpg"), "picture");
    QDir().mkpath(drive + QStringLiteral("/empty"));
    QDir().mkpath(drive + QStringLiteral("/.cache/c"));
    TFileSystemWatcher watcher;
    TEvents events;
    watcher.SetOnFileChange([&](const QString &path, int action) { events.push_back({action, path}); });
    watcher.SetDrives({drive});
    watcher.StartAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The rename must give two reports: the old folder as gone, and the file under its new path,
    // but not journey/ itself.
    ASSERT_TRUE(QDir().rename(drive + QStringLiteral("/trip"), drive + QStringLiteral("/journey")));
    ASSERT_TRUE(QDir().rmdir(drive + QStringLiteral("/empty")));
    ASSERT_TRUE(QDir(drive + QStringLiteral("/.cache")).removeRecursively());
    QDir().mkpath(drive + QStringLiteral("/made"));
    WriteFile(drive + QStringLiteral("/last.jpg"), "picture");
    ASSERT_TRUE(Pump([&] { return Contains(events, TDirWatch::faModified, drive + QStringLiteral("/last.jpg")); }));
    QCoreApplication::processEvents();

    // The whole list is compared in order, so silence is tested too: nothing may come for
    // journey/, .cache/ or made/.
    const TEvents expected = {{TDirWatch::faRenamedOld, drive + QStringLiteral("/trip/")},
                              {TDirWatch::faAdded, drive + QStringLiteral("/journey/a.jpg")},
                              {TDirWatch::faRemoved, drive + QStringLiteral("/empty/")},
                              {TDirWatch::faAdded, drive + QStringLiteral("/last.jpg")},
                              {TDirWatch::faModified, drive + QStringLiteral("/last.jpg")}};
    EXPECT_EQ(events, expected);
}

TEST(FileSystemWatcherTest, StoppingWatchesWhileHoldingTheProgramLockDoesNotHang)
{
    // The excluded-folders dialog holds the program-wide lock while it is
    // open; closing it may stop watches whose workers are asking whether a
    // folder is excluded.
    const QString drive = korvane::test::MakeTempFolder(QStringLiteral("locked"));
    // A hundred subfolders give the worker many exclusion questions, so it is likely to be still
    // asking when the watch stops.
    for (int i = 0; i < 50; ++i)
        QDir().mkpath(drive + QStringLiteral("/f%1/g").arg(i));
    const QStringList excluded{drive + QStringLiteral("/f7/")};
    const TProgramContext context;
    std::atomic<bool> done{false};
    // Runs in its own thread so that a hang shows as a timeout after 20 seconds and not as a test
    // that never ends.
    std::thread mainThread([&] {
        TFileSystemWatcher watcher;
        watcher.SetExcludedFolders(excluded);
        // Held while the watches start and stop, so a worker that needed this lock for its answer
        // would block, and StopAll would wait for that worker forever.
        TFolderListsLocker lock;
        watcher.SetDrives({drive});
        watcher.StartAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        watcher.StopAll();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(done.load()) << "stopping a watch waited for its worker, which waited for the lock";
    mainThread.join();
}
