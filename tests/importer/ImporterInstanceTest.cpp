// The single-instance rule across processes: a first importer holds the lock
// and a port of class TfmMain; a second start finds the lock taken, asks the
// ports of that class to restore until one answers 1, and ends.
#include "importer/ImporterInstance.h"

#include "platform/MessagePort.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr int k_Restored = 7;

// A first importer: holds the lock, and beside its own TfmMain port the main
// program's TfmMain port, which answers the restore message 0. It ends when
// it is restored.
KV_TEST_CHILD(FirstImporter)
{
    TSingleInstanceLock lock(QString::fromUtf8(ImporterInstance::k_MutexName));
    if (ImporterInstance::ClaimOrHandOver(lock) != ImporterInstance::TInstanceStart::First)
        return 2;
    TMessagePort browser("TfmMain", "Korvane Quillstead");
    browser.SetHandler([](const TPortMessage &) { return 0; });
    TMessagePort importer("TfmMain", "Korvane Gathermere");
    QEventLoop loop;
    int restores = 0;
    importer.SetHandler([&](const TPortMessage &m) -> qint64 {
        if (m.Number != ImporterInstance::k_ImporterRestoreMessage)
            return 0;
        ++restores;
        loop.quit();
        return 1;
    });
    if (!browser.Listen() || !importer.Listen())
        return 3;
    QFile ready(args.value(0));
    if (!ready.open(QIODevice::WriteOnly))
        return 4;
    ready.close();
    loop.exec();
    return restores == 1 ? k_Restored : 5;
}

KV_TEST_CHILD(SecondImporter)
{
    TSingleInstanceLock lock(QString::fromUtf8(ImporterInstance::k_MutexName));
    return ImporterInstance::ClaimOrHandOver(lock) == ImporterInstance::TInstanceStart::HandedOver ? 0 : 1;
}

} // namespace

TEST(ImporterInstance, SecondStartRestoresTheFirstAndEnds)
{
    ScopedEnvironment env;
    const QString ready = MakeTempFolder("ready") + "/first";
    const qint64 first = StartChild("FirstImporter", {ready});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForFile(ready));

    EXPECT_EQ(RunChild("SecondImporter"), 0);
    EXPECT_EQ(WaitChild(first), k_Restored);
}

TEST(ImporterInstance, FirstStartAfterTheOtherEndedRunsItself)
{
    ScopedEnvironment env;
    {
        TSingleInstanceLock lock(QString::fromUtf8(ImporterInstance::k_MutexName));
        ASSERT_TRUE(lock.TryAcquire());
    }
    // The lock left by an ended importer does not block the next start.
    TSingleInstanceLock lock(QString::fromUtf8(ImporterInstance::k_MutexName));
    EXPECT_EQ(ImporterInstance::ClaimOrHandOver(lock), ImporterInstance::TInstanceStart::First);
    EXPECT_TRUE(lock.IsHeld());
}

TEST(ImporterInstance, HandOverWithoutAnImporterWindowFindsNone)
{
    ScopedEnvironment env;
    // Only the main program's window is there, and it does not take it.
    TMessagePort browser("TfmMain", "Korvane Quillstead");
    int asked = 0;
    browser.SetHandler([&](const TPortMessage &) {
        ++asked;
        return 0;
    });
    ASSERT_TRUE(browser.Listen());
    EXPECT_FALSE(ImporterInstance::HandOverToRunningInstance());
    EXPECT_EQ(asked, 1);
}
