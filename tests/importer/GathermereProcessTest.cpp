// The built importer as a program: a second start while one runs hands over
// to the first one and ends without a window; the first keeps running.
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "database/DbQuery.h"
#include "importer/ImporterInstance.h"

#include "platform/IniFile.h"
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
#include <sys/stat.h>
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

namespace {

QStringList ExcludedFolders(const QString &catalogue)
{
    TDbConnection c;
    QStringList rows;
    if (!c.Open(catalogue))
        return rows;
    TDbQuery q(c, "SELECT NAME FROM NOTSCANNFOLDERS ORDER BY NAME");
    for (q.Open(); !q.Eof(); q.Next())
        rows << q.AsString(0);
    return rows;
}

} // namespace

// Logging out, a shutdown or Ctrl+C end the importer as closing its window
// does: its settings are written and its port is gone. Being the first
// program of the user, it also made the catalogue, with its default
// exclusions.
TEST(GathermereProcess, EndingSignalsCloseItAsTheUserWould)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        test::ScopedEnvironment env;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString card = test::MakeTempFolder("CARD");
        const pid_t pid = Start({card});
        ASSERT_GT(pid, 0);
        QList<TPortInfo> running;
        ASSERT_TRUE(WaitUntil([&] { return !(running = Importers()).isEmpty(); }));
        // A value the program keeps in memory is spoilt on disk: only the
        // settings written as the program closes put it right again. (A
        // file's times say nothing here: unchanged settings are not written.)
        const QString ini = SpecialFolders::CommonFolder() + QStringLiteral("/importer.ini");
        ASSERT_TRUE(TIniFile(ini).WriteString(QStringLiteral("MAIN"), QStringLiteral("SORT_UP"), QStringLiteral("x")));

        ASSERT_EQ(kill(pid, number), 0);
        EXPECT_EQ(WaitForExit(pid), 0);

        EXPECT_FALSE(QFile::exists(running.first().Address));
        EXPECT_NE(TIniFile(ini).ReadString(QStringLiteral("MAIN"), QStringLiteral("SORT_UP"), QString()),
                  QStringLiteral("x"))
            << "the settings were not written";
        QStringList defaults = DefaultExcludedFolders(SpecialFolders::HomeFolder());
        defaults.sort();
        EXPECT_EQ(ExcludedFolders(SpecialFolders::CommonFolder() + QStringLiteral("/korvane.dat")), defaults);
    }
}
