/*
 * Checks the desktop entry and the per-user associations that registration writes, their removal,
 * the reports of failed writes, and the start of the agent program. Tests that register create a
 * ScopedEnvironment first, because the static path functions are then used to find the files.
 * Added and Default read the associations back through TIniFile, so the checks look at what
 * reached the disk and not at the state of the registration object.
 */
#include "importer/AutoPlayRegistration.h"
#include "importer/AgentLauncher.h"

#include "platform/IniFile.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The content type desktops give to a medium with a camera's picture folder.
const QString k_Type = QStringLiteral("x-content/image-dcf");

QString Added()
{
    return TIniFile(TAutoPlayRegistration::MimeAppsPath()).ReadString("Added Associations", k_Type);
}

QString Default()
{
    return TIniFile(TAutoPlayRegistration::MimeAppsPath()).ReadString("Default Applications", k_Type);
}

} // namespace

TEST(AutoPlayRegistration, RegisterWritesTheEntryAndTheDefaultPerUser)
{
    ScopedEnvironment env;
    // Seeds another program for the same type and for an unrelated one, so that the test sees both
    // how a list is extended and that other keys survive.
    WriteTestFile(TAutoPlayRegistration::MimeAppsPath(),
                  "[Added Associations]\nx-content/image-dcf=viewer.desktop;\nimage/png=viewer.desktop;\n");
    TAutoPlayRegistration registration;
    ASSERT_TRUE(registration.RegisterAutoPlay(true, "/opt/korvane/Gathermere", "Import pictures"));

    EXPECT_TRUE(TAutoPlayRegistration::EntryPath().startsWith(env.DataHome() + "/applications/"));
    const QByteArray entry = ReadTestFile(TAutoPlayRegistration::EntryPath());
    EXPECT_TRUE(entry.contains("MimeType=x-content/image-dcf;\n"));
    EXPECT_TRUE(entry.contains("Exec=\"/opt/korvane/Gathermere\" %f\n"));
    EXPECT_TRUE(entry.contains("[Desktop Action Show]\nName=Import pictures\n"));
    EXPECT_EQ(Default(), QStringLiteral("Gathermere.AutoplayHandler.desktop;"));
    // The new entry goes in front of the existing one, which stays in the list.
    EXPECT_EQ(Added(), QStringLiteral("Gathermere.AutoplayHandler.desktop;viewer.desktop;"));
    // Other associations are the user's own and stay.
    EXPECT_EQ(TIniFile(TAutoPlayRegistration::MimeAppsPath()).ReadString("Added Associations", "image/png"),
              QStringLiteral("viewer.desktop;"));

    // Registering again does not add the entry twice.
    ASSERT_TRUE(registration.RegisterAutoPlay(true, "/opt/korvane/Gathermere", "Import pictures"));
    EXPECT_EQ(Added(), QStringLiteral("Gathermere.AutoplayHandler.desktop;viewer.desktop;"));
}

TEST(AutoPlayRegistration, RemoveDeletesTheEntryAndItsAssociationOnly)
{
    ScopedEnvironment env;
    TAutoPlayRegistration registration;
    ASSERT_TRUE(registration.RegisterAutoPlay(true, "/opt/korvane/Gathermere", "Import pictures"));
    // False asks for removal, which needs neither a program path nor a name.
    ASSERT_TRUE(registration.RegisterAutoPlay(false, QString(), QString()));
    EXPECT_FALSE(QFileInfo::exists(TAutoPlayRegistration::EntryPath()));
    // ValueExists is stricter than an empty list: once the last entry goes, the key has to go too.
    EXPECT_FALSE(TIniFile(TAutoPlayRegistration::MimeAppsPath()).ValueExists("Added Associations", k_Type));
    // Removing what is not registered is no failure.
    EXPECT_TRUE(registration.RegisterAutoPlay(false, QString(), QString()));
}

