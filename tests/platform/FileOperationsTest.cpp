/*
 * Runs TFileOperations on real files and checks the disk afterwards against what each copy, move,
 * rename, delete or trash should leave. A test builds its input below m_root, runs an operation
 * and compares single files or whole sorted Tree listings, so a lost entry or a leftover temporary
 * file shows up as a different list. The answers a user would give come from callbacks set on the
 * object before the operation starts. The progress callback is also the way to cancel, by
 * returning false. Failures are read from the return value, ErrorString and Aborted.
 */
#include "platform/FileOperations.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using korvane::test::ReadTestFile;
using korvane::test::WriteTestFile;

namespace {

// Every entry below a folder, relative, with file contents: the whole state
// a test compares before and after.
QStringList Tree(const QString &root)
{
    QStringList entries;
    // Hidden and System are needed so that dot files and dangling links are listed too. Links to
    // folders are listed but not entered, since FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Cuts the root and the slash after it, so root must come without a trailing slash: with
        // root "/t/dst", "/t/dst/photo.jpg" becomes "photo.jpg".
        const QString rel = path.mid(root.size() + 1);
        const QFileInfo info(path);
        // The link test has to come first, because isDir looks through a link at what it points
        // to. symLinkTarget gives an absolute path, so the root is cut off here as well and a
        // relative link reads the same in a folder and in its copy.
        if (info.isSymLink())
            entries << rel + " -> " + info.symLinkTarget().mid(root.size() + 1);
        else if (info.isDir())
            entries << rel + "/";
        else
            entries << rel + "=" + QString::fromUtf8(ReadTestFile(path));
    }
    // QDirIterator promises no order, and the tests compare listings with ==.
    entries.sort();
    return entries;
}

// GoogleTest builds a new fixture object for each test, so every test asks for its own folder and
// can reuse names such as a.jpg or album.
class FileOperationsTest : public ::testing::Test
{
protected:
    QString m_root = test::MakeTempFolder(QStringLiteral("fileops"));
    QString P(const QString &rel) const { return m_root + QLatin1Char('/') + rel; }

    // Gathers the entries a tree walk easily loses: a hidden file, a nested file, an empty folder
    // and a symbolic link. Tree lists the result as ".hidden=H", "a.jpg=AAA", "empty/", "link.jpg
    // -> a.jpg", "sub/" and "sub/b.jpg=BB".
    void MakeAlbum(const QString &rel)
    {
        WriteTestFile(P(rel + "/a.jpg"), "AAA");
        WriteTestFile(P(rel + "/.hidden"), "H");
        WriteTestFile(P(rel + "/sub/b.jpg"), "BB");
        QDir().mkpath(P(rel + "/empty"));
        // The link text is relative, so a copied link resolves inside the copy and not back in the
        // source folder.
        symlink("a.jpg", QFile::encodeName(P(rel + "/link.jpg")).constData());
    }
};

} // namespace

TEST_F(FileOperationsTest, CopyFileKeepsContentTimesAndLeavesNoTemporaryFile)
{
    WriteTestFile(P("src/photo.jpg"), "pixels");
    // Access time first, then modification time. They are set after the content is written, since
    // writing would move the modification time to now.
    const timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    utimensat(AT_FDCWD, QFile::encodeName(P("src/photo.jpg")).constData(), times, 0);
    QDir().mkpath(P("dst"));

    TFileOperations ops;
    int reports = 0;
    // Overwritten by each report, so after the copy it holds the final one, where done and total
    // must agree: one file, and 6 bytes for "pixels".
    TFileOpProgress last;
    ops.SetProgressCallback([&](const TFileOpProgress &p) {
        ++reports;
        last = p;
        return true;
    });
    ASSERT_TRUE(ops.Copy(P("src/photo.jpg"), P("dst/photo.jpg"))) << ops.ErrorString().toStdString();
    EXPECT_EQ(ReadTestFile(P("dst/photo.jpg")), "pixels");
    EXPECT_EQ(ReadTestFile(P("src/photo.jpg")), "pixels");
    // The struct keyword is required, because the function stat hides the type of the same name.
    struct stat st
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(P("dst/photo.jpg")).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_GT(reports, 0);
    EXPECT_EQ(last.FilesDone, 1);
    EXPECT_EQ(last.FilesTotal, 1);
    EXPECT_EQ(last.BytesDone, 6);
    EXPECT_EQ(last.BytesTotal, 6);
    EXPECT_EQ(Tree(P("dst")), QStringList({"photo.jpg=pixels"}));
}

