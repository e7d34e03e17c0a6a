/*
 * Follows the decrypted copies of safe files from creation to removal. A copy lies in a folder of
 * its own with a note naming the owning process, and goes when its object ends; handing it to the
 * keeper ties it to another process instead. Sweep removes entries whose owner no longer runs,
 * which is how copies left by a crash disappear. The tests make safe files with TEncHelper, use
 * child and helper processes as owners, and count what remains in the copies folder. Previews are
 * tested last, as they may avoid a copy on disk altogether.
 */
#include "safes/WorkingCopy.h"
#include "platform/ProcessStart.h"
#include "safes/EncHelper.h"
#include "safes/OpenSafeList.h"
#include "safes/SafePicture.h"
#include "safes/WorkingCopyKeeper.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The space and the ö make sure that passwords beyond plain ASCII letters work along the whole
// way.
const QString k_WorkingCopyPassword = QStringLiteral("Kanal-7 ö");

// A plain picture's bytes and its safe file beside it.
struct TSafe
{
    QString File;
    QByteArray Plain;
};

// Makes a fresh folder per call, so equal names cannot collide. The checks are EXPECT because
// gtest's ASSERT returns without a value and cannot be used in a function that returns one.
TSafe MakeSafe(const QString &name, int method, qsizetype size = 5000)
{
    const QString folder = MakeTempFolder();
    const QString plain = folder + QLatin1Char('/') + name;
    const QByteArray bytes = PatternBytes(size, method);
    EXPECT_TRUE(WriteFile(plain, bytes));
    TEncHelper helper;
    const QString safe =
        helper.EncryptFile(plain, static_cast<uint8_t>(method), k_WorkingCopyPassword, QString(), false);
    EXPECT_FALSE(safe.isEmpty()) << helper.LastError().toStdString();
    return {safe, bytes};
}

