// The built importer as a program: a second start while one runs hands over
// to the first one and ends without a window; the first keeps running.
#include "importer/ImporterInstance.h"

#include "platform/MessagePort.h"
#include "platform/SpecialFolders.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace korvane;

namespace {

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

pid_t Start(const QStringList &args)
{
    std::vector<std::string> words = {QFile::encodeName(SpecialFolders::ProgramFolder() + "/Gathermere").toStdString()};
    for (const QString &a : args)
        words.push_back(QFile::encodeName(a).toStdString());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// The exit code, or -1 when it did not end in time (it is killed then).
int WaitForExit(pid_t pid, int timeoutMs = 30000)
{
    int status = 0;
    int code = -1;
    const bool ended = WaitUntil(
        [&] {
            if (waitpid(pid, &status, WNOHANG) != pid)
                return false;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        },
        timeoutMs);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return code;
}

QList<TPortInfo> Importers()
{
    QList<TPortInfo> found;
    for (const TPortInfo &port : TMessagePort::FindByClass(QString::fromUtf8(ImporterInstance::k_MainWindowClassName)))
        if (port.Title.startsWith("Korvane Gathermere"))
            found.append(port);
    return found;
}

} // namespace

TEST(GathermereProcess, SecondStartHandsOverAndEnds)
{
    test::ScopedEnvironment env;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString card = test::MakeTempFolder("CARD");
    const pid_t first = Start({card});
    ASSERT_GT(first, 0);
    QList<TPortInfo> running;
    ASSERT_TRUE(WaitUntil([&] { return !(running = Importers()).isEmpty(); }));
    ASSERT_EQ(running.first().Pid, first);

    const pid_t second = Start({card});
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second), 0);
    // Only the first one has a window, and it still runs.
    running = Importers();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running.first().Pid, first);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);

    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
}

TEST(GathermereProcess, MissingFolderEndsTheProgram)
{
    test::ScopedEnvironment env;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const pid_t pid = Start({test::MakeTempFolder("x") + "/missing"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 0);
}
