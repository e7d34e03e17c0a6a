/*
 * Starts TDM on real files in temporary folders and checks what the start reports and what it
 * leaves on disk. Tables of cases prepare a missing, outdated, damaged or foreign catalogue
 * through their Setup, the parameterised tests then construct TDM, and the outcome is read back
 * from the file through separate connections. Setup has to run before TDM is constructed, because
 * the constructor does the opening and any repair. Several tests start a second time on the same
 * folders to show that the first start left nothing to do. Child processes take over where one
 * process cannot show the behaviour: opening without root rights and several programs starting at
 * once.
 */
#include "database/DM.h"
#include "database/CatalogueSchema.h"
#include "database/DataBaseHelper.h"
#include "database/DataBaseVersion.h"
#include "database/DefaultExclusions.h"
#include "platform/SpecialFolders.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"

#include "CatalogueTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Folders of one start: the user's common folder and the program's own folder.
struct TFolders
{
    QString Common;
    QString Program;
    // The slash is added here, so Common must be given without one at its end.
    QString Target() const { return Common + QStringLiteral("/korvane.dat"); }
};

// Puts the prepared catalogue beside the program only, so a start has to copy it into the common
// folder itself. QFile::copy does not overwrite, so a second call on the same folders fails. A
// failed assertion leaves just this helper; the test notices it through HasFatalFailure.
void ShipPrepared(const TFolders &f)
{
    ASSERT_TRUE(QFile::copy(ShippedCatalogue(), f.Program + QStringLiteral("/korvane.dat")));
}

// Puts the prepared catalogue straight into the common folder, as if an earlier start had made it,
// but without anything a start would add. Tests that damage a catalogue begin from this state.
void InstallPrepared(const TFolders &f)
{
    QDir().mkpath(f.Common);
    ASSERT_TRUE(QFile::copy(ShippedCatalogue(), f.Target()));
    // QFile::copy carries the rights of the source over, so a read-only shipped file would give a
    // catalogue that the following scripts and the start cannot write.
    QFile::setPermissions(f.Target(), QFile::ReadOwner | QFile::WriteOwner);
}

// Compares by name against the list in CatalogueSchema. Further indexes, such as those SQLite
// makes for UNIQUE columns, do no harm; a single missing name or a catalogue that does not open
// gives false.
bool IndexesComplete(const QString &catalogue)
{
    TDbConnection c;
    if (!c.Open(catalogue))
        return false;
    TDbQuery q(c, "SELECT name FROM sqlite_master WHERE type = 'index'");
    QStringList names;
    for (q.Open(); !q.Eof(); q.Next())
        names << q.AsString(0);
    for (const auto &index : CatalogueSchema::CatalogueIndexes())
        if (!names.contains(QString::fromLatin1(index.Name)))
            return false;
    return true;
}

// Reads the excluded folders in name order, so expected lists must be sorted too. A catalogue that
// cannot be opened gives an empty list, the same answer as an empty table.
QStringList ExcludedRows(const QString &catalogue)
{
    TDbConnection c;
    QStringList rows;
    if (!c.Open(catalogue))
        return rows;
    TDbQuery q(c, "SELECT NAME FROM NOTSCANNFOLDERS ORDER BY NAME");
    for (q.Open(); !q.Eof(); q.Next())
        rows << q.AsString(0);
    return rows;
}

// Works on its own copy of the list and brings expected folders into the order in which
// ExcludedRows is compared.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// One start that must succeed. Setup returns nothing because gtest's ASSERT macros can only stand
// in functions returning void.
struct TOpeningCase
{
    const char *Name;
    std::function<void(const TFolders &)> Setup;
    TDM::TOpenResult Result;
    // Whether this start, and not one made within Setup, took the prepared file from the program
    // folder.
    bool Copied;
    bool WritesAtOpen;        // the open had to change the catalogue (a catalogue that
                              // never had its default exclusions gets them)
    QStringList VersionAfter; // "DBVERSION" rows after the start
};

// One row holding "2". As whole lists are compared, a repair that added a second version row
// instead of replacing the first would fail.
const QStringList k_Two = {QStringLiteral("2")};

