/*
 * Checks that a named lock has one holder at a time, within a process and between processes, and
 * that it goes away with its holder. Child processes take the lock and report through marker
 * files, which the tests wait for before trying the lock themselves. The file name made from a
 * lock's name is checked separately, without taking a lock.
 */
#include "platform/SingleInstanceLock.h"

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace korvane;

namespace {

// The backslash and the spaces make every test with this name go through the escaping as well.
const QString k_LockName = QStringLiteral("Local\\KorvaneSoft Gathermere blocking mutex");

} // namespace

// Holds the lock, says so through a marker file, and waits to be killed.
KV_TEST_CHILD(HoldLock)
{
    TSingleInstanceLock lock(args.value(0));
    if (!lock.TryAcquire())
        return 2;
    // Created after the lock is held, so its existence tells the parent it may start testing.
    QFile(args.value(1)).open(QIODevice::WriteOnly);
    // Bounds the child's life should the parent fail before killing it.
    QThread::sleep(60);
    return 0;
}

// Takes the lock, starts a long-running program, and ends without waiting for it.
KV_TEST_CHILD(HoldLockAndSpawn)
{
    TSingleInstanceLock lock(args.value(0));
    if (!lock.TryAcquire())
        return 2;
    const QByteArray marker = QFile::encodeName(args.value(1));
    char sh[] = "/bin/sh", c[] = "-c";
    // exec keeps the shell's process id, so the number in the marker is that of the running sleep.
    QByteArray script = "echo $$ > '" + marker + "'; exec sleep 30";
    char *argv[] = {sh, c, script.data(), nullptr};
    pid_t pid = 0;
    // With no file actions given, the shell inherits each descriptor not marked close-on-exec,
    // which is how a lock could outlive its holder.
    return posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0 ? 0 : 3;
}

TEST(SingleInstanceLock, FileNamesStayInsideTheFolderAndDistinct)
{
    struct Case
    {
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Local\\KorvaneSoft Gathermere blocking mutex"),
         QStringLiteral("Local%5CKorvaneSoft%20Gathermere%20blocking%20mutex.lock")},
        {QStringLiteral("Spindrel for KorvaneFrostvale version 0.1"),
         QStringLiteral("Spindrel%20for%20KorvaneFrostvale%20version%200.1.lock")},
        {QStringLiteral("a/b"), QStringLiteral("a%2Fb.lock")},
        {QStringLiteral(".."), QStringLiteral("%2E..lock")},
        {QStringLiteral(""), QStringLiteral(".lock")},
        {QStringLiteral("\u00e9"), QStringLiteral("%C3%A9.lock")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSingleInstanceLock::LockFileName(c.name), c.expected) << c.name.toStdString();

    EXPECT_NE(TSingleInstanceLock::LockFileName(QStringLiteral("Local\\x")),
              TSingleInstanceLock::LockFileName(QStringLiteral("Local/x")));
    const QString longA = QString(300, QLatin1Char('a'));
    // Differs from longA in the last character alone, so simply cutting long names to fit 255
    // would make the two collide.
    const QString longB = QString(299, QLatin1Char('a')) + QLatin1Char('b');
    EXPECT_LE(TSingleInstanceLock::LockFileName(longA).size(), 255);
    EXPECT_NE(TSingleInstanceLock::LockFileName(longA), TSingleInstanceLock::LockFileName(longB));
}

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstReleases)
{
    test::ScopedEnvironment env;
    TSingleInstanceLock first(k_LockName);
    TSingleInstanceLock second(k_LockName);
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_TRUE(first.FilePath().startsWith(env.RuntimeDir() + "/korvane/"));
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_TRUE(second.AlreadyExisted());
    TSingleInstanceLock other(QStringLiteral("another name"));
    EXPECT_TRUE(other.TryAcquire());
    first.Release();
    EXPECT_TRUE(second.TryAcquire());
    // The flag describes the latest attempt: it was true after the refusal above and is cleared by
    // success.
    EXPECT_FALSE(second.AlreadyExisted());
}

TEST(SingleInstanceLock, KernelReleasesTheLockOfAKilledProcess)
{
    test::ScopedEnvironment env;
    const QString marker = env.Root() + "/held";
    const qint64 pid = test::StartChild(QStringLiteral("HoldLock"), {k_LockName, marker});
    ASSERT_TRUE(test::WaitForFile(marker));
    TSingleInstanceLock lock(k_LockName);
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_TRUE(lock.AlreadyExisted());
    kill(static_cast<pid_t>(pid), SIGKILL);
    // kill returns before the process is necessarily gone; waiting makes sure its lock has been
    // dropped before the next attempt.
    test::WaitChild(pid);
    EXPECT_TRUE(lock.TryAcquire());
}

TEST(SingleInstanceLock, ProgramsStartedByTheHolderDoNotInheritIt)
{
    test::ScopedEnvironment env;
    const QString marker = env.Root() + "/grandchild";
    ASSERT_EQ(test::RunChild(QStringLiteral("HoldLockAndSpawn"), {k_LockName, marker}), 0);
    ASSERT_TRUE(test::WaitForFile(marker));
    QFile file(marker);
    pid_t grandchild = 0;
    // The shell creates the marker before echo fills it, so an early read may be empty and parse
    // as 0. Retries for about a second.
    for (int i = 0; i < 100 && grandchild == 0; ++i) {
        QThread::msleep(10);
        file.open(QIODevice::ReadOnly);
        grandchild = file.readAll().trimmed().toInt();
        file.close();
    }
    // Must stop here on 0, since kill with process id 0 would signal the test's own process group.
    ASSERT_GT(grandchild, 0);
    // Tried while the sleep is still running; once it had ended, success would prove nothing about
    // inheritance.
    TSingleInstanceLock lock(k_LockName);
    EXPECT_TRUE(lock.TryAcquire()) << "the started program still holds the lock";
    kill(grandchild, SIGKILL);
}
