#include "agent/Agent.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;

TEST(Agent, ExecArgumentsAreQuotedForTheDesktopEntry)
{
    // Desktop entries unescape the string first ("\\" -> "\"), then the
    // quoting ("\\" -> "\", "\"" -> "\""), and read "%%" as a percent.
    const std::pair<QString, QString> cases[] = {
        {"/opt/korvane/Spindrel", R"("/opt/korvane/Spindrel")"},
        {"/home/ann/my apps/Spindrel", R"("/home/ann/my apps/Spindrel")"},
        {R"(/a"b/$HOME/`x`/Spindrel)", R"("/a\\"b/\\$HOME/\\`x\\`/Spindrel")"},
        {R"(/a\b/Spindrel)", R"("/a\\\\b/Spindrel")"},
        {"/100%/%f/Spindrel", R"("/100%%/%%f/Spindrel")"},
        {"/a\nb", R"("/a\nb")"},
        {"Spindrel", R"("Spindrel")"},
    };
    for (const auto &[path, quoted] : cases)
        EXPECT_EQ(TAgent::QuoteExecArgument(path).toStdString(), quoted.toStdString());
}

TEST(Agent, SetAutoRunWritesAndRemovesTheEntry)
{
    test::ScopedEnvironment env;
    TAgent agent;
    agent.SetAutoRun(true);
    const QString path = env.ConfigHome() + "/autostart/Spindrel.desktop";
    EXPECT_EQ(TAgent::AutoStartEntryPath(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
    // Without an importer path the entry still names a program that exists
    // at logon: the copy in the common folder, by its absolute path.
    const QString program = env.DataHome() + "/Korvane/Common/test_agent";
    EXPECT_EQ(TAgent::AutoStartProgram(), program);
    EXPECT_TRUE(text.contains("\nExec=" + TAgent::QuoteExecArgument(program).toUtf8() + "\n")) << text.toStdString();
    agent.SetAutoRun(false);
    EXPECT_FALSE(QFile::exists(path));
    agent.SetAutoRun(false); // nothing to remove: still quiet
}

TEST(Agent, ArrivalsThatStartNothing)
{
    test::ScopedEnvironment env;
    TAgent agent;
    agent.ReadImporterPath();
    EXPECT_TRUE(agent.ImporterPath().isEmpty());
    EXPECT_TRUE(agent.Enabled());

    const QString folder = test::MakeTempFolder("volume");
    TMountChange change;
    change.Entry.MountPoint = folder;
    change.Entry.IsDrive = true;
    // An empty importer path fails quietly.
    EXPECT_FALSE(agent.AgentDeviceChange(change));
    change.Kind = TMountChange::Removed;
    EXPECT_FALSE(agent.AgentDeviceChange(change));
}

TEST(Agent, EntryNamesTheCommonCopyQuotedWhateverTheFolder)
{
    // A data folder with a space, a percent and a dollar: the Exec line must
    // still name exactly that file, never a bare name looked up in PATH.
    test::ScopedEnvironment env;
    const QString data = env.Root() + "/my data/100% $HOME";
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    TAgent agent;
    agent.ReadImporterPath();
    agent.SetAutoRun(true);
    qputenv("XDG_DATA_HOME", saved);

    const QByteArray text = test::ReadTestFile(TAgent::AutoStartEntryPath());
    const QByteArray expected = "\nExec=\"" + QFile::encodeName(data).replace("%", "%%").replace("$", "\\\\$") +
                                "/Korvane/Common/test_agent\"\n";
    EXPECT_TRUE(text.contains(expected)) << text.toStdString() << "\nwanted " << expected.toStdString();
    EXPECT_TRUE(QFileInfo(data + "/Korvane/Common").isDir());
}
