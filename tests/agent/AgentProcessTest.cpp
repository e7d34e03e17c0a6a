// The agent as a program: the built Spindrel is started from the build's bin
// folder with HOME and the XDG folders pointing at the test's temporary
// folders, its mount table is a file of the test (KV_MOUNTINFO, polled every
// KV_MOUNT_POLL_MS), and the importer it starts is a shell script that
// records its arguments and working folder.
#include "agent/Agent.h"

#include "platform/MessagePort.h"
#include "platform/RegistryStore.h"
#include "platform/SingleInstanceLock.h"
#include "platform/SpecialFolders.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The C library's environment of this process. Run hands it to posix_spawn, which is how the
// variables set with qputenv in SetUp reach the agent.
extern char **environ;

using namespace korvane;

namespace {

// The lines that a test's table starts from. They use the ids 1 and 2, so the tests number their
// volumes from 3.
const QByteArray k_BaseTable = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "2 1 0:4 / /proc rw - proc proc rw\n";

// Builds one line in the form of /proc/self/mountinfo, in which blanks inside a mount point are
// written as octal escapes: "USB STICK" becomes "USB\040STICK".
QString MountInfoLine(int id, const QString &mountPoint, const QString &fsType, const QString &source)
{
    QByteArray point = QFile::encodeName(mountPoint);
    // The backslash has to be replaced first. Done later, it would also escape the backslashes
    // that the other replacements put in, and a space would end up as "\134040".
    point.replace("\\", "\\134").replace(" ", "\\040").replace("\t", "\\011").replace("\n", "\\012");
    // The first arg fills both %1 places. The other three go in with one call, which replaces in a
    // single pass, so a percent sign inside the mount point is not taken for a place marker.
    return QStringLiteral("%1 1 8:%1 / %2 rw,nosuid - %3 %4 rw\n")
        .arg(id)
        .arg(QString::fromUtf8(point), fsType, source);
}

// Polls the condition every 10 ms and blocks the thread meanwhile. The condition is tested before
// the clock, so one that already holds succeeds at once, and false means that it did not hold at
// the last look after the time was up.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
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

// Gives the 32 bytes of the file's SHA-256, or an empty array when the file cannot be opened.
QByteArray Digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Gives each test its own home, mount table, and importer script. A test changes the table with
// AddVolume and WriteTable, starts the agent with StartAgent, and reads what the importer was
// given through Records. SetUp has to finish before an agent starts, because a child gets its
// environment at the moment it is spawned.
class AgentProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Programs that the agent's hand-over leaves without a parent come
        // back to this process, so that the test can wait for them.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        m_env = std::make_unique<test::ScopedEnvironment>();
        m_importerFolder = test::MakeTempFolder("importer");
        m_records = test::MakeTempFolder("records");
        m_volumes = test::MakeTempFolder("volumes");
        m_mountInfo = test::MakeTempFolder("mounts") + "/mountinfo";
        WriteTable(k_BaseTable);
        qputenv("KV_MOUNTINFO", QFile::encodeName(m_mountInfo));
        qputenv("KV_MOUNT_POLL_MS", "20");

        m_importer = m_importerFolder + "/Gathermere";
        QFile script(m_importer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes under a temporary name and renames the file to ".done" when it is
        // complete. Records looks for that ending alone, so it cannot read a half-written record.
        // The brackets make spaces at either end of an argument visible.
        script.write("#!/bin/sh\n"
                     "f=$(mktemp '" +
                     QFile::encodeName(m_records) +
                     "/run.XXXXXX')\n"
                     "{\n"
                     "  echo \"argc=$#\"\n"
                     "  for a in \"$@\"; do printf 'arg=[%s]\\n' \"$a\"; done\n"
                     "  printf 'cwd=[%s]\\n' \"$(pwd -P)\"\n"
                     "} > \"$f\" && mv \"$f\" \"$f.done\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The empty second argument leaves "Enabled" unwritten, so the tests run with the agent's
        // default unless they set the value themselves.
        SetImporterKey(m_importer, QString());
    }

    void TearDown() override
    {
        // Agents are looked up by their port, not by a remembered pid, so one left over from a
        // test that stopped halfway is killed too.
        for (const TPortInfo &agent : TMessagePort::FindByClass(QString::fromUtf8(AgentTitle)))
            kill(static_cast<pid_t>(agent.Pid), SIGKILL);
        // Collect whatever ended below us: agents, their copies, importers.
        QThread::msleep(50);
        // The short sleep gives the killed processes time to end. waitpid then answers 0 when the
        // remaining children still run and -1 when there are none, and either ends the loop.
        int status = 0;
        while (waitpid(-1, &status, WNOHANG) > 0) {
        }
        qunsetenv("KV_MOUNTINFO");
        qunsetenv("KV_MOUNT_POLL_MS");
        m_env.reset();
    }

    // The importer's path is the key's unnamed value. DisabledAgentStartsNothingButKeepsRunning
    // calls this a second time with "0" to add the "Enabled" value.
    static void SetImporterKey(const QString &path, const QString &enabled)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Korvane\\Quillstead\\ImporterPath", true));
        registry.WriteString(QString(), path);
        if (!enabled.isEmpty())
            registry.WriteString("Enabled", enabled);
    }