// Lists files and hidden entries too, so an empty list means that nothing at all was left.
QStringList CopyFolders()
{
    return QDir(TWorkingCopy::CopiesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The permission bits, or -1 if the path cannot be examined, which matches no expected mode. The
// struct keyword is needed because a function has the same name.
int Mode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Waits (with a generous limit, never as a measure of speed) until the
// process has ended.
bool WaitUntilEnded(const QString &note)
{
    QDeadlineTimer deadline(30000);
    while (TWorkingCopy::IsOwnerRunning(note) && !deadline.hasExpired())
        QThread::msleep(10);
    // Asked once more after the loop, so an end just at the deadline still counts.
    return !TWorkingCopy::IsOwnerRunning(note);
}

// A process of another program that runs until it is stopped.
struct TOtherProcess
{
    // Stays 0 if the start fails. Stop then sends nothing, since kill with process id 0 would hit
    // the test's own process group.
    qint64 Pid = 0;
    TOtherProcess()
    {
        EXPECT_TRUE(ProcessStart::StartDetached(QStringLiteral("sleep"), {QStringLiteral("300")}, {}, &Pid));
    }
    ~TOtherProcess() { Stop(); }
    void Stop()
    {
        if (Pid > 0)
            ::kill(static_cast<pid_t>(Pid), SIGKILL);
    }
};

class WorkingCopyTest : public ::testing::Test
{
protected:
    // The environment member is built before SetUp runs, so this sweep works inside it and the
    // tests can count from an empty folder.
    void SetUp() override { TWorkingCopy::Sweep(); }
    ScopedEnvironment m_env;
};

} // namespace

KV_TEST_CHILD(CopyThenCrash)
{
    TWorkingCopy copy;
    // A failed creation gives 1, so the parent can tell it from the 42 of the staged crash.
    if (!copy.Create(args.at(0), k_WorkingCopyPassword))
        return 1;
    std::_Exit(42); // no destructor runs, as in a crash
}

TEST_F(WorkingCopyTest, CopyIsPrivateAndGoesWithItsOwner)
{
    const TSafe safe = MakeSafe(QStringLiteral("harbour.jpg"), 2);
    // Declared outside the block because the path is checked again after the copy has gone.
    QString path;
    {
        TWorkingCopy copy;
        ASSERT_TRUE(copy.Create(safe.File, k_WorkingCopyPassword)) << copy.LastError().toStdString();
        path = copy.Path();
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("qsvt_temp_harbour.jpg"));
        EXPECT_TRUE(path.startsWith(m_env.RuntimeDir() + QStringLiteral("/korvane/copies/")));
        EXPECT_EQ(ReadFile(path), safe.Plain);
        EXPECT_EQ(Mode(path), 0600);
        EXPECT_EQ(Mode(QFileInfo(path).path()), 0700);
        EXPECT_EQ(Mode(TWorkingCopy::CopiesFolder()), 0700);
        EXPECT_EQ(copy.SafeFile(), safe.File);
        EXPECT_EQ(CopyFolders().size(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(CopyFolders().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(safe.File)) << "the safe file is never touched";
}

TEST_F(WorkingCopyTest, MovedCopyStaysWithItsNewOwner)
{
    const TSafe safe = MakeSafe(QStringLiteral("a.png"), 1);
    TWorkingCopy kept;
    {
        TWorkingCopy copy;
        ASSERT_TRUE(copy.Create(safe.File, k_WorkingCopyPassword));
        // The source ends with the block right after this, and its destructor must no longer
        // remove the folder.
        kept = std::move(copy);
    }
    EXPECT_EQ(ReadFile(kept.Path()), safe.Plain);
}

TEST_F(WorkingCopyTest, FailedDecryptionLeavesNothing)
{
    const QString notSafe = MakeTempFolder() + QStringLiteral("/b.jpg.enc");
    // Pattern bytes behind the right ending: the file has no trailer, so creation fails.
    ASSERT_TRUE(WriteFile(notSafe, PatternBytes(300)));
    TWorkingCopy copy;
    EXPECT_FALSE(copy.Create(notSafe, k_WorkingCopyPassword));
    EXPECT_FALSE(copy.LastError().isEmpty());
    EXPECT_FALSE(copy.LastError().contains(k_WorkingCopyPassword));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(CopyFolders().isEmpty());
}

TEST_F(WorkingCopyTest, CopyOfACrashedProgramIsSweptAtTheNextStart)
{
    const TSafe safe = MakeSafe(QStringLiteral("c.jpg"), 2);
    ASSERT_EQ(RunChild(QStringLiteral("CopyThenCrash"), {safe.File}), 42);
    ASSERT_EQ(CopyFolders().size(), 1) << "the crash left its copy behind";

    TWorkingCopy ours; // a copy of a program that still runs stays
    ASSERT_TRUE(ours.Create(safe.File, k_WorkingCopyPassword));
    // The result counts removed entries: the child's copy goes, while ours has a living owner.
    EXPECT_EQ(TWorkingCopy::Sweep(), 1);
    EXPECT_EQ(CopyFolders().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(ours.Path()));
}

TEST_F(WorkingCopyTest, TheKeeperSweepsWhenTheProgramStarts)
{
    const TSafe safe = MakeSafe(QStringLiteral("h.jpg"), 1);
    ASSERT_EQ(RunChild(QStringLiteral("CopyThenCrash"), {safe.File}), 42);
    ASSERT_EQ(CopyFolders().size(), 1);
    // Constructing the keeper is enough; no Check call or event loop is needed for this sweep.
    const TWorkingCopyKeeper keeper;
    EXPECT_TRUE(CopyFolders().isEmpty());
}

TEST_F(WorkingCopyTest, SweepRemovesFoldersWithoutAReadableNote)
{
    const QString copies = TWorkingCopy::CopiesFolder();
    ASSERT_TRUE(WriteFile(copies + QStringLiteral("/copy-abc/qsvt_temp_x.jpg"), "plain"));
    ASSERT_TRUE(WriteFile(copies + QStringLiteral("/copy-def/owner"), "12 not-a-time"));
    // A note holds a process id and a start time. This id is alive, being our own, but the start
    // time 1 does not match, so the entry counts as abandoned.
    ASSERT_TRUE(WriteFile(copies + QStringLiteral("/copy-ghi/owner"), QByteArray::number(qint64(::getpid())) + " 1"));
    ASSERT_TRUE(WriteFile(copies + QStringLiteral("/stray.jpg"), "plain"));
    EXPECT_EQ(TWorkingCopy::Sweep(), 4) << "a reused process id with another start time is no owner";
    EXPECT_TRUE(CopyFolders().isEmpty());
}

TEST_F(WorkingCopyTest, KeeperRemovesTheCopyWhenItsProgramEnds)
{
    const TSafe safe = MakeSafe(QStringLiteral("d.jpg"), 2);
    TWorkingCopyKeeper keeper;
    TOtherProcess viewer;
    // Taken while the viewer runs, so that the wait below can recognise this very process and not
    // just its number.
    const QString note = TWorkingCopy::OwnerNote(viewer.Pid);
    ASSERT_FALSE(note.isEmpty());
    TWorkingCopy copy;
    ASSERT_TRUE(copy.Create(safe.File, k_WorkingCopyPassword));
    const QString path = copy.Path();
    // The move hands the folder to the keeper, so the local copy no longer removes it.
    ASSERT_TRUE(keeper.KeepUntilEnds(std::move(copy), viewer.Pid));

    keeper.Check();
    EXPECT_TRUE(QFileInfo::exists(path)) << "the viewer still reads it";
    EXPECT_EQ(TWorkingCopy::Sweep(), 0) << "nor does another start take it away";

    viewer.Stop();
    ASSERT_TRUE(WaitUntilEnded(note));
    // The keeper's timer notices the end from the event loop.
    QDeadlineTimer deadline(30000);
    // The timer fires just while events are processed, so the loop drives it until the keeper is
    // empty or the limit passes.
    while (keeper.Count() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(keeper.Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(CopyFolders().isEmpty());
}

TEST_F(WorkingCopyTest, CopyOfAViewerThatOutlivesTheProgramStaysUntilTheViewerEnds)
{
    const TSafe safe = MakeSafe(QStringLiteral("e.jpg"), 0);
    TOtherProcess viewer;
    const QString note = TWorkingCopy::OwnerNote(viewer.Pid);
    QString path;
    {
        TWorkingCopyKeeper keeper;
        TWorkingCopy copy;
        ASSERT_TRUE(copy.Create(safe.File, k_WorkingCopyPassword));
        path = copy.Path();
        ASSERT_TRUE(keeper.KeepUntilEnds(std::move(copy), viewer.Pid));
    } // the program ends
    EXPECT_EQ(ReadFile(path), safe.Plain);
    EXPECT_EQ(TWorkingCopy::Sweep(), 0);
    viewer.Stop();
    ASSERT_TRUE(WaitUntilEnded(note));
    // The test process itself is still running, so this removal proves that the note names the
    // viewer and no longer this program.
    EXPECT_EQ(TWorkingCopy::Sweep(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(WorkingCopyTest, KeeperRefusesAProgramThatHasEnded)
{
    const TSafe safe = MakeSafe(QStringLiteral("f.jpg"), 2);
    TOtherProcess viewer;
    const QString note = TWorkingCopy::OwnerNote(viewer.Pid);
    viewer.Stop();
    // Stop just sends the signal; without waiting, the keeper might still find the process alive
    // and accept it.
    ASSERT_TRUE(WaitUntilEnded(note));
    TWorkingCopyKeeper keeper;
    TWorkingCopy copy;
    ASSERT_TRUE(copy.Create(safe.File, k_WorkingCopyPassword));
    EXPECT_FALSE(keeper.KeepUntilEnds(std::move(copy), viewer.Pid));
    EXPECT_EQ(keeper.Count(), 0);
    // The local copy object is still in scope here, so the refusal itself must have removed the
    // files.
    EXPECT_TRUE(CopyFolders().isEmpty());
}

// ---- pictures for previews

struct TPictureCase
{
    const char *Name;
    int Method;
    // True if the picture is read through a file descriptor path and no entry appears in the
    // copies folder.
    bool InMemory;
    // Becomes the end of the test's name, so it must be unique and made of letters or digits.
    const char *Label;
};

class SafePictureTest : public WorkingCopyTest, public ::testing::WithParamInterface<TPictureCase>
{
};

TEST_P(SafePictureTest, PictureReadsAndLeavesNothingBehind)
{
    const TPictureCase c = GetParam();
    const TSafe safe = MakeSafe(QString::fromLatin1(c.Name), c.Method);
    TOpenSafeList safes;
    // Open takes no password; it has to find a fitting one in this list.
    safes.Add(3, k_WorkingCopyPassword, c.Method, false);
    {
        // The picture owns what it reads from, so the reads stay inside this block, and leaving it
        // must clear a copy on disk as well.
        const std::unique_ptr<TReadablePicture> picture = TSafePicture::Open(safe.File, safes);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->PlainName(), QString::fromLatin1(c.Name));
        EXPECT_EQ(ReadFile(picture->ReadName()), safe.Plain);
        EXPECT_EQ(picture->ReadName().startsWith(QStringLiteral("/proc/self/fd/")), c.InMemory);
        EXPECT_EQ(CopyFolders().isEmpty(), c.InMemory);
    }
    EXPECT_TRUE(CopyFolders().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Methods, SafePictureTest,
    ::testing::Values(TPictureCase{"p0.jpg", 0, true, "Rename"}, TPictureCase{"p1.jpg", 1, true, "Xor"},
                      TPictureCase{"p2.png", 2, true, "Aes"},
                      // the archive is read by name, and a raw's reader needs its extension
                      TPictureCase{"p3.jpg", 3, false, "Zip"}, TPictureCase{"p4.nef", 2, false, "Raw"}),
    [](const ::testing::TestParamInfo<TPictureCase> &info) { return std::string(info.param.Label); });

TEST_F(WorkingCopyTest, PictureOfAClosedSafeIsNotOpened)
{
    const TSafe safe = MakeSafe(QStringLiteral("g.jpg"), 2);
    TOpenSafeList safes;
    // The method fits but the password does not, so Open gives no picture and must leave no
    // half-made copy.
    safes.Add(3, QStringLiteral("another"), 2, false);
    EXPECT_FALSE(TSafePicture::Open(safe.File, safes));
    EXPECT_TRUE(CopyFolders().isEmpty());
}
