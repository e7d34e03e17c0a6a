/*
 * Steps a scheduler by calling Tick() directly and checks which action it hands back. The start
 * arguments and a faked probe decide between scanning, closing and choosing a drive. Other tests
 * bracket a run with RunStarted() and RunFinished() and ask for a reload or a close in between,
 * since both have to wait until the run has returned.
 */
#include "importer/ImporterScheduler.h"

#include <gtest/gtest.h>

using namespace korvane;
using TTick = TImporterScheduler::TTick;

namespace {

TStartProbe Probe(const QStringList &folders)
{
    // "/media/u/GONE" passes the first check by its leading slash and fails the second, as folders
    // have to be listed exactly.
    TStartProbe probe;
    probe.IsValidDrivePath = [](const QString &path) { return path.startsWith('/'); };
    probe.DirectoryExists = [folders](const QString &path) { return folders.contains(path); };
    return probe;
}

} // namespace

TEST(ImporterScheduler, FolderArgumentIsScannedOnTheNextTick)
{
    TImporterScheduler scheduler({"/media/u/CARD"}, Probe({"/media/u/CARD"}));
    scheduler.EnableTimer();
    // The first tick keeps the timer on; without that there would be no second tick to start the
    // scan.
    EXPECT_EQ(scheduler.Tick(), TTick::Nothing);
    EXPECT_TRUE(scheduler.TimerEnabled());
    EXPECT_TRUE(scheduler.SavedMarks().isEmpty());
    EXPECT_EQ(scheduler.Tick(), TTick::Scan);
    EXPECT_EQ(scheduler.SourcePath(), "/media/u/CARD");
    EXPECT_FALSE(scheduler.TimerEnabled());
}

TEST(ImporterScheduler, MissingFolderClosesAndNoArgumentChooses)
{
    TImporterScheduler missing({"/media/u/GONE"}, Probe({}));
    EXPECT_EQ(missing.Tick(), TTick::Close);
    TImporterScheduler none({}, Probe({}));
    EXPECT_EQ(none.Tick(), TTick::ChooseDrive);
    EXPECT_FALSE(none.TimerEnabled());
}

TEST(ImporterScheduler, ReloadDuringAScanStopsItFirst)
{
    TImporterScheduler scheduler({"/a"}, Probe({"/a"}));
    scheduler.RunStarted();
    scheduler.Reload({true, false});
    EXPECT_EQ(scheduler.Tick(), TTick::WaitForStop);
    EXPECT_TRUE(scheduler.StopRequested());
    EXPECT_TRUE(scheduler.TimerEnabled());
    // False means that no close was waiting for this run. The reload is still pending, so the next
    // tick scans and the marks are kept for it.
    EXPECT_FALSE(scheduler.RunFinished());
    EXPECT_EQ(scheduler.Tick(), TTick::Scan);
    EXPECT_EQ(scheduler.SavedMarks(), (QList<bool>{true, false}));
}

TEST(ImporterScheduler, CloseDuringARunWaitsForItsReturn)
{
    TImporterScheduler scheduler({"/a"}, Probe({"/a"}));
    scheduler.RunStarted();
    // False means not yet: the close is carried over and comes back as true from RunFinished().
    EXPECT_FALSE(scheduler.RequestClose());
    EXPECT_TRUE(scheduler.StopRequested());
    EXPECT_TRUE(scheduler.RunFinished());
    // The next run starts without the old stop request and ends normally.
    scheduler.RunStarted();
    EXPECT_FALSE(scheduler.StopRequested());
    EXPECT_FALSE(scheduler.RunFinished());
    EXPECT_TRUE(scheduler.RequestClose());
}

TEST(ImporterScheduler, ClosePendingWinsOverTheStartDecision)
{
    TImporterScheduler scheduler({}, Probe({}));
    scheduler.SetClosePending();
    EXPECT_EQ(scheduler.Tick(), TTick::Close);
}