// Where Setup calls InstallPrepared the start must mend the catalogue in place, with Copied false.
// Those cases expect a commit whatever else is wrong, since a catalogue fresh from InstallPrepared
// still lacks its default exclusions.
std::vector<TOpeningCase> OpeningCases()
{
    return {
        {"EmptyCommonFolder",
         [](const TFolders &f) {
             ShipPrepared(f);
             // The test has already made this folder; taking it away leaves the start to create
             // the whole path before it can copy.
             QDir(f.Common).removeRecursively();
         },
         TDM::orOpened, true, true, k_Two},
        {"SecondStartWritesNothing",
         [](const TFolders &f) {
             ShipPrepared(f);
             // This start copies the file and writes the defaults, then ends with the lambda. The
             // start under test therefore finds a finished catalogue and must not commit.
             TDM first(f.Common, f.Program);
             ASSERT_TRUE(first.IsOpen());
         },
         TDM::orOpened, false, false, k_Two},
        {"MissingVersionRow",
         [](const TFolders &f) {
             InstallPrepared(f);
             ASSERT_TRUE(RunScript(f.Target(), "DELETE FROM SETTINGS"));
         },
         TDM::orOpened, false, true, k_Two},
        {"VersionOne",
         [](const TFolders &f) {
             InstallPrepared(f);
             // There is no WHERE, so every PARAMVALUE in SETTINGS becomes '1'. The start must
             // raise it to 2 without adding a row.
             ASSERT_TRUE(RunScript(f.Target(), "UPDATE SETTINGS SET PARAMVALUE = '1'"));
         },
         TDM::orOpened, false, true, k_Two},
        {"VersionNotANumber",
         [](const TFolders &f) {
             InstallPrepared(f);
             ASSERT_TRUE(RunScript(f.Target(), "UPDATE SETTINGS SET PARAMVALUE = 'two'"));
         },
         TDM::orOpened, false, true, k_Two},
        {"NewerVersionIsLeftAlone",
         [](const TFolders &f) {
             InstallPrepared(f);
             // A version above the program's own must not be lowered to 2. The commit still
             // expected here comes from the default exclusions, not from the version.
             ASSERT_TRUE(RunScript(f.Target(), "UPDATE SETTINGS SET PARAMVALUE = '3'"));
         },
         TDM::orOpened,
         false,
         true,
         {QStringLiteral("3")}},
        {"MissingIndexIsMadeAgain",
         [](const TFolders &f) {
             InstallPrepared(f);
             // The version row stays at 2, so the start has to look at the indexes themselves; an
             // upgrade that runs only for an old version would pass them by. IndexesComplete
             // checks afterwards that both are back.
             ASSERT_TRUE(RunScript(f.Target(), "DROP INDEX IndexFolder; DROP INDEX IndexImagesKey"));
         },
         TDM::orOpened, false, true, k_Two},
        {"CopyOfThePreparedFileWhenOneIsThereToo",
         [](const TFolders &f) {
             // With a catalogue in both places the one in the common folder wins, and
             // CatalogueCopied must be false.
             ShipPrepared(f);
             InstallPrepared(f);
         },
         TDM::orOpened, false, true, k_Two},
    };
}

// gtest finds this overload through the type of its argument. Without it a failing case would be
// printed as raw bytes instead of its name.
void PrintTo(const TOpeningCase &c, std::ostream *os)
{
    *os << c.Name;
}

class DMOpening : public ::testing::TestWithParam<TOpeningCase>
{
};

// Runs each case in three steps: look at the running TDM, look at the file after it has closed,
// then start once more.
TEST_P(DMOpening, OpensCataloguesItCanUse)
{
    const TOpeningCase &c = GetParam();
    ScopedEnvironment env;
    const TFolders folders{MakeTempFolder(QStringLiteral("common")) + QStringLiteral("/Korvane/Common"),
                           MakeTempFolder(QStringLiteral("program"))};
    QDir().mkpath(folders.Common);
    c.Setup(folders);
    // An assertion that fails inside Setup returns from the lambda or helper alone, so the test
    // has to stop here itself or it would go on with half-prepared folders.
    if (::testing::Test::HasFatalFailure())
        return;
    {
        // The inner block ends this TDM before the file is read by other connections and before
        // the second start.
        TDM dm(folders.Common, folders.Program);
        ASSERT_EQ(dm.OpenResult(), c.Result) << qPrintable(dm.ErrorMessage());
        EXPECT_TRUE(dm.ErrorMessage().isEmpty());
        EXPECT_EQ(dm.CatalogueCopied(), c.Copied);
        EXPECT_TRUE(dm.ArchDatabase()->IsConnected());
        // Compares whether there was a commit at all, not how many, so that a start may group its
        // repairs freely.
        EXPECT_EQ(dm.ArchDatabase()->CommitCount() > 0, c.WritesAtOpen);
        // This reads the version as a number the way the program does; the check on VersionRows
        // after the block compares the stored rows, which also shows duplicates.
        EXPECT_EQ(TDataBaseVersion(dm.ArchDatabase()).GetVersion(), c.VersionAfter.first().toInt());
    }
    EXPECT_EQ(VersionRows(folders.Target()), c.VersionAfter);
    EXPECT_TRUE(IndexesComplete(folders.Target()));

    // Whatever the first start had to mend, the next one finds nothing to do.
    TDM again(folders.Common, folders.Program);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_FALSE(again.CatalogueCopied());
    EXPECT_EQ(again.ArchDatabase()->CommitCount(), 0u);
}