TEST(AutoPlayRegistration, TranslatedNameAndOddProgramPathCannotBreakTheEntry)
{
    // Two layers of escaping meet in Exec. Quoting puts a backslash before $ and the double quote,
    // the entry's string escaping then doubles that backslash, and % is doubled so that it is not
    // read as a field code: $x"% ends up in the file as \\$x\\"%%.
    const QByteArray text = TAutoPlayRegistration::EntryText("/opt/a b/$x\"%/Gathermere", "Import\nExec=rm -rf ~");
    EXPECT_TRUE(text.contains("Exec=\"/opt/a b/\\\\$x\\\\\"%%/Gathermere\" %f\n"));
    EXPECT_TRUE(text.contains("Name=Import\\nExec=rm -rf ~\n"));
    // Two Exec lines belong to the entry itself; a raw line break in the name would have added to
    // them.
    EXPECT_EQ(text.count("\nExec="), 2);
}

TEST(AutoPlayRegistration, AFailedWriteIsReportedNotShownAsRegistered)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    ScopedEnvironment env;
    const QString applications = env.DataHome() + QStringLiteral("/applications");
    // Creates the folder, which must exist before its mode can be changed.
    WriteTestFile(applications + QStringLiteral("/.keep"), "");
    // Mode 0500 still lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ(::chmod(QFile::encodeName(applications).constData(), 0500), 0);
    TAutoPlayRegistration registration;
    EXPECT_FALSE(registration.RegisterAutoPlay(true, "/opt/korvane/Gathermere", "Import pictures"));
    EXPECT_FALSE(registration.Error().isEmpty());
    // A failed entry must leave no association behind that names it.
    EXPECT_FALSE(QFileInfo::exists(TAutoPlayRegistration::MimeAppsPath()));
    ::chmod(QFile::encodeName(applications).constData(), 0700);
}

TEST(AutoPlayRegistration, AFileWhereTheFolderBelongsIsReported)
{
    // Works for root as well: the applications folder cannot be made.
    ScopedEnvironment env;
    WriteTestFile(env.DataHome() + QStringLiteral("/applications"), "not a folder");
    TAutoPlayRegistration registration;
    EXPECT_FALSE(registration.RegisterAutoPlay(true, "/opt/korvane/Gathermere", "Import pictures"));
    EXPECT_FALSE(QFileInfo::exists(TAutoPlayRegistration::MimeAppsPath()));
}

TEST(AgentLauncher, StartsTheAgentBesideTheImporterWithItsArguments)
{
    ScopedEnvironment env;
    const QString folder = MakeTempFolder("program");
    // StartAgent is given only the folder, so the file must carry the name it looks for there.
    const QString agent = folder + QStringLiteral("/Spindrel");
    // A stand-in that writes its folder and arguments, one per line.
    WriteTestFile(agent, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$0.args.tmp\"\n"
                         "mv \"$0.args.tmp\" \"$0.args\"\n");
    ASSERT_TRUE(QFile::setPermissions(agent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    struct TCase
    {
        bool Autorun;
        QByteArray Expected;
    };
    // Autorun on passes no arguments, so only the folder line is expected; autorun off passes
    // CLOSE and UNREG, which gives three lines.
    for (const TCase &c : {TCase{true, ""}, TCase{false, "CLOSE\nUNREG\n"}}) {
        // Without this the second round would find the first round's output and compare that.
        QFile::remove(agent + QStringLiteral(".args"));
        ASSERT_TRUE(AgentLauncher::StartAgent(c.Autorun, folder));
        QDeadlineTimer deadline(20000);
        // The agent runs on its own, so its output has to be waited for. The script renames the
        // finished file into place, so once it exists it is complete.
        while (!QFileInfo::exists(agent + QStringLiteral(".args")) && !deadline.hasExpired())
            QThread::msleep(20);
        // The first line comes from pwd and so also checks that the agent's working directory is
        // its own folder.
        EXPECT_EQ(ReadTestFile(agent + QStringLiteral(".args")), folder.toUtf8() + "\n" + c.Expected)
            << "autorun " << c.Autorun;
    }
}

TEST(AgentLauncher, AMissingAgentIsReported)
{
    EXPECT_FALSE(AgentLauncher::StartAgent(true, MakeTempFolder("empty")));
}
