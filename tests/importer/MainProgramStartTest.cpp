/*
 * Checks how the importer hands over to the main program when an import is done. RunMainProgram()
 * saves the folder as the last media path, then either posts a message to the ports of a running
 * main program or starts its file. Whether it runs depends on two things together: a process of
 * that program file and a port with a fitting title other than the caller's own. The tests supply
 * these with a shell script, a copied system tool, a made-up process folder and ports opened in
 * the test itself.
 */
#include "importer/MainProgramStart.h"

#include "platform/MessagePort.h"
#include "platform/RegistryStore.h"
#include "shared/IniRegistry.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

void SetMainProgramPath(const QString &path)
{
    // A failed ASSERT leaves this helper but not the test that called it, which would then go on
    // without the path setting.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Korvane\\Quillstead\\Path", true));
    registry.WriteString(QString(), path);
}

// A stand-in main program that records its arguments.
QString WriteRecordingProgram(const QString &folder, const QString &record)
{
    const QString path = folder + "/Quillstead";
    // The argument count is written to a .tmp file that is then renamed, so the record is complete
    // from the moment it exists and a test can read it as soon as it appears.
    WriteTestFile(path, "#!/bin/sh\nprintf 'argc=%s\\n' \"$#\" > '" + QFile::encodeName(record) + ".tmp'\nmv '" +
                            QFile::encodeName(record) + ".tmp' '" + QFile::encodeName(record) + "'\n");
    // The script needs the execute bit to be started, and the shell that runs it needs to read it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

// A port standing for a window, counting the messages it gets.
struct CountingPort
{
    // The handler captures this, so the object has to stay where it was built. The check below is
    // an EXPECT because gtest's ASSERT macros contain a return that a constructor does not allow.
    explicit CountingPort(const QString &title) : port("TfmMain", title)
    {
        port.SetHandler([this](const TPortMessage &m) {
            if (m.Number == MainProgramStart::k_ShowLastImportMessage && m.Posted)
                ++shown;
            return 0;
        });
        EXPECT_TRUE(port.Listen());
    }
    TMessagePort port;
    int shown = 0;
};

} // namespace

TEST(MainProgramStart, ProcessFoundByItsResolvedProgramFile)
{
    // The test's own executable is a program file that is sure to have a running process.
    const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
    ASSERT_FALSE(self.isEmpty());
    EXPECT_TRUE(MainProgramStart::IsProcessRunning(self));

    // Through a link to it, as a setting may name it.
    const QString folder = MakeTempFolder("link");
    ASSERT_TRUE(QFile::link(self, folder + "/alias"));
    EXPECT_TRUE(MainProgramStart::IsProcessRunning(folder + "/alias"));

    // Compared exactly: another letter case or a prefix is another file.
    EXPECT_FALSE(MainProgramStart::IsProcessRunning(self.toUpper()));
    EXPECT_FALSE(MainProgramStart::IsProcessRunning(self.left(self.size() - 1)));
    EXPECT_FALSE(MainProgramStart::IsProcessRunning(QString()));
}

TEST(MainProgramStart, FakeProcessTableSkipsWhatIsNoProcess)
{
    // This folder is passed in place of /proc. Entry 12 links to a longer file name, "self" has
    // the right target but is no process number, and 34 has no link yet, so the first call finds
    // nothing. The link added to 34 is the one change before the second call.
    const QString proc = MakeTempFolder("proc");
    QDir().mkpath(proc + "/12");
    QDir().mkpath(proc + "/self");
    QDir().mkpath(proc + "/34");
    ASSERT_TRUE(QFile::link("/opt/korvane/Quillstead", proc + "/self/exe"));
    ASSERT_TRUE(QFile::link("/opt/korvane/Quillstead.old", proc + "/12/exe"));
    EXPECT_FALSE(MainProgramStart::IsProcessRunning("/opt/korvane/Quillstead", proc));
    ASSERT_TRUE(QFile::link("/opt/korvane/Quillstead", proc + "/34/exe"));
    EXPECT_TRUE(MainProgramStart::IsProcessRunning("/opt/korvane/Quillstead", proc));
}

TEST(MainProgramStart, StartsTheMainProgramWhenItDoesNotRun)
{
    ScopedEnvironment env;
    const QString folder = MakeTempFolder("bin");
    const QString record = folder + "/record";
    SetMainProgramPath(WriteRecordingProgram(folder, record));
    QList<bool> work;

    const auto result =
        MainProgramStart::RunMainProgram("/home/u/Pictures/2026", QString(), [&](bool on) { work.append(on); });
    EXPECT_EQ(result, MainProgramStart::TRunResult::Started);
    EXPECT_EQ(work, (QList<bool>{false, true}));
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(record); }));
    // The program gets no arguments; the folder is left in the settings instead, as the next check
    // shows.
    EXPECT_EQ(ReadTestFile(record), "argc=0\n");
    EXPECT_EQ(TRegestrySettings().GetLastMediaPath(), "/home/u/Pictures/2026");
}