// Name becomes part of the test's name, so it has to be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DMOpening, ::testing::ValuesIn(OpeningCases()),
                         [](const auto &info) { return std::string(info.param.Name); });

// One start that must fail. Setup returns the common folder because one case needs a path that
// differs from the folder it prepared.
struct TFailureCase
{
    const char *Name;
    // Prepares the folders; answers the common folder to pass to the start.
    std::function<QString(const TFolders &)> Setup;
    TDM::TOpenResult Result;
    const char *Message; // the start of the text shown
};

// Where the prepared file is shipped as well, it shows that the start does not cover up a bad
// catalogue by copying over it. These lambdas return a value and so cannot assert themselves; a
// failure in ShipPrepared still reaches the test.
std::vector<TFailureCase> FailureCases()
{
    return {
        {"NoCatalogueAndNoPreparedFile", [](const TFolders &f) { return f.Common; }, TDM::orDatabaseFileNotExists,
         "Error. Database file not exists"},
        {"CommonFolderCannotBeMade",
         [](const TFolders &f) {
             ShipPrepared(f);
             // A plain file where a folder of the path should be: no user, not
             // even root, can create the catalogue below it.
             WriteTestFile(f.Common + QStringLiteral("/blocker"), "x");
             return f.Common + QStringLiteral("/blocker/Korvane/Common");
         },
         TDM::orCannotCreateDatabaseFile, "Error. Can not create database file"},
        {"FileThatIsNotADatabase",
         [](const TFolders &f) {
             ShipPrepared(f);
             // 8192 bytes of 'k' lack the header of an SQLite file, so reading it as a database
             // fails.
             WriteTestFile(f.Target(), QByteArray(8192, 'k'));
             return f.Common;
         },
         TDM::orCannotOpenDatabaseFile, "Error. Can not open database file"},
        {"EmptyFile",
         [](const TFolders &f) {
             ShipPrepared(f);
             // SQLite takes a file of zero bytes for a new, empty database and opens it without
             // complaint. The start must therefore check for the catalogue's tables and not rely
             // on the open succeeding.
             WriteTestFile(f.Target(), QByteArray());
             return f.Common;
         },
         TDM::orCannotOpenDatabaseFile, "Error. Can not open database file"},
        {"DatabaseThatIsNotACatalogue",
         [](const TFolders &f) {
             ShipPrepared(f);
             TDbConnection other;
             other.Create(f.Target());
             // A valid database with a foreign table: it must be refused, and neither tables nor a
             // version row may be added to it. The byte comparison in the test would show either.
             other.ExecuteScript("CREATE TABLE NOTES (TEXT TEXT); INSERT INTO NOTES VALUES ('keep me')");
             return f.Common;
         },
         TDM::orCannotOpenDatabaseFile, "Error. Can not open database file"},
    };
}

void PrintTo(const TFailureCase &c, std::ostream *os)
{
    *os << c.Name;
}

class DMOpeningFailure : public ::testing::TestWithParam<TFailureCase>
{
};

