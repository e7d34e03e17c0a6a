/*
 * Checks that a mount watcher turns the difference between two readings of a mount table into
 * arrival and removal events. Tests write a mountinfo table to a temporary file, start a watcher
 * that polls it, rewrite the file and let Pump run the event loop until Recorder holds the
 * expected events. Start takes the table it finds as the baseline, so it must come before the
 * rewrite. The kernel's own table is watched as well, with a real mount made in a child process.
 */
#include "platform/MountWatcher.h"

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

using namespace korvane;

namespace {

// The root and proc lines go into each non-empty table below and never change, so they can cause
// no event.
const QByteArray k_Base = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "2 1 0:4 / /proc rw - proc proc rw\n";

void WriteTable(const QString &path, const QByteArray &text)
{
    // Replaced in one step, as a test must: a half-written table would read
    // as volumes leaving.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    ASSERT_TRUE(file.commit());
}

// Turns each change into one line of text, such as "+/mnt/share net" for a network volume that
// arrived. Tests pass it through std::ref, because a copied functor would fill its own list and
// leave this one empty.
struct Recorder
{
    QStringList events;
    void operator()(const TMountChange &change)
    {
        QString flags;
        if (change.Entry.IsNetwork)
            flags += "net";
        if (change.Entry.IsDisc)
            flags += "disc";
        events << (change.Kind == TMountChange::Arrived ? "+" : "-") + change.Entry.MountPoint +
                      (flags.isEmpty() ? QString() : " " + flags);
    }
};

// Runs the event loop until the recorder holds `count` events (or a while
// longer, to catch extra ones when count is 0).
void Pump(const Recorder &recorder, int count, int graceMs = 150)
{
    // The first loop ends as soon as count events are there, or after ten seconds. The second then
    // always runs for graceMs, so a surplus event still lands in the list and breaks the
    // comparison. With a count of 0 the first loop is skipped and the call lasts graceMs alone.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && recorder.events.size() < count) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    const qint64 settle = clock.elapsed() + graceMs;
    while (clock.elapsed() < settle) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

} // namespace

TEST(MountWatcher, ReportsArrivalsAndRemovalsOfDrivesOnly)
{
    const QString path = test::MakeTempFolder("mounts") + "/mountinfo";
    WriteTable(path, k_Base + "3 1 8:17 / /media/ann/OLD rw - vfat /dev/sdb1 rw\n");
    TMountWatcher watcher(path, 20);
    Recorder recorder;
    int arrivedSignals = 0;
    QObject::connect(&watcher, &TMountWatcher::VolumeArrived, [&](const TMountEntry &) { ++arrivedSignals; });
    watcher.SetCallback(std::ref(recorder));
    ASSERT_TRUE(watcher.Start());
    Pump(recorder, 0);
    EXPECT_TRUE(recorder.events.isEmpty()) << "what is mounted at start is not news";

    WriteTable(path, k_Base + "3 1 8:17 / /media/ann/OLD rw - vfat /dev/sdb1 rw\n"
                              "4 1 8:33 / /media/ann/New\\040Card rw - exfat /dev/sdc1 rw\n"
                              "5 1 0:50 / /mnt/share rw - nfs4 server:/photos rw\n"
                              "6 1 11:0 / /media/ann/DISC ro - udf /dev/sr0 ro\n"
                              "7 1 0:51 / /run/user/1000/doc rw - fuse.portal portal rw\n"
                              "8 1 0:52 / /dev/shm rw - tmpfs tmpfs rw\n");
    Pump(recorder, 3);
    EXPECT_EQ(recorder.events, QStringList({"+/media/ann/New Card", "+/mnt/share net", "+/media/ann/DISC disc"}));
    EXPECT_EQ(arrivedSignals, 3);

    // Pump compares the total number of recorded events, so old ones would make the next call stop
    // waiting at once.
    recorder.events.clear();
    WriteTable(path, k_Base + "5 1 0:50 / /mnt/share rw - nfs4 server:/photos rw\n");
    Pump(recorder, 3);
    EXPECT_EQ(recorder.events, QStringList({"-/media/ann/OLD", "-/media/ann/New Card", "-/media/ann/DISC disc"}));
    // The table itself keeps entries that are never announced: root, proc and the share make
    // three.
    EXPECT_EQ(watcher.Table().Entries().size(), 3);
}

TEST(MountWatcher, AnotherDeviceAtTheSamePointIsANewVolume)
{
    const QString path = test::MakeTempFolder("mounts") + "/mountinfo";
    WriteTable(path, k_Base + "3 1 8:17 / /media/ann/CARD rw - vfat /dev/sdb1 rw\n");
    TMountWatcher watcher(path, 20);
    Recorder recorder;
    watcher.SetCallback(std::ref(recorder));
    ASSERT_TRUE(watcher.Start());
    // Card swapped between two polls: same mount point, another device.
    WriteTable(path, k_Base + "4 1 8:33 / /media/ann/CARD rw - vfat /dev/sdc1 rw\n");
    // One swap gives two events, and the removal has to come first, or a listener keyed by mount
    // point would drop the new volume.
    Pump(recorder, 2);
    EXPECT_EQ(recorder.events, QStringList({"-/media/ann/CARD", "+/media/ann/CARD"}));
}

TEST(MountWatcher, AnUnreadableOrEmptyTableReportsNothing)
{
    const QString path = test::MakeTempFolder("mounts") + "/mountinfo";
    WriteTable(path, k_Base + "3 1 8:17 / /media/ann/CARD rw - vfat /dev/sdb1 rw\n");
    TMountWatcher watcher(path, 20);
    Recorder recorder;
    watcher.SetCallback(std::ref(recorder));
    ASSERT_TRUE(watcher.Start());
    WriteTable(path, "");
    // 200 ms spans about ten poll intervals of 20 ms, enough for the watcher to meet the empty
    // table. CARD must not be reported as gone, which means the last good table stays the one to
    // compare with.
    Pump(recorder, 0, 200);
    QFile::remove(path);
    Pump(recorder, 0, 200);
    EXPECT_TRUE(recorder.events.isEmpty()) << recorder.events.join(", ").toStdString();
    // Back with one more volume: only that one is news.
    WriteTable(path, k_Base + "3 1 8:17 / /media/ann/CARD rw - vfat /dev/sdb1 rw\n"
                              "4 1 8:33 / /media/ann/USB rw - ext4 /dev/sdc1 rw\n");
    Pump(recorder, 1);
    EXPECT_EQ(recorder.events, QStringList({"+/media/ann/USB"}));
}

TEST(MountWatcher, WatchesTheKernelTable)
{
    TMountWatcher watcher(QStringLiteral("/proc/self/mountinfo"), 1000);
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(watcher.IsRunning());
    EXPECT_NE(watcher.Table().Find("/proc"), nullptr);
    // Nothing changes here, so nothing may be reported.
    Recorder recorder;
    watcher.SetCallback(std::ref(recorder));
    Pump(recorder, 0, 100);
    EXPECT_TRUE(recorder.events.isEmpty());
    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());