TEST_F(FileOperationsTest, CopyAndMoveFolderTrees)
{
    MakeAlbum("album");
    // Taken before the first operation, as the reference for the copy, the untouched source and
    // the moved tree alike.
    const QStringList album = Tree(P("album"));
    TFileOperations ops;
    ASSERT_TRUE(ops.Copy(P("album"), P("copy"))) << ops.ErrorString().toStdString();
    EXPECT_EQ(Tree(P("copy")), album);
    EXPECT_EQ(Tree(P("album")), album);

    // Missing folders on the way to the target are created.
    ASSERT_TRUE(ops.Move(P("copy"), P("moved/deeper"))) << ops.ErrorString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(P("copy")));
    EXPECT_EQ(Tree(P("moved/deeper")), album);

    // A folder cannot be copied into itself, as the walk would meet its own output. The refusal
    // must come before anything is created, which the next check confirms.
    EXPECT_FALSE(ops.Copy(P("album"), P("album/sub/inside")));
    EXPECT_FALSE(QFileInfo::exists(P("album/sub/inside")));
    EXPECT_FALSE(ops.Copy(P("missing"), P("x")));
    EXPECT_FALSE(ops.ErrorString().isEmpty());
}

// Moves a folder onto one that exists. a.jpg and sub/b.jpg collide, and other.jpg, found in the
// target alone, must survive whatever the answer is.
TEST_F(FileOperationsTest, MergingIntoAnExistingFolderAsksPerFile)
{
    MakeAlbum("album");
    WriteTestFile(P("target/a.jpg"), "OLD");
    WriteTestFile(P("target/sub/b.jpg"), "OLDB");
    WriteTestFile(P("target/other.jpg"), "O");

    // One row per answer. KeepBoth leaves the old a.jpg in place and stores the incoming file as
    // a_1.jpg; the text "<missing>" stands for a file that is not there.
    struct Case
    {
        TConflictAnswer answer;
        bool ok;
        const char *a;   // what target/a.jpg holds afterwards
        const char *a1;  // target/a_1.jpg
        bool sourceKept; // a move leaves album/a.jpg behind
    } cases[] = {
        {TConflictAnswer::Skip, true, "OLD", "<missing>", true},
        {TConflictAnswer::Replace, true, "AAA", "<missing>", false},
        {TConflictAnswer::KeepBoth, true, "OLD", "AAA", false},
        {TConflictAnswer::Cancel, false, "OLD", "<missing>", true},
    };
    for (const Case &c : cases) {
        // A move uses up its source, so each answer starts from fresh copies of both folders.
        QDir(P("work")).removeRecursively();
        TFileOperations setup;
        ASSERT_TRUE(setup.Copy(P("album"), P("work/album")));
        ASSERT_TRUE(setup.Copy(P("target"), P("work/target")));
        TFileOperations ops;
        QStringList asked;
        ops.SetConflictCallback([&](const QString &source, const QString &target) {
            asked << source.mid(m_root.size() + 1) + " > " + target.mid(m_root.size() + 1);
            return c.answer;
        });
        EXPECT_EQ(ops.Move(P("work/album"), P("work/target")), c.ok) << int(c.answer);
        EXPECT_EQ(ReadTestFile(P("work/target/a.jpg")), c.a) << int(c.answer);
        EXPECT_EQ(ReadTestFile(P("work/target/a_1.jpg")), c.a1) << int(c.answer);
        EXPECT_EQ(QFileInfo::exists(P("work/album/a.jpg")), c.sourceKept) << int(c.answer);
        EXPECT_EQ(ReadTestFile(P("work/target/other.jpg")), "O");
        // An assertion and not an expectation, because first() on an empty list is undefined.
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.first(), "work/album/a.jpg > work/target/a.jpg");
        // Skip leaves the source file behind as Cancel does, yet the move counts as successful and
        // not as aborted.
        EXPECT_EQ(ops.Aborted(), c.answer == TConflictAnswer::Cancel);
    }
}

// With no callback to ask, a conflict makes the operation fail, and both files keep their content.
TEST_F(FileOperationsTest, WithoutAConflictHandlerNothingIsOverwritten)
{
    WriteTestFile(P("a.jpg"), "NEW");
    WriteTestFile(P("b.jpg"), "OLD");
    TFileOperations ops;
    EXPECT_FALSE(ops.Copy(P("a.jpg"), P("b.jpg")));
    EXPECT_FALSE(ops.Move(P("a.jpg"), P("b.jpg")));
    EXPECT_EQ(ReadTestFile(P("b.jpg")), "OLD");
    EXPECT_EQ(ReadTestFile(P("a.jpg")), "NEW");
}

TEST_F(FileOperationsTest, CancelledCopyLeavesSourceAndTargetAsTheyWere)
{
    // 3 << 20 is 3145728 bytes. The progress callback below returns false once 1 << 20 = 1048576
    // bytes are done, which leaves two thirds of the data uncopied.
    const QByteArray big(3 << 20, 'x');
    WriteTestFile(P("src/big.raw"), big);
    WriteTestFile(P("dst/big.raw"), "OLD");
    TFileOperations ops;
    // Without this answer the copy would fail at the conflict, before any data is written, and the
    // cancel would go untested.
    ops.SetConflictCallback([](const QString &, const QString &) { return TConflictAnswer::Replace; });
    // Cancels in the middle of the data.
    ops.SetProgressCallback([](const TFileOpProgress &p) { return p.BytesDone < (1 << 20); });
    EXPECT_FALSE(ops.Copy(P("src/big.raw"), P("dst/big.raw")));
    EXPECT_TRUE(ops.Aborted());
    EXPECT_EQ(ReadTestFile(P("src/big.raw")), big);
    EXPECT_EQ(Tree(P("dst")), QStringList({"big.raw=OLD"})); // no temporary file left
}

