/*
 * TExcludedFolders keeps a list of folders and patterns in memory and writes its changes through
 * to the catalogue handed to each call. The tests compare both sides: Entries for the list in
 * memory, Stored for the rows in the catalogue. Folder lookups go by the list in memory, so
 * changes made past it count only after a Reload.
 */
#include "browser/ExcludedFolders.h"
#include "database/DefaultExclusions.h"
#include "database/ScannerTestSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::scanner::TCatalogueFixture;

// Reads the rows past the object under test. Sorting makes the comparisons independent of row
// order.
QStringList Stored(TDataBaseHelper &db)
{
    QStringList list;
    db.GetNotScannedFolders(list, false);
    list.sort();
    return list;
}

TEST(ExcludedFolders, ExcludesTheFolderAndItsSubtreeButNoSiblingWithTheSamePrefix)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper db = catalogue.Helper();
    TExcludedFolders excluded(SyncObj);
    // Added without a trailing slash on purpose: the entry has to match as "/data/photo/", or
    // "/data/photos/" would share its prefix and be excluded too.
    excluded.Add(db, QStringLiteral("/data/photo"));
    excluded.Add(db, QStringLiteral("*CACHE*"));
    struct TCase
    {
        const char *Folder;
        bool Excluded;
    } cases[] = {
        {"/data/photo", true},
        {"/data/photo/", true},
        {"/data/photo/2024/", true},
        {"/data/photos/", false},
        {"/data/phot/", false},
        {"/data/", false},
        {"/other/data/photo/", false}, // a folder that merely contains the entry
        {"/home/ann/CACHE/", false},   // patterns are the scanner's business
        {"", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(excluded.IsExcludedFolder(QString::fromLatin1(c.Folder)), c.Excluded) << c.Folder;
}

TEST(ExcludedFolders, AddedFoldersReachTheCatalogueAtOnceWithTheirTrailingSeparator)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper db = catalogue.Helper();
    TExcludedFolders excluded(SyncObj);
    // Add returns true only for a new entry. It trims blanks and completes a folder's separator
    // before comparing, so "/data/raw/" is a duplicate and a blank text is refused. Patterns get
    // no separator.
    EXPECT_TRUE(excluded.Add(db, QStringLiteral("/data/raw")));
    EXPECT_TRUE(excluded.Add(db, QStringLiteral(" *TEMP* ")));
    EXPECT_FALSE(excluded.Add(db, QStringLiteral("/data/raw/")));
    EXPECT_FALSE(excluded.Add(db, QStringLiteral("  ")));
    // The two orders differ: Stored is sorted, with "*" before "/", while Entries keeps the order
    // of adding.
    EXPECT_EQ(Stored(db), (QStringList{QStringLiteral("*TEMP*"), QStringLiteral("/data/raw/")}));
    EXPECT_EQ(excluded.Entries(), (QStringList{QStringLiteral("/data/raw/"), QStringLiteral("*TEMP*")}));
}

TEST(ExcludedFolders, ReplaceDropsRemovedEntriesFromTheCatalogueAndAddsNewOnes)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper db = catalogue.Helper();
    TExcludedFolders excluded(SyncObj);
    excluded.Add(db, QStringLiteral("/a/"));
    excluded.Add(db, QStringLiteral("/b/"));
    // From /a/ and /b/ to /b/ and /c/: one row goes, one stays and one is new. The new texts lack
    // their slash, so /b must still be recognised as /b/.
    excluded.Replace(db, {QStringLiteral("/b"), QStringLiteral("/c")});
    EXPECT_EQ(excluded.Entries(), (QStringList{QStringLiteral("/b/"), QStringLiteral("/c/")}));
    EXPECT_EQ(Stored(db), (QStringList{QStringLiteral("/b/"), QStringLiteral("/c/")}));
}

TEST(ExcludedFolders, ReloadTakesTheCatalogueAsItNowStands)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper db = catalogue.Helper();
    TExcludedFolders excluded(SyncObj);
    excluded.Add(db, QStringLiteral("/old/"));
    // Another window changed the catalogue's list meanwhile.
    db.DeleteNotScannedFolder(QStringLiteral("/old/"));
    // Both changes go straight to the catalogue, so the list in memory still holds /old/ until the
    // reload.
    db.AddNotScannedFolder(QStringLiteral("/new/"));
    excluded.Reload(db);
    EXPECT_EQ(excluded.Entries(), QStringList{QStringLiteral("/new/")});
    EXPECT_FALSE(excluded.IsExcludedFolder(QStringLiteral("/old/a")));
    EXPECT_TRUE(excluded.IsExcludedFolder(QStringLiteral("/new/a")));
}

TEST(ExcludedFolders, TheListIsTheCataloguesAndSavingItAddsNoSecondRow)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper db = catalogue.Helper();
    // The home folder is passed in, so the defaults do not depend on the user running the test.
    ASSERT_TRUE(TDefaultExclusions(&catalogue.Connection()).Ensure(QStringLiteral("/home/ann")));
    db.AddNotScannedFolder(QStringLiteral("/mnt/backup/"));
    TExcludedFolders first(SyncObj);
    first.Reload(db);
    const QStringList defaults = DefaultExcludedFolders(QStringLiteral("/home/ann"));
    for (const QString &entry : defaults)
        EXPECT_TRUE(first.Entries().contains(entry)) << qPrintable(entry);
    EXPECT_TRUE(first.Entries().contains(QStringLiteral("/mnt/backup/")));
    // The defaults plus the one folder added by hand; a larger number would mean duplicates.
    EXPECT_EQ(first.Entries().size(), defaults.size() + 1);
    // Saved twice, since the entries already have rows and neither pass may add another.
    first.Save(db);
    first.Save(db);
    EXPECT_EQ(Stored(db).size(), defaults.size() + 1);
    EXPECT_TRUE(first.IsExcludedFolder(QStringLiteral("/home/ann/.cache/thumbnails")));
    EXPECT_FALSE(first.IsExcludedFolder(QStringLiteral("/home/ann/Pictures")));
}

} // namespace
} // namespace korvane