TEST_P(DMOpeningFailure, ReportsAndLeavesTheFileAsItWas)
{
    const TFailureCase &c = GetParam();
    ScopedEnvironment env;
    const TFolders folders{MakeTempFolder(QStringLiteral("common")), MakeTempFolder(QStringLiteral("program"))};
    const QString common = c.Setup(folders);
    if (::testing::Test::HasFatalFailure())
        return;
    // Read after Setup and before the start, so any repair, copy or header change made by the
    // failing start shows as a difference.
    const QByteArray before = FileBytes(common + QStringLiteral("/korvane.dat"));

    TDM dm(common, folders.Program);
    EXPECT_EQ(dm.OpenResult(), c.Result);
    EXPECT_FALSE(dm.IsOpen());
    // Compares the beginning alone, since details may follow the first line of the message.
    EXPECT_TRUE(dm.ErrorMessage().startsWith(QLatin1String(c.Message))) << qPrintable(dm.ErrorMessage());
    EXPECT_FALSE(dm.ArchDatabase()->IsConnected());
    EXPECT_FALSE(dm.CatalogueCopied());
    EXPECT_EQ(FileBytes(common + QStringLiteral("/korvane.dat")), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DMOpeningFailure, ::testing::ValuesIn(FailureCases()),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(DMOpeningFailure, ReadOnlyCommonFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root; CommonFolderCannotBeMade covers the failure";
    ScopedEnvironment env;
    const TFolders folders{MakeTempFolder(QStringLiteral("common")), MakeTempFolder(QStringLiteral("program"))};
    ShipPrepared(folders);
    // 0555 lets the folder be read and entered but not written, so the copy fails although the
    // prepared file is there.
    ASSERT_EQ(chmod(QFile::encodeName(folders.Common).constData(), 0555), 0);
    TDM dm(folders.Common, folders.Program);
    // Write access returns before the first expectation, so the folder can be cleared away
    // whatever the checks find.
    chmod(QFile::encodeName(folders.Common).constData(), 0755);
    EXPECT_EQ(dm.OpenResult(), TDM::orCannotCreateDatabaseFile);
    EXPECT_EQ(dm.ErrorMessage(), QStringLiteral("Error. Can not create database file"));
    // Hidden entries are listed too, so a temporary file left by the broken copy would be found.
    EXPECT_TRUE(QDir(folders.Common).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Opens the catalogue as an ordinary user: permissions do not bind the
// superuser. Answers 0 when the start reported the catalogue it cannot write.
KV_TEST_CHILD(OpenUnwritableCatalogue)
{
    // The group has to go first: once the user is changed, the process may no longer change its
    // group. The answer 2 tells the parent that rights could not be dropped, and the parent then
    // skips.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 2;
    // One folder serves as both common and program folder, so the only catalogue in reach is the
    // one that cannot be written.
    TDM dm(args.value(0), args.value(0));
    if (dm.IsOpen())
        return 1;
    // The exit code tells the parent what went wrong: 1 means the catalogue opened, 3 the wrong
    // message, and 10 or more another result, with its value added to 10.
    if (dm.OpenResult() != TDM::orCannotOpenDatabaseFile)
        return 10 + dm.OpenResult();
    const QString message = dm.ErrorMessage();
    return message.startsWith(QStringLiteral("Error. Can not open database file\n")) &&
                   message.contains(QStringLiteral("cannot be written"))
               ? 0
               : 3;
}

// A child opens the catalogue because a test running as root would be able to write it regardless.
// The read-only folder matters with a writable file too, since SQLite has to create its journal
// files beside the database.
TEST(DMOpeningFailure, ACatalogueThatCannotBeWrittenIsReportedAndLeftUntouched)
{
    struct TCase
    {
        const char *Name;
        QFile::Permissions File;
        QFile::Permissions Folder;
    };
    const auto read = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // On a folder the execute right is what allows reaching the files in it. All three groups of
    // rights are set because the child may run as another user.
    const auto enter = read | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const TCase cases[] = {
        {"read-only file", read, enter | write},
        {"read-only folder", read | write, enter},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Below /tmp, so that an unprivileged child can reach it.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kv-dm-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        const TFolders folders{dir.path(), dir.path()};
        InstallPrepared(folders);
        const QByteArray before = FileBytes(folders.Target());
        QFile::setPermissions(folders.Target(), c.File);
        QFile::setPermissions(folders.Common, c.Folder);
        const int result = RunChild(QStringLiteral("OpenUnwritableCatalogue"), {folders.Common});
        // Rights come back before the skip and the expectations, either of which may leave the
        // loop body early; QTemporaryDir could not empty a folder without write access.
        QFile::setPermissions(folders.Common, enter | QFile::WriteOwner);
        QFile::setPermissions(folders.Target(), read | QFile::WriteOwner);
        if (result == 2)
            GTEST_SKIP() << "cannot drop root rights here";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(FileBytes(folders.Target()), before);
        // Nothing written: no side files of the engine either.
        EXPECT_EQ(QDir(folders.Common).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("korvane.dat")});
    }
}

// Both programs may start at the same moment on an empty common folder. The
// prepared file is made large here so that the copies overlap.
KV_TEST_CHILD(StartOnCommonFolder)
{
    // Holds every child back until the same moment, so that differences in process start-up do not
    // spread the starts out.
    WaitUntil(args.value(2));
    TDM dm(args.value(0), args.value(1));
    // Exit codes for the parent: 20 and above for a failed open, 30 for a wrong version, 10 for
    // the start that copied, 11 for one that found the catalogue there.
    if (!dm.IsOpen())
        return 20 + dm.OpenResult();
    if (TDataBaseVersion(dm.ArchDatabase()).GetVersion() != 2)
        return 30;
    return dm.CatalogueCopied() ? 10 : 11;
}

// Five children start on a common folder that does not exist yet. One of them must copy, and the
// others must open a complete catalogue, never a partly written one.
TEST(DMOpeningRace, ProgramsStartingTogetherNeverSeeAHalfCopiedCatalogue)
{
    ScopedEnvironment env;
    const TFolders folders{MakeTempFolder(QStringLiteral("common")) + QStringLiteral("/Korvane/Common"),
                           MakeTempFolder(QStringLiteral("program"))};
    const QString prepared = NewCatalogue(folders.Program);
    {
        // The block closes this connection before the children begin to copy the prepared file.
        TDbConnection c;
        ASSERT_TRUE(c.Open(prepared));
        TDbQuery q(c, "INSERT INTO ICONS (BITMAP, TYPE) VALUES (:B, 'PAD')");
        // 32 << 20 is 33,554,432 bytes, enough to make the copy take a noticeable time.
        ASSERT_TRUE(q.ExecSQL({{":B", TDbValue::Blob(QByteArray(32 << 20, '\x5a'))}}));
    }
    // Computed once before the first child is started and handed to all of them as text.
    const QString start = StartTimeAfter(400);
    std::vector<qint64> children;
    for (int i = 0; i < 5; ++i)
        children.push_back(StartChild(QStringLiteral("StartOnCommonFolder"), {folders.Common, folders.Program, start}));
    int copied = 0;
    for (qint64 pid : children) {
        const int code = WaitChild(pid);
        // An expectation rather than an assertion, so the loop goes on and waits for the remaining
        // children as well.
        EXPECT_TRUE(code == 10 || code == 11) << "child ended with " << code;
        copied += code == 10 ? 1 : 0;
    }
    // One child ended with 10, so the other four ended with 11 if the checks above held.
    EXPECT_EQ(copied, 1);
    // No half-copied or temporary file stays. The engine's own journal files
    // may: when the last two connections close at the same moment, neither
    // gets the lock that removes them.
    QStringList left = QDir(folders.Common).entryList(QDir::Files | QDir::Hidden);
    left.removeIf([](const QString &name) { return name.endsWith(u"-wal") || name.endsWith(u"-shm"); });
    EXPECT_EQ(left, QStringList{QStringLiteral("korvane.dat")});
    // Five starts ran, yet the list must equal the defaults written once; a second set of rows
    // would make it longer.
    EXPECT_EQ(ExcludedRows(folders.Target()), Sorted(DefaultExcludedFolders(SpecialFolders::HomeFolder())));
}

struct TExclusionCase
{
    const char *Name;
    std::function<void(const TFolders &)> Setup;
    // A function, because the home folder is asked for while the test runs and not when the table
    // is built.
    std::function<QStringList(const QString &home)> Expected;
};

std::vector<TExclusionCase> ExclusionCases()
{
    const auto defaults = [](const QString &home) { return Sorted(DefaultExcludedFolders(home)); };
    return {
        {"FreshCatalogue", [](const TFolders &f) { ShipPrepared(f); }, defaults},
        // A first run that never ended cleanly, of either program, left it empty.
        {"EmptyListOfAnEarlierStart", [](const TFolders &f) { InstallPrepared(f); }, defaults},
        {"TheUsersListOfAnEarlierStart",
         [](const TFolders &f) {
             InstallPrepared(f);
             // The entry is not a default, and it must remain the only row. A list that already
             // has entries is taken as the user's, and IsSeeded must still answer true after the
             // start.
             ASSERT_TRUE(RunScript(f.Target(), "INSERT INTO NOTSCANNFOLDERS (NAME) VALUES ('/mnt/backup/')"));
         },
         [](const QString &) { return QStringList{QStringLiteral("/mnt/backup/")}; }},
        {"EmptiedByTheUser",
         [](const TFolders &f) {
             ShipPrepared(f);
             {
                 TDM first(f.Common, f.Program);
                 ASSERT_TRUE(first.IsOpen());
             }
             // The table is now as empty as in EmptyListOfAnEarlierStart, but here it must stay
             // empty. The rows alone cannot tell the two apart, so the catalogue has to remember
             // that the defaults were once written. The first start is closed before the rows are
             // deleted.
             ASSERT_TRUE(RunScript(f.Target(), "DELETE FROM NOTSCANNFOLDERS"));
         },
         [](const QString &) { return QStringList(); }},
    };
}

void PrintTo(const TExclusionCase &c, std::ostream *os)
{
    *os << c.Name;
}

class DMDefaultExclusions : public ::testing::TestWithParam<TExclusionCase>
{
};

TEST_P(DMDefaultExclusions, AreWrittenOnceWhenTheCatalogueIsNewAndNeverAgain)
{
    const TExclusionCase &c = GetParam();
    ScopedEnvironment env;
    const TFolders folders{MakeTempFolder(QStringLiteral("common")) + QStringLiteral("/Korvane/Common"),
                           MakeTempFolder(QStringLiteral("program"))};
    QDir().mkpath(folders.Common);
    c.Setup(folders);
    if (::testing::Test::HasFatalFailure())
        return;
    const QStringList expected = c.Expected(SpecialFolders::HomeFolder());
    {
        TDM dm(folders.Common, folders.Program);
        ASSERT_TRUE(dm.IsOpen()) << qPrintable(dm.ErrorMessage());
        EXPECT_TRUE(TDefaultExclusions(dm.ArchDatabase()).IsSeeded());
    }
    EXPECT_EQ(ExcludedRows(folders.Target()), expected);

    // The list as it now stands is the user's: the next start leaves it.
    TDM again(folders.Common, folders.Program);
    ASSERT_TRUE(again.IsOpen());
    // Holds for the emptied list too: an empty table must not cause another write.
    EXPECT_EQ(again.ArchDatabase()->CommitCount(), 0u);
    EXPECT_EQ(ExcludedRows(folders.Target()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DMDefaultExclusions, ::testing::ValuesIn(ExclusionCases()),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace

TEST(DMOpenSafes, LookUpsAnswerWithAFoundFlag)
{
    ScopedEnvironment env;
    const TFolders folders{MakeTempFolder(QStringLiteral("common")), MakeTempFolder(QStringLiteral("program"))};
    ShipPrepared(folders);
    TDM dm(folders.Common, folders.Program);
    ASSERT_TRUE(dm.IsOpen());
    ASSERT_NE(dm.OpenSafes(), nullptr);
    // The old "not found" marker is a password like any other.
    dm.OpenSafes()->Add(4, QStringLiteral("-3uT"), 2, false);

    // A value left from before, so the checks below can tell whether a failed look-up clears it.
    QString password = QStringLiteral("stale");
    EXPECT_TRUE(dm.FindOpenSafeByHash(PasswordHash(QStringLiteral("-3uT")), password));
    EXPECT_EQ(password, QStringLiteral("-3uT"));
    // A miss answers false and empties the password, so a caller cannot go on with the one from an
    // earlier look-up.
    EXPECT_FALSE(dm.FindOpenSafeByHash(PasswordHash(QStringLiteral("other")), password));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_TRUE(dm.GetOpenSafePassword(4, password));
    EXPECT_EQ(password, QStringLiteral("-3uT"));
    EXPECT_FALSE(dm.GetOpenSafePassword(5, password));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_TRUE(dm.IsSafeOpen(4));
    // For a safe that is not open the record carries Method -1, as 0 is a method in use.
    EXPECT_EQ(dm.GetOpenSafe(5).Method, -1);
}
