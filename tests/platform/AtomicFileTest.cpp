/*
 * Exercises the way files take their final names: a rename that refuses an occupied name, an owner
 * for a descriptor, and a writer that fills a temporary beside its target and then publishes it.
 * The writer's tests share one path: Create makes the temporary, Write fills it, and Commit or
 * Publish moves it to the target or refuses. They then compare the folder's listing, contents and
 * permission bits on a real file system, so a leftover temporary shows up as an extra entry. The
 * last test leaves a temporary behind through a child process and checks which names a cleanup may
 * delete.
 */
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/SafeRename.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using korvane::test::MakeTempFolder;
using korvane::test::ReadTestFile;
using korvane::test::WriteTestFile;

namespace {

// Hidden entries are listed because the temporaries begin with a dot, and system entries because
// Qt counts dangling links among them. Sorting by name lets the lists be compared directly.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat, so a link is judged itself and not its target. The mask drops the file type bits; a
// path that cannot be read gives 0, which matches none of the modes expected here.
mode_t Mode(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The defaults ask for a synced commit with no length or content test: a size of -1 accepts
// whatever was written, and an empty function means no check.
TAtomicCommit How(TPublishMode mode, qint64 size = -1, std::function<bool(int)> check = {}, bool sync = true)
{
    TAtomicCommit how;
    how.Mode = mode;
    how.ExpectedSize = size;
    how.Check = std::move(check);
    how.Sync = sync;
    return how;
}

// F_GETFD fails on a closed number and changes nothing on an open one. The answer means something
// only until another open reuses the number.
bool IsOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

TEST(SafeRename, NeverReplacesWhatStandsUnderTheName)
{
    struct TCase
    {
        const char *Name;
        std::function<void(const QString &to)> Occupy; // null: the name is free
        int Expected;
    };
    // The dangling link is the subtle case: QFileInfo::exists follows links and would report the
    // name as free, yet the entry is there and the rename has to answer EEXIST.
    const TCase cases[] = {
        {"free name", nullptr, 0},
        {"a file", [](const QString &to) { WriteTestFile(to, "precious"); }, EEXIST},
        {"an empty file", [](const QString &to) { WriteTestFile(to, QByteArray()); }, EEXIST},
        {"a dangling link", [](const QString &to) { QFile::link(to + ".nowhere", to); }, EEXIST},
        {"a folder", [](const QString &to) { QDir().mkpath(to); }, EEXIST},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = MakeTempFolder();
        const QString from = folder + "/new";
        const QString to = folder + "/name";
        WriteTestFile(from, "new bytes");
        if (c.Occupy)
            c.Occupy(to);
        // Taken after the name is occupied, so it holds both the source and whatever stands in the
        // way; a refused rename must leave the same names.
        const QStringList before = Entries(folder);
        EXPECT_EQ(RenameNoReplace(from, to), c.Expected);
        if (c.Expected == 0) {
            EXPECT_EQ(ReadTestFile(to), QByteArray("new bytes"));
            EXPECT_FALSE(QFileInfo::exists(from));
        } else {
            EXPECT_EQ(Entries(folder), before);
            EXPECT_EQ(ReadTestFile(from), QByteArray("new bytes"));
        }
    }
    // Folders move the same way.
    const QString folder = MakeTempFolder();
    // The inner folder shows that the whole tree moves, not just an empty top folder.
    QDir().mkpath(folder + "/a/inner");
    EXPECT_EQ(RenameNoReplace(folder + "/a", folder + "/b"), 0);
    EXPECT_TRUE(QFileInfo(folder + "/b/inner").isDir());
    EXPECT_EQ(RenameNoReplace(folder + "/missing", folder + "/c"), ENOENT);
}

TEST(FileDescriptor, ClosesOnceWhateverItsOwner)
{
    const QString path = MakeTempFolder() + "/f";
    WriteTestFile(path, "x");
    int fd = -1;
    {
        // The inner scope makes the destructors part of the test. Ownership passes from first to
        // second to third, by move construction and then by move assignment.
        TFileDescriptor first(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        fd = first.Get();
        ASSERT_TRUE(first.IsOpen());
        TFileDescriptor second(std::move(first));
        EXPECT_FALSE(first.IsOpen());
        EXPECT_EQ(second.Get(), fd);
        TFileDescriptor third;
        third = std::move(second);
        // Still open after two moves: neither emptied owner may close the number it handed on.
        EXPECT_TRUE(IsOpenDescriptor(fd));
    }
    // Three objects have been destroyed, but just the last one held the descriptor, and it must
    // have closed it.
    EXPECT_FALSE(IsOpenDescriptor(fd));

    TFileDescriptor released(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    // After Release the caller owes the close, so the number is handed to a new owner that closes
    // it explicitly and reports success.
    const int kept = released.Release();
    EXPECT_FALSE(released.IsOpen());
    EXPECT_TRUE(IsOpenDescriptor(kept));
    TFileDescriptor closer(kept);
    EXPECT_TRUE(closer.Close());
    EXPECT_FALSE(IsOpenDescriptor(kept));
}

TEST(AtomicFile, ATargetIsWholeOrUntouchedAndNoTemporaryStays)
{
    struct TCase
    {
        const char *Name;
        const char *Existing; // null: no file under the name
        // Inside the struct this name hides the helper function; the table below stands outside
        // it, so its calls still reach the function.
        TAtomicCommit How;
        bool Published;
        int Error;
    };
    // Every row writes "new data", 8 bytes. An expected size of 8 therefore publishes, while 9 is
    // refused with EIO, as is a check that returns false. ReplaceEmpty takes over a zero-length
    // file but answers EEXIST once the name holds the 3 bytes of "old".
    const TCase cases[] = {
        {"new name", nullptr, How(TPublishMode::NoReplace), true, 0},
        {"name taken", "old", How(TPublishMode::NoReplace), false, EEXIST},
        {"replace", "old", How(TPublishMode::Replace), true, 0},
        {"empty name reserved", "", How(TPublishMode::ReplaceEmpty), true, 0},
        {"reserved name filled meanwhile", "old", How(TPublishMode::ReplaceEmpty), false, EEXIST},
        {"right size", nullptr, How(TPublishMode::NoReplace, 8), true, 0},
        {"short write", "old", How(TPublishMode::Replace, 9), false, EIO},
        {"check passes", nullptr,
         How(TPublishMode::NoReplace, -1, [](int fd) { return ::lseek(fd, 0, SEEK_END) == 8; }), true, 0},
        {"check fails", "old", How(TPublishMode::Replace, -1, [](int) { return false; }), false, EIO},
        {"unsynced copy", nullptr, How(TPublishMode::NoReplace, -1, {}, false), true, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = MakeTempFolder();
        const QString target = folder + "/photo.jpg";
        // An empty string is not null: it creates a zero-length file, which is how the reserved
        // name is set up.
        if (c.Existing)
            WriteTestFile(target, c.Existing);
        TAtomicFile file;
        ASSERT_TRUE(file.Create(target, 0640));
        EXPECT_TRUE(QFileInfo(file.Path()).fileName().startsWith(".photo.jpg.part-"));
        // The temporary has to share the target's folder because a rename cannot cross file
        // systems.
        EXPECT_EQ(QFileInfo(file.Path()).path(), folder);
        ASSERT_TRUE(file.Write("new data"));
        EXPECT_EQ(file.Commit(c.How), c.Published);
        EXPECT_EQ(file.Error(), c.Error);
        if (c.Published) {
            EXPECT_EQ(ReadTestFile(target), QByteArray("new data"));
            EXPECT_EQ(Mode(target), 0640u);
        } else {
            EXPECT_EQ(ReadTestFile(target), QByteArray(c.Existing));
            EXPECT_FALSE(file.ErrorString().isEmpty());
        }
        // The writer is still alive here, so Commit itself must have removed the temporary, on
        // refusal as well as on success; its destructor has not run yet.
        EXPECT_EQ(Entries(folder), QStringList{"photo.jpg"});
    }
}

// Until it takes its name the file is private: a killed writer leaves it
// behind, and during a decryption it is a plain copy of the photo.
TEST(AtomicFile, PrivateUntilPublishedThenExactWhateverTheUmask)
{
    // With a umask of 0 the kernel strips no permission bits, so the 0600 seen below must come
    // from the writer. The umask belongs to the whole process and is put back at the end.
    const mode_t saved = ::umask(0);
    const QString folder = MakeTempFolder();
    for (const bool byCommit : {true, false}) {
        // 0444 shows that the final mode cannot be in force during writing: the temporary must
        // still read 0600 after Write.
        for (const mode_t mode : {0600u, 0644u, 0755u, 0444u}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(byCommit ? "commit" : "publish").arg(mode, 0, 8).toStdString());
            TAtomicFile file;
            // Mode and letter make each name unique, such as f644c and f644p. All eight files
            // share one folder, and NoReplace would refuse a repeated name.
            const QString target = folder + "/f" + QString::number(mode, 8) + (byCommit ? "c" : "p");
            ASSERT_TRUE(file.Create(target, mode));
            ASSERT_TRUE(file.Write("photo"));
            EXPECT_EQ(Mode(file.Path()), 0600u);
            // The two calls report differently: Commit returns true on success, Publish returns 0.
            if (byCommit)
                ASSERT_TRUE(file.Commit());
            else
                ASSERT_EQ(file.Publish(TPublishMode::NoReplace), 0);
            EXPECT_EQ(Mode(target), mode);
        }
    }
    ::umask(saved);
}

TEST(AtomicFile, AbandonedOrFailedFilesLeaveNothing)
{
    const QString folder = MakeTempFolder();
    {
        // Neither committed nor published, so leaving the scope must delete the half-written
        // temporary.
        TAtomicFile file;
        ASSERT_TRUE(file.Create(folder + "/a"));
        ASSERT_TRUE(file.Write("half"));
    }
    EXPECT_TRUE(Entries(folder).isEmpty());

    // A file that a library rewrote by its name is flushed as it now is.
    TAtomicFile file;
    ASSERT_TRUE(file.Create(folder + "/b"));
    const QString replacement = folder + "/other";
    WriteTestFile(replacement, "rewritten");
    // The rename puts another file under the temporary's name, while the descriptor opened by
    // Create still refers to the old, empty one. Reopen has to pick up the new file before the
    // commit.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file.Path()).constData()), 0);
    ASSERT_TRUE(file.Reopen());
    // "rewritten" is 9 bytes and the first file had none, so the size matches only if the reopened
    // file is the one measured.
    ASSERT_TRUE(file.Commit(TPublishMode::NoReplace, 9));
    EXPECT_EQ(ReadTestFile(folder + "/b"), QByteArray("rewritten"));
    EXPECT_EQ(Entries(folder), QStringList{"b"});

    // No folder, no file.
    TAtomicFile nowhere;
    EXPECT_FALSE(nowhere.Create(folder + "/missing/c"));
    // Read straight after the failed Create, before another call can change errno. A Commit with
    // no file behind it must fail too.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(nowhere.Commit());
}

TEST(AtomicFile, TemporaryNamesAreKnownByTheirShape)
{
    const QString folder = MakeTempFolder();
    TAtomicFile file;
    ASSERT_TRUE(file.Create(folder + "/IMG 0001.jpg"));
    EXPECT_TRUE(TAtomicFile::IsTemporaryName(QFileInfo(file.Path()).fileName()));

    // The shape is a dot, the target's name, ".part-" and exactly six ASCII letters or digits.
    // "..part-000000" fits with an empty target name, while ".part-a1B2c3" lacks the extra leading
    // dot. The accented letter row has six characters too, so a test for letters of any alphabet
    // would wrongly accept it.
    const struct
    {
        const char *Name;
        bool Temporary;
    } cases[] = {
        {".photo.jpg.part-a1B2c3", true},   {"..part-000000", true},          {".photo.jpg.part-a1B2c", false},
        {".photo.jpg.part-a1B2c3d", false}, {"photo.jpg.part-a1B2c3", false}, {".photo.jpg.part-a1B2.3", false},
        {".photo.jpg.pard-a1B2c3", false},  {".part-a1B2c3", false},          {".photo.jpg.part-a1B2\u00e93", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TAtomicFile::IsTemporaryName(QString::fromUtf8(c.Name)), c.Temporary) << c.Name;
}

// Writes a temporary file and ends without a word, as a killed process does.
KV_TEST_CHILD(AtomicFileKilledWriter)
{
    TAtomicFile file;
    if (!file.Create(args.value(0), 0644) || !file.Write("a plain copy of the photo"))
        return 1;
    // The temporary's name is not known in advance, so the child stores it where the parent can
    // read it. The _exit that follows skips destructors, which would otherwise delete the file.
    WriteTestFile(args.value(1), QFile::encodeName(file.Path()));
    ::_exit(0);
}

TEST(AtomicFile, OnlyAnAbandonedTemporaryFileIsRemoved)
{
    // Cut-offs a minute either side of now: a file just written counts as old against the later
    // one and as too recent against the earlier one.
    const timespec later{::time(nullptr) + 60, 0};
    const timespec earlier{::time(nullptr) - 60, 0};
    const QString folder = MakeTempFolder();

    // A writer that was killed: its file is private, and goes.
    ASSERT_EQ(test::RunChild("AtomicFileKilledWriter", {folder + "/photo.jpg", folder + "/name"}), 0);
    const QString left = QFile::decodeName(ReadTestFile(folder + "/name"));
    ASSERT_TRUE(QFileInfo::exists(left));
    // The child asked for 0644, but that mode belongs to the published file; the abandoned one
    // still has 0600.
    EXPECT_EQ(Mode(left), 0600u);
    EXPECT_FALSE(TAtomicFile::RemoveIfAbandoned(left, earlier)) << "changed after the cut-off";
    EXPECT_TRUE(QFileInfo::exists(left));
    EXPECT_TRUE(TAtomicFile::RemoveIfAbandoned(left, later));
    EXPECT_FALSE(QFileInfo::exists(left));

    // A writer that is still at work, in this process or another.
    TAtomicFile busy;
    ASSERT_TRUE(busy.Create(folder + "/busy.jpg"));
    // Name and age both qualify here, so the refusal must come from the writer still holding the
    // file. The commit that follows proves the temporary was left in place.
    EXPECT_FALSE(TAtomicFile::RemoveIfAbandoned(busy.Path(), later));
    ASSERT_TRUE(busy.Commit());
    EXPECT_TRUE(QFileInfo::exists(folder + "/busy.jpg"));

    // Whatever only looks like one, or is not a file of ours.
    WriteTestFile(folder + "/.photo.jpg.part", "keep");
    // Each decoy fails in its own way: no random suffix, no leading dot, a link, a folder, or an
    // ordinary name. The link and the folder have the right shape, so the name alone cannot
    // decide.
    WriteTestFile(folder + "/photo.jpg.part-a1B2c3", "keep");
    const QString target = folder + "/target.jpg";
    WriteTestFile(target, "keep");
    const QString link = folder + "/.link.jpg.part-a1B2c3";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(QDir().mkdir(folder + "/.dir.part-a1B2c3"));
    for (const char *name :
         {".photo.jpg.part", "photo.jpg.part-a1B2c3", ".link.jpg.part-a1B2c3", ".dir.part-a1B2c3", "target.jpg"})
        EXPECT_FALSE(TAtomicFile::RemoveIfAbandoned(folder + "/" + name, later)) << name;
    // The full listing also shows that the link's target survived; "name" is the note left by the
    // killed writer.
    EXPECT_EQ(Entries(folder), (QStringList{".dir.part-a1B2c3", ".link.jpg.part-a1B2c3", ".photo.jpg.part", "busy.jpg",
                                            "name", "photo.jpg.part-a1B2c3", "target.jpg"}));
    // Giving a file to another user normally takes root, so this part is skipped otherwise. The
    // name and age fit, which leaves the owner as the reason to refuse.
    if (::geteuid() == 0) {
        const QString foreign = folder + "/.foreign.jpg.part-a1B2c3";
        WriteTestFile(foreign, "theirs");
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 54321, 54321), 0);
        EXPECT_FALSE(TAtomicFile::RemoveIfAbandoned(foreign, later));
        EXPECT_TRUE(QFileInfo::exists(foreign));
    }
}
