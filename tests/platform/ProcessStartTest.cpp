/*
 * Starts real programs through ProcessStart and checks what reached them and what was reported
 * back. The programs leave their arguments or working folder in a file, which the tests compare
 * byte for byte. Where the caller does not wait for the program, ReadWhenComplete polls for a
 * closing "END" line.
 */
#include "platform/ProcessStart.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using namespace korvane;

namespace {

// The file's bytes once the child has written all of them (its last line
// "END"); empty when that does not happen within the timeout.
QByteArray ReadWhenComplete(const QString &path, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        QFile f(path);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (bytes.endsWith("END\n"))
                return bytes;
        }
        QThread::msleep(10);
    }
    return QByteArray();
}

} // namespace

TEST(ProcessStart, ArgumentsReachTheProgramUnchanged)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("proc"));
    const QString out = folder + QStringLiteral("/args.txt");
    // Texts a shell would split, expand or run stay single, literal arguments.
    const QStringList tricky = {"a b", "'q'", "$HOME", "x; touch " + folder + "/pwned", "`id`", ""};
    // After "-c" and the script, sh takes the next argument as $0, here the output file, and the
    // others as "$@". printf repeats its format for each of them, so the empty text still shows up
    // as "[]". The pwd line proves the working folder.
    const auto result = ProcessStart::StartAndWait(
        "/bin/sh", QStringList{"-c", "printf '[%s]\\n' \"$@\" > \"$0\"; pwd >> \"$0\"", out} + tricky, folder, 10000);
    ASSERT_TRUE(result.Started);
    ASSERT_TRUE(result.Finished);
    EXPECT_EQ(result.ExitCode, 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "[a b]\n['q']\n[$HOME]\n[x; touch " + folder + "/pwned]\n[`id`]\n[]\n" + folder + "\n");
    EXPECT_FALSE(QFile::exists(folder + "/pwned"));
}

TEST(ProcessStart, ExitCodesAndTimeouts)
{
    auto r = ProcessStart::StartAndWait("sh", {"-c", "exit 3"}, QString(), 10000);
    EXPECT_TRUE(r.Started);
    EXPECT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 3);

    // A timeout does not end the program: it is still running with a usable pid, and the test has
    // to kill it or it would sleep on for 30 seconds.
    r = ProcessStart::StartAndWait("/bin/sleep", {"30"}, QString(), 50);
    EXPECT_TRUE(r.Started);
    EXPECT_FALSE(r.Finished);
    EXPECT_EQ(r.ExitCode, ProcessStart::k_StillActive);
    ASSERT_GT(r.Pid, 0);
    kill(static_cast<pid_t>(r.Pid), SIGKILL);

    r = ProcessStart::StartAndWait("/no/such/program", {}, QString(), 1000);
    EXPECT_FALSE(r.Started);
    EXPECT_FALSE(ProcessStart::StartDetached("/no/such/program", {}));
    EXPECT_FALSE(ProcessStart::StartDetached(QString(), {}));
}

TEST(ProcessStart, DetachedRunsInItsFolder)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("proc"));
    qint64 pid = 0;
    // The short sleep makes the file appear after StartDetached has normally returned, so the
    // result has to be waited for.
    ASSERT_TRUE(
        ProcessStart::StartDetached("/bin/sh", {"-c", "sleep 0.1; pwd > out.txt; echo END >> out.txt"}, folder, &pid));
    EXPECT_GT(pid, 0);
    EXPECT_EQ(ReadWhenComplete(folder + "/out.txt"), (folder + "\nEND\n").toUtf8());
}

TEST(ProcessStart, OpenDocumentHandsTheAbsolutePathToTheOpener)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("proc"));
    const QString opener = folder + "/opener.sh";
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/opened.txt\"\n"
                     "echo END >> \"$(dirname \"$0\")/opened.txt\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString document = folder + "/-photo 1.jpg";
    QFile(document).open(QIODevice::WriteOnly);
    ProcessStart::SetDocumentOpenerProgram(opener);
    EXPECT_FALSE(ProcessStart::OpenDocument(folder + "/missing.jpg"));
    EXPECT_FALSE(ProcessStart::OpenDocument(QString()));
    const QString saved = QDir::currentPath();
    // From inside the folder the document can be named by a relative path. Its leading dash would
    // look like an option to an opener, which the absolute path avoids.
    QDir::setCurrent(folder);
    EXPECT_TRUE(ProcessStart::OpenDocument("-photo 1.jpg"));
    // The current folder and the opener are settings of the whole process, so both are put back
    // before the final check.
    QDir::setCurrent(saved);
    ProcessStart::SetDocumentOpenerProgram("xdg-open");
    EXPECT_EQ(ReadWhenComplete(folder + "/opened.txt"), (document + "\nEND\n").toUtf8());
}