    // A table that cannot be read at the start leaves no baseline, so Start reports failure.
    TMountWatcher missing(QStringLiteral("/nonexistent/mountinfo"), 20);
    EXPECT_FALSE(missing.Start());
}

TEST(MountWatcher, TakesItsTableAndIntervalFromTheEnvironment)
{
    qputenv("KV_MOUNTINFO", "/some/where/mountinfo");
    qputenv("KV_MOUNT_POLL_MS", "35");
    TMountWatcher watcher;
    EXPECT_EQ(watcher.Path(), "/some/where/mountinfo");
    EXPECT_EQ(TMountWatcher::DefaultPollIntervalMs(), 35);
    // The variables belong to the whole process. They are removed before the last check, which
    // expects the built-in path, and so that later tests do not inherit them.
    qunsetenv("KV_MOUNTINFO");
    qunsetenv("KV_MOUNT_POLL_MS");
    EXPECT_EQ(TMountTable::SystemPath(), "/proc/self/mountinfo");
}

// In a mount namespace of its own, mounts a tmpfs and answers whether the
// watcher of the kernel's table saw it without any polling.
KV_TEST_CHILD(WatchKernelTable)
{
    // Making the root mount private, with everything below it, keeps the tmpfs from spreading to
    // the parent's namespace. Exit code 77 tells the parent test to skip, because both calls need
    // a privilege the test may lack.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 77;
    const QString point = args.value(0);
    // An hour between polls: only the kernel's flag can wake the watcher.
    TMountWatcher watcher(QStringLiteral("/proc/self/mountinfo"), 3600 * 1000);
    if (!watcher.Start())
        return 2;
    // The timer fires from the event loop below, so the mount happens after Start has taken its
    // baseline and has to be noticed as a change.
    QTimer::singleShot(50, [&] { mount("kvtest", QFile::encodeName(point).constData(), "tmpfs", 0, nullptr); });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (watcher.Table().Find(point))
            return 0;
    }
    return 1;
}

TEST(MountWatcher, TheKernelWakesTheWatcherOnAMount)
{
    const QString point = test::MakeTempFolder("mountpoint");
    const int code = test::RunChild(QStringLiteral("WatchKernelTable"), {point});
    // The child answers 0 when the mount was seen, 1 when ten seconds passed without it and 2 when
    // the watcher did not start.
    if (code == 77)
        GTEST_SKIP() << "no right to make a mount namespace here";
    EXPECT_EQ(code, 0);
}