TEST_F(FileOperationsTest, MoveAcrossFileSystems)
{
    const QString other = QStringLiteral("/dev/shm");
    struct stat a
    {
    };
    struct stat b
    {
    };
    // Different device numbers mean different file systems. A plain rename cannot cross them, so
    // the move has to copy and then delete.
    if (stat(QFile::encodeName(m_root).constData(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    // Lies outside m_root, so the test removes it itself, both before and after. The process id
    // keeps parallel runs apart.
    const QString target = other + QStringLiteral("/kv-fileops-") + QString::number(getpid());
    QDir(target).removeRecursively();
    MakeAlbum("album");
    const QStringList album = Tree(P("album"));

    // Cancelled after the first file: every file is whole on one side or the other.
    TFileOperations cancelled;
    cancelled.SetProgressCallback([](const TFileOpProgress &p) { return p.FilesDone < 1; });
    EXPECT_FALSE(cancelled.Move(P("album"), target));
    // An entry may appear on both sides, but none may be missing from both. The strings include
    // the content, so a half-written "a.jpg=A" would not count.
    QStringList both = Tree(P("album")) + Tree(target);
    for (const QString &entry : album)
        EXPECT_TRUE(both.contains(entry)) << entry.toStdString();
    // The cancelled move may have split the album over both places, so both are cleared and the
    // album is made anew for the full move.
    QDir(target).removeRecursively();
    QDir(P("album")).removeRecursively();
    MakeAlbum("album");

    TFileOperations ops;
    ASSERT_TRUE(ops.Move(P("album"), target)) << ops.ErrorString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(P("album")));
    QStringList moved = Tree(target);
    EXPECT_EQ(moved.size(), album.size());
    EXPECT_TRUE(moved.contains("sub/b.jpg=BB"));
    QDir(target).removeRecursively();
}

TEST_F(FileOperationsTest, RenameDeleteAndTrash)
{
    WriteTestFile(P("a.jpg"), "A");
    WriteTestFile(P("b.jpg"), "B");
    TFileOperations ops;
    EXPECT_FALSE(ops.Rename(P("a.jpg"), P("b.jpg"))); // taken: both stay
    EXPECT_EQ(ReadTestFile(P("a.jpg")), "A");
    EXPECT_EQ(ReadTestFile(P("b.jpg")), "B");
    ASSERT_TRUE(ops.Rename(P("a.jpg"), P("c.jpg")));
    EXPECT_EQ(ReadTestFile(P("c.jpg")), "A");
    EXPECT_FALSE(ops.Rename(P("a.jpg"), P("d.jpg")));

    MakeAlbum("album");
    ASSERT_TRUE(ops.Delete(P("album"))) << ops.ErrorString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(P("album")));
    EXPECT_FALSE(ops.Delete(P("album")));

    const QString trashFiles = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    // The trash may hold files from elsewhere, so the test looks at the growth by one and not at
    // an absolute count.
    const int before = static_cast<int>(QDir(trashFiles).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    QStringList confirmed;
    ops.SetConfirmCallback([&](const QStringList &paths) {
        confirmed = paths;
        return false;
    });
    // With true, the confirm callback is asked first. Its false ends the operation as aborted,
    // with the file still in place.
    EXPECT_FALSE(ops.Trash(P("c.jpg"), true));
    EXPECT_TRUE(ops.Aborted());
    EXPECT_EQ(confirmed, QStringList({P("c.jpg")}));
    EXPECT_TRUE(QFileInfo::exists(P("c.jpg")));
    // The same callback is still set and would refuse, so success here shows that false skips the
    // question.
    ASSERT_TRUE(ops.Trash(P("c.jpg"), false)) << ops.ErrorString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(P("c.jpg")));
    EXPECT_EQ(QDir(trashFiles).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), before + 1);
    EXPECT_FALSE(ops.Trash(P("c.jpg")));
}

TEST_F(FileOperationsTest, DefaultHandlersReachNewOperations)
{
    WriteTestFile(P("a.jpg"), "NEW");
    WriteTestFile(P("b.jpg"), "OLD");
    TFileOpHandlers handlers;
    handlers.Conflict = [](const QString &, const QString &) { return TConflictAnswer::Replace; };
    TFileOperations::SetDefaultHandlers(handlers);
    // Created while the defaults are in force. They are cleared before Copy runs, so the
    // replacement shows that the object took the handlers over when it was constructed.
    TFileOperations ops;
    // The defaults belong to the class, so leaving them set would pass Replace on to later tests
    // in this process.
    TFileOperations::SetDefaultHandlers({});
    EXPECT_TRUE(ops.Copy(P("a.jpg"), P("b.jpg")));
    EXPECT_EQ(ReadTestFile(P("b.jpg")), "NEW");
}
