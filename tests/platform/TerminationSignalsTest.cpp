/*
 * Checks how termination signals reach a Qt event loop, mostly through a real child process. The
 * child installs the handler, writes a ready file and runs its loop; the parent waits for that
 * file, sends signals with kill and reads the exit code, which is the number the handler reported.
 * The last test stays in the test process and compares the SIGTERM action before and after two
 * handler objects.
 */
#include "platform/TerminationSignals.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace korvane;

namespace {

// Ends its loop with the number of the signal that reached the handler, so
// that the parent sees an ordinary exit instead of a death by signal.
KV_TEST_CHILD(WaitForTerminationSignal)
{
    // The ignore has to be in place before the handler is made, because the constructor is to find
    // it there, as under nohup.
    if (args.value(1) == QLatin1String("nohup"))
        std::signal(SIGHUP, SIG_IGN);
    TTerminationSignals handler;
    if (!handler.IsInstalled())
        return 1;
    QObject::connect(&handler, &TTerminationSignals::Received, [](int number) { QCoreApplication::exit(number); });
    // Written after the connection is made: a signal sent earlier could end the child by its
    // default action.
    test::WriteTestFile(args.value(0), "ready");
    return QCoreApplication::exec();
}

} // namespace

TEST(TerminationSignals, EachEndingSignalReachesTheMainLoop)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        const QString ready = test::MakeTempFolder() + QStringLiteral("/ready");
        const qint64 pid = test::StartChild(QStringLiteral("WaitForTerminationSignal"), {ready});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(test::WaitForFile(ready, 30000));
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), number), 0);
        EXPECT_EQ(test::WaitChild(pid), number);
    }
}

TEST(TerminationSignals, AHangUpThatWasIgnoredStaysIgnored)
{
    const QString ready = test::MakeTempFolder() + QStringLiteral("/ready");
    const qint64 pid = test::StartChild(QStringLiteral("WaitForTerminationSignal"), {ready, QStringLiteral("nohup")});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(test::WaitForFile(ready, 30000));
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
    // Gives a hang-up that was handled after all the time to end the child with SIGHUP's number,
    // which the last check would notice.
    QThread::msleep(200);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    EXPECT_EQ(test::WaitChild(pid), SIGTERM);
}

TEST(TerminationSignals, OneObjectHandlesThemAndGivesThemBack)
{
    struct sigaction before
    {
    };
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
    {
        TTerminationSignals first;
        EXPECT_TRUE(first.IsInstalled());
        TTerminationSignals second;
        // While the first object lives, a second one stays without effect.
        EXPECT_FALSE(second.IsInstalled());
    }
    struct sigaction after
    {
    };
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
