/*
 * Runs the drive checks and the shell-style file operations on real paths and looks at the disk
 * for the outcome. The drive checks use the system's own mount points, while the file tests build
 * small trees under a temporary root. Within a test the steps depend on each other, since a later
 * call often relies on a folder that an earlier one made, moved or removed.
 */
#include "platform/FileOperations.h"
#include "shared/ZQFileUtils.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::ReadTestFile;
using korvane::test::WriteTestFile;

namespace {

class ShellOperationsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so this runs again before every test
    // body.
    QString m_root = test::MakeTempFolder(QStringLiteral("shellops"));
    QString P(const QString &rel) const { return m_root + QLatin1Char('/') + rel; }
};

} // namespace

TEST(DriveRoutines, RootsAndReadiness)
{
    // A root is any mount point, with or without a trailing slash. Ordinary folders, relative
    // paths, empty text and paths that do not exist are not roots.
    EXPECT_TRUE(IsDriveRoot("/"));
    EXPECT_TRUE(IsDriveRoot("/proc")); // a mount point of its own
    EXPECT_TRUE(IsDriveRoot("/proc/"));
    EXPECT_FALSE(IsDriveRoot(test::MakeTempFolder()));
    EXPECT_FALSE(IsDriveRoot("relative"));
    EXPECT_FALSE(IsDriveRoot(""));
    EXPECT_FALSE(IsDriveRoot("/no/such/mount"));

    // An absolute path counts as having a drive; a bare name or empty text does not.
    EXPECT_FALSE(HasNoDriveLetter("/home/ann"));
    EXPECT_TRUE(HasNoDriveLetter("Computer"));
    EXPECT_TRUE(HasNoDriveLetter(""));

    EXPECT_TRUE(IsDriveReady("/"));
    EXPECT_FALSE(IsDriveReady("/no/such/mount"));
    EXPECT_FALSE(IsDriveReady(""));
}

TEST_F(ShellOperationsTest, FolderCopyAndMoveGoIntoAnExistingTarget)
{
    WriteTestFile(P("photos/trip/a.jpg"), "A");
    QDir().mkpath(P("backup"));
    // Folder paths end in "/"; the folder goes into the existing target folder.
    ASSERT_TRUE(ShellCopyFile(P("photos/trip/"), P("backup/")));
    EXPECT_EQ(ReadTestFile(P("backup/trip/a.jpg")), "A");
    EXPECT_EQ(ReadTestFile(P("photos/trip/a.jpg")), "A");
    // A target that does not exist becomes the folder's new name.
    ASSERT_TRUE(ShellCopyFile(P("photos/trip/"), P("renamed/")));
    EXPECT_EQ(ReadTestFile(P("renamed/a.jpg")), "A");

    // The copy above has made "renamed", so this time the folder goes inside it as "renamed/trip".
    ASSERT_TRUE(ShellMoveFile(P("photos/trip/"), P("renamed/")));
    EXPECT_EQ(ReadTestFile(P("renamed/trip/a.jpg")), "A");
    EXPECT_FALSE(QFileInfo::exists(P("photos/trip")));
    // The move took the source away, so a second one has nothing to work on and must fail.
    EXPECT_FALSE(ShellMoveFile(P("photos/trip/"), P("backup/")));
}

TEST_F(ShellOperationsTest, RenameDeleteAndRecycle)
{
    WriteTestFile(P("old/a.jpg"), "A");
    WriteTestFile(P("taken/b.jpg"), "B");
    // An existing target refuses the rename; the folders are not merged.
    EXPECT_FALSE(ShellRenameFile(P("old"), P("taken")));
    ASSERT_TRUE(ShellRenameFile(P("old"), P("new")));
    EXPECT_EQ(ReadTestFile(P("new/a.jpg")), "A");

    ASSERT_TRUE(ShellDeleteFileSilent(P("new/")));
    EXPECT_FALSE(QFileInfo::exists(P("new")));
    EXPECT_FALSE(ShellDeleteFileSilent(P("new")));
    EXPECT_FALSE(ShellDeleteFileSilent(QString()));

    // The confirmation goes through the program's handler; refusing keeps the folder.
    TFileOpHandlers handlers;
    handlers.Confirm = [](const QStringList &) { return false; };
    TFileOperations::SetDefaultHandlers(handlers);
    EXPECT_FALSE(RecycleFile(P("taken/"), true));
    EXPECT_TRUE(QFileInfo::exists(P("taken/b.jpg")));
    // The refusing handler is still set here, so success shows that it was not consulted.
    EXPECT_TRUE(RecycleFile(P("taken/"), false)); // no question asked
    // The handlers are shared by the whole process; left in place, this one would refuse for later
    // tests too.
    TFileOperations::SetDefaultHandlers({});
    EXPECT_FALSE(QFileInfo::exists(P("taken")));
    EXPECT_FALSE(RecycleFile(P("taken"), false));
}

TEST_F(ShellOperationsTest, FileOperationOnLists)
{
    WriteTestFile(P("in/a.jpg"), "A");
    WriteTestFile(P("in/b.jpg"), "B");
    const QStringList sources = {P("in/a.jpg"), P("in/b.jpg")};

    // Refused with nothing done.
    EXPECT_FALSE(ShellFileOperation(sources, {P("x"), P("y")}, 0));
    // Only the codes 1 to 3 are accepted: 1 copies, 2 moves and 3 deletes. An empty source list,
    // or a target count that differs from the source count, is refused as well.
    EXPECT_FALSE(ShellFileOperation(sources, {P("x"), P("y")}, 4));
    EXPECT_FALSE(ShellFileOperation({}, {}, 1));
    EXPECT_FALSE(ShellFileOperation(sources, {P("x")}, 1));
    EXPECT_FALSE(QFileInfo::exists(P("x")));

    // Each source into the folder of its own index; missing folders are made.
    ASSERT_TRUE(ShellFileOperation(sources, {P("x"), P("y/z")}, 1));
    EXPECT_EQ(ReadTestFile(P("x/a.jpg")), "A");
    EXPECT_EQ(ReadTestFile(P("y/z/b.jpg")), "B");
    // The sources are still there because code 1 left them in place. Both may name the same target
    // folder.
    ASSERT_TRUE(ShellFileOperation(sources, {P("m"), P("m")}, 2));
    EXPECT_EQ(ReadTestFile(P("m/a.jpg")), "A");
    EXPECT_EQ(ReadTestFile(P("m/b.jpg")), "B");
    EXPECT_FALSE(QFileInfo::exists(P("in/a.jpg")));

    // Deleting takes no targets, so the rule of equal counts does not apply to it.
    ASSERT_TRUE(ShellFileOperation({P("m/a.jpg"), P("m/b.jpg")}, {}, 3)); // to the trash
    EXPECT_FALSE(QFileInfo::exists(P("m/a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(P("m/b.jpg")));
}