TEST(MainProgramStart, RunningMainProgramIsAskedToShowTheImport)
{
    ScopedEnvironment env;
    // This test program stands for the running main program.
    const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
    SetMainProgramPath(self);
    // The first two titles name the program in different letter case and both get the message. The
    // third names another program. The fourth would fit by its title but is left out because its
    // address is passed as the caller's own.
    CountingPort main("Korvane Quillstead - Pictures");
    CountingPort upper("KORVANE QUILLSTEAD");
    CountingPort other("Korvane Gathermere 1.0");
    CountingPort own("Korvane Quillstead importer");

    const auto result = MainProgramStart::RunMainProgram("/home/u/Pictures/x", own.port.Address(), {});
    EXPECT_EQ(result, MainProgramStart::TRunResult::Activated);
    ASSERT_TRUE(PumpUntil([&] { return main.shown == 1 && upper.shown == 1; }));
    // Another round of events gives a message sent to a wrong port the chance to arrive before the
    // counts are compared with zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(other.shown, 0);
    EXPECT_EQ(own.shown, 0);
}

TEST(MainProgramStart, NoProgramStartsNothingButKeepsTheFolder)
{
    ScopedEnvironment env;
    bool touched = false;
    const QString empty = MakeTempFolder("empty");
    // No path is set yet, so the program is looked for in the folder passed last, which is empty.
    // The second call has a setting, but it names a file that does not exist.
    EXPECT_EQ(MainProgramStart::RunMainProgram(
                  "/a", QString(), [&](bool) { touched = true; }, empty),
              MainProgramStart::TRunResult::NoProgram);
    SetMainProgramPath(MakeTempFolder("nofile") + "/Quillstead");
    EXPECT_EQ(MainProgramStart::RunMainProgram(
                  "/b", QString(), [&](bool) { touched = true; }, empty),
              MainProgramStart::TRunResult::NoProgram);
    EXPECT_FALSE(touched);
    // "/b" comes from the second call, so the folder is saved even when no program is found.
    EXPECT_EQ(TRegestrySettings().GetLastMediaPath(), "/b");
}

// Without a path setting the main program is the one beside the importer.
TEST(MainProgramStart, WithoutAPathSettingTheProgramBesideIsStarted)
{
    ScopedEnvironment env;
    const QString folder = MakeTempFolder("bin");
    const QString record = folder + "/record";
    WriteRecordingProgram(folder, record);
    EXPECT_EQ(MainProgramStart::MainProgramPath(folder), folder + "/Quillstead");
    EXPECT_EQ(MainProgramStart::RunMainProgram("/p", QString(), {}, folder), MainProgramStart::TRunResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(record); }));
    // A path setting still decides.
    SetMainProgramPath("/opt/korvane/Quillstead");
    // The setting wins over the existing program beside the importer, and its path is returned
    // although this test puts no file there.
    EXPECT_EQ(MainProgramStart::MainProgramPath(folder), "/opt/korvane/Quillstead");
}

// A process of the main program's file without a port of this user (another
// user's, or one that never opened a window) is no running main program.
TEST(MainProgramStart, AProcessOfTheSameFileWithoutAPortIsNotTheRunningProgram)
{
    ScopedEnvironment env;
    const QString folder = MakeTempFolder("bin");
    const QString program = folder + "/Quillstead";
    // A copy of sleep gives a process that runs from the configured file and opens no port. It
    // ends by itself after 5 seconds, so the checks that need it have to be done by then.
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SetMainProgramPath(program);
    QProcess other;
    other.start(program, {"5"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(PumpUntil([&] { return MainProgramStart::IsProcessRunning(program); }));

    EXPECT_FALSE(MainProgramStart::IsMainProgramRunning(QString()));
    // Started and not Activated, although a process of this file exists. The new copy gets no
    // arguments, and sleep without an operand ends at once.
    EXPECT_EQ(MainProgramStart::RunMainProgram("/p", QString(), {}), MainProgramStart::TRunResult::Started);
    // Now both conditions are met: the process is the sleeping copy and the port belongs to this
    // test.
    CountingPort main("Korvane Quillstead - Pictures");
    EXPECT_TRUE(MainProgramStart::IsMainProgramRunning(QString()));
    EXPECT_FALSE(MainProgramStart::IsMainProgramRunning(main.port.Address())) << "our own port is not it";
    other.kill();
    other.waitForFinished();
}
