#include "agent/Agent.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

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
    // Without an importer path the entry names the agent without a folder.
    EXPECT_TRUE(text.contains("\nExec=\"test_agent\"\n")) << text.toStdString();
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