    // QSaveFile writes a temporary file and renames it over the table on commit. The agent, which
    // polls every 20 ms, therefore reads the old table or the whole new one, not a part.
    void WriteTable(const QByteArray &text)
    {
        QSaveFile file(m_mountInfo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    }

    // A folder standing for a mounted volume, and its line in the table.
    QString AddVolume(QByteArray &table, int id, const QString &name, const QString &fsType = "vfat",
                      const QString &source = QString())
    {
        // The line goes into the caller's text alone; the agent can see the volume after the next
        // WriteTable. Without a source the device name is made from the id, so 3 gives /dev/sd3.
        const QString point = m_volumes + "/" + name;
        EXPECT_TRUE(QDir().mkpath(point));
        table += MountInfoLine(id, point, fsType, source.isEmpty() ? QString("/dev/sd%1").arg(id) : source).toUtf8();
        return point;
    }

    // Starting the first program leaves the second one running, and the autostart entry names that
    // second one.
    static QString AgentProgram() { return SpecialFolders::ProgramFolder() + "/Spindrel"; }
    QString CommonCopy() const { return m_env->DataHome() + "/Korvane/Common/Spindrel"; }
    QString AutoStartEntry() const { return m_env->ConfigHome() + "/autostart/Spindrel.desktop"; }

    // Starts a program and waits for it to end; answers its exit code.
    static int Run(const QString &program, const QStringList &args = {})
    {
        // The strings stay owned by this vector and argv only points into them. That is why argv
        // is filled in a loop of its own: adding a word could move the strings and leave earlier
        // pointers dangling.
        std::vector<std::string> words = {QFile::encodeName(program).toStdString()};
        for (const QString &a : args)
            words.push_back(a.toStdString());
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // The negative answers cannot be mistaken for an exit code, which lies between 0 and 255:
        // -2 means not started, -1 ended by a signal, -3 still running after the waiting time.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -2;
        int status = 0;
        // Up to 6000 looks, 5 ms apart. Waiting for this pid alone leaves the exit status of other
        // children, such as the agent's copy, for WaitForExit to collect.
        for (int waited = 0; waited < 30000; waited += 5) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            QThread::msleep(5);
        }
        // The second waitpid blocks until the killed process is gone, so that no zombie remains
        // for a later waitpid(-1) to pick up.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -3;
    }

    static QList<TPortInfo> RunningAgents() { return TMessagePort::FindByClass(QString::fromUtf8(AgentTitle)); }

    // Starts the installed agent and waits until its common-folder copy
    // answers on its port.
    TPortInfo StartAgent()
    {
        // The installed program ends with 0 once it has handed over; the agent that stays is
        // another process.
        EXPECT_EQ(Run(AgentProgram()), 0);
        QList<TPortInfo> agents;
        // The lambda keeps the list it found, so the entry returned below is the one that ended
        // the wait. If none appeared, value(0) gives a default entry instead of reading past the
        // end.
        EXPECT_TRUE(WaitUntil([&] { return !(agents = RunningAgents()).isEmpty(); }));
        return agents.value(0);
    }

    // Waits for a process that this test adopted or started to end.
    static int WaitForExit(qint64 pid)
    {
        // A status can be collected once per process, and only by its parent. It works for the
        // agent's copy because SetUp made this process the one that adopts orphans.
        int status = 0;
        int code = -3;
        // waitpid answers 0 while the process runs. Any other answer ends the wait, and an error
        // such as a pid that is no child leaves the code at -3.
        WaitUntil([&] {
            const pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
            if (r == pid)
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return r != 0;
        });
        return code;
    }

    // The file names are random, so the texts are sorted to give a fixed order. Equal texts are
    // kept, which is how a second start for the same volume would show.
    QStringList Records() const
    {
        QStringList records;
        for (const QString &name : QDir(m_records).entryList({"*.done"}, QDir::Files, QDir::Name)) {
            QFile file(m_records + "/" + name);
            file.open(QIODevice::ReadOnly);
            records << QString::fromUtf8(file.readAll());
        }
        records.sort();
        return records;
    }

    // The record of a correct start: the mount point is the single argument and also the working
    // folder. The script prints its folder with links resolved, so the two agree only while the
    // temporary path contains no link.
    static QString Record(const QString &mountPoint)
    {
        return QStringLiteral("argc=1\narg=[%1]\ncwd=[%1]\n").arg(mountPoint);
    }

    // Held by pointer so that SetUp and TearDown decide when the changed environment begins and
    // ends.
    std::unique_ptr<test::ScopedEnvironment> m_env;
    QString m_importerFolder, m_importer, m_records, m_volumes, m_mountInfo;
};

} // namespace

// Follows one agent through its life: the hand-over to the copy, the autostart entry, refused
// second starts, and the close.
TEST_F(AgentProcess, RunsOneCopyFromTheCommonFolderAndEndsOnClose)
{
    const TPortInfo agent = StartAgent();
    ASSERT_GT(agent.Pid, 0);
    EXPECT_EQ(agent.Title, QString::fromUtf8(AgentPortTitle));
    EXPECT_EQ(Digest(CommonCopy()), Digest(AgentProgram())) << "the common folder holds an up-to-date copy";
    // The kernel's link to the running program shows that the process is the copy and not the
    // installed file with the same content.
    EXPECT_EQ(QFile::symLinkTarget("/proc/" + QString::number(agent.Pid) + "/exe"), CommonCopy());

    QFile entry(AutoStartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The entry starts the copy that stays, by a path that exists at logon.
    EXPECT_TRUE(text.contains("\nExec=\"" + CommonCopy() + "\"\n")) << text.toStdString();
    EXPECT_TRUE(QFileInfo(CommonCopy()).isExecutable());
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=") + AgentTitle + "\n"));

    // Second starts, of the installed agent and of the copy itself, find the
    // first and end.
    EXPECT_EQ(Run(AgentProgram()), 0);
    EXPECT_EQ(Run(CommonCopy()), 0);
    const QList<TPortInfo> agents = RunningAgents();
    // An assertion that stops the test, because first() below needs a list that is not empty.
    ASSERT_EQ(agents.size(), 1);
    EXPECT_EQ(agents.first().Pid, agent.Pid);

    EXPECT_EQ(Run(AgentProgram(), {"CLOSE"}), 0);
    // Waiting for the exit comes before the checks below, since CLOSE may return while the agent
    // is still shutting down.
    EXPECT_EQ(WaitForExit(agent.Pid), 0);
    EXPECT_TRUE(RunningAgents().isEmpty());
    EXPECT_FALSE(QFile::exists(agent.Address));
    EXPECT_TRUE(QFile::exists(AutoStartEntry())) << "CLOSE alone keeps the autostart entry";
    // Taking the lock under the agent's name succeeds only if the ended agent has given it up.
    TSingleInstanceLock lock(QString::fromUtf8(AgentTitle));
    EXPECT_TRUE(lock.TryAcquire());
}

// With UNREG the entry's file is deleted, where CLOSE alone keeps it. It must be gone as soon as
// the closing program returns, so this is checked before waiting for the agent.
TEST_F(AgentProcess, CloseUnregBlanksTheAutostartEntryAndEndsTheAgent)
{
    const TPortInfo agent = StartAgent();
    ASSERT_TRUE(QFile::exists(AutoStartEntry()));
    EXPECT_EQ(Run(AgentProgram(), {"CLOSE", "UNREG"}), 0);
    EXPECT_FALSE(QFile::exists(AutoStartEntry()));
    EXPECT_EQ(WaitForExit(agent.Pid), 0);
    EXPECT_TRUE(RunningAgents().isEmpty());
}

// The closing program must not install itself either: no copy and no autostart entry may appear.
TEST_F(AgentProcess, CloseWithoutARunningAgentDoesNothing)
{
    EXPECT_EQ(Run(AgentProgram(), {"CLOSE"}), 0);
    EXPECT_FALSE(QFile::exists(CommonCopy()));
    EXPECT_FALSE(QFile::exists(AutoStartEntry()));
    EXPECT_TRUE(RunningAgents().isEmpty());
}

// An old entry is planted first, so that its disappearance proves that the agent removed it. The
// folders are made by hand because no agent has run yet in this home.
TEST_F(AgentProcess, AutorunOffBlanksTheEntryAndEnds)
{
    QDir().mkpath(QFileInfo(AutoStartEntry()).path());
    QFile entry(AutoStartEntry());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nExec=/old/Spindrel\n");
    entry.close();
    QDir().mkpath(m_env->DataHome() + "/Korvane/Common");
    QFile ini(m_env->DataHome() + "/Korvane/Common/importer.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[MAIN]\nCB_AUTORUN=0\n");
    ini.close();

    EXPECT_EQ(Run(AgentProgram()), 0);
    // The copy blanks the entry and ends without opening its port.
    ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(AutoStartEntry()); }));
    int status = 0;
    pid_t copy = 0;
    // Run has already collected the installed program, so the next child to end is the adopted
    // copy. Its pid is not known here, as it opens no port to be found by.
    ASSERT_TRUE(WaitUntil([&] { return (copy = waitpid(-1, &status, WNOHANG)) > 0; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(RunningAgents().isEmpty());
}

// The table text grows through the test and is written whole each time, so volumes stay mounted
// once they were added.
TEST_F(AgentProcess, EachNewLocalVolumeStartsTheImporterOnce)
{
    QByteArray table = k_BaseTable;
    // This volume is in the table before the agent starts, so it counts as known and must not
    // start the importer.
    const QString old = AddVolume(table, 3, "already there");
    WriteTable(table);
    StartAgent();

    // Network volumes, discs in a drive and pseudo file systems start
    // nothing; the ordinary volume comes last so that when its record is
    // there, the others have been decided on.
    AddVolume(table, 4, "share", "nfs4", "server:/photos");
    AddVolume(table, 5, "ssh", "fuse.sshfs", "ann@host:");
    AddVolume(table, 6, "DISC", "iso9660", "/dev/sr0");
    AddVolume(table, 7, "ram", "tmpfs", "tmpfs");
    // The name is full of characters that a shell or a command template would treat specially, and
    // it begins with a dash. The record must show it unchanged as one argument.
    const QString card = AddVolume(table, 8, "-My \"Card\" 'it' $HOME; `x` \\ %f *", "exfat");
    WriteTable(table);
    ASSERT_TRUE(WaitUntil([&] { return Records().size() >= 1; })) << "the importer was not started";

    const QString stick = AddVolume(table, 9, "USB STICK", "ext4");
    WriteTable(table);
    ASSERT_TRUE(WaitUntil([&] { return Records().size() >= 2; }));
    QThread::msleep(300); // room for a wrong extra start
    QStringList expected = {Record(card), Record(stick)};
    expected.sort();
    // Both lists are sorted by text, so the comparison does not depend on which importer finished
    // first.
    EXPECT_EQ(Records(), expected);
    EXPECT_FALSE(Records().join("").contains(old));
}

TEST_F(AgentProcess, DisabledAgentStartsNothingButKeepsRunning)
{
    // Written before the start, next to the path that SetUp stored.
    SetImporterKey(m_importer, "0");
    const TPortInfo agent = StartAgent();
    QByteArray table = k_BaseTable;
    AddVolume(table, 3, "CARD");
    WriteTable(table);
    // Nothing can be waited for when nothing should happen, so the test allows a fixed second,
    // about 50 polls of the table.
    QThread::msleep(1000);
    EXPECT_TRUE(Records().isEmpty());
    EXPECT_EQ(RunningAgents().size(), 1);
    EXPECT_TRUE(QFile::exists(AutoStartEntry()));
    // Signal 0 delivers nothing; the call only tells whether the process exists.
    EXPECT_EQ(kill(static_cast<pid_t>(agent.Pid), 0), 0);
}
