// The editing rules of the folders excluded from scanning, against a real
// temporary catalogue: what may be added, and that additions and removals
// reach the catalogue at once and exactly.
#include "browser/NonScanFolders.h"
#include "database/DataBaseHelper.h"
#include "database/ScannerTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using korvane::test::scanner::TCatalogueFixture;

namespace {

QStringList Stored(TCatalogueFixture &db)
{
    QStringList list;
    db.Helper().GetNotScannedFolders(list, false);
    list.sort();
    return list;
}

} // namespace

TEST(NonScanFolders, AddsOnlyExistingUnlistedFoldersWithTheirSeparator)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const QString root = MakeTempFolder(QStringLiteral("excluded"));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Photos")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("photos")));
    const QString photos = root + QStringLiteral("/Photos");

    TNonScanFolders folders(&helper);
    folders.Assign({QStringLiteral("*CACHE*")});
    struct TCase
    {
        const char *Name;
        QString Text;
        bool Added;
    };
    const TCase cases[] = {
        {"a new folder", photos, true},
        {"the same folder again", photos, false},
        {"the same folder with its separator", photos + QLatin1Char('/'), false},
        {"another folder differing only in case", root + QStringLiteral("/photos/"), true},
        {"a folder that does not exist", root + QStringLiteral("/missing"), false},
        {"a pattern, which is no folder", QStringLiteral("*TRASH*"), false},
        {"nothing", QString(), false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(folders.Add(c.Text), c.Added) << c.Name;

    const QStringList expected{QStringLiteral("*CACHE*"), photos + QLatin1Char('/'), root + QStringLiteral("/photos/")};
    EXPECT_EQ(folders.Items(), expected);
    // At once, not only when the main window stores its list at the end.
    EXPECT_EQ(Stored(db), (QStringList{photos + QLatin1Char('/'), root + QStringLiteral("/photos/")}));
}

TEST(NonScanFolders, DeleteRemovesExactlyTheSelectedEntriesFromTheCatalogue)
{
    TCatalogueFixture db;
    TDataBaseHelper helper = db.Helper();
    const QStringList entries{QStringLiteral("/data/a/"), QStringLiteral("/data/ab/"), QStringLiteral("/data/a/b/"),
                              QStringLiteral("*CACHE*")};
    for (const QString &entry : entries)
        helper.AddNotScannedFolder(entry);

    TNonScanFolders folders(&helper);
    folders.Assign(entries);
    // Rows in any order and twice, and one beyond the list.
    folders.Delete({3, 0, 0, 9});

    EXPECT_EQ(folders.Items(), (QStringList{QStringLiteral("/data/ab/"), QStringLiteral("/data/a/b/")}));
    // "/data/a/" occurs in the other two and in no way takes them along.
    EXPECT_EQ(Stored(db), (QStringList{QStringLiteral("/data/a/b/"), QStringLiteral("/data/ab/")}));
}

TEST(NonScanFolders, IsInListComparesPathsExactly)
{
    const QStringList items{QStringLiteral("/data/Pictures/"), QStringLiteral("*CACHE*")};
    struct TCase
    {
        QString Text;
        bool Listed;
    };
    const TCase cases[] = {
        {QStringLiteral("/data/Pictures/"), true}, {QStringLiteral("/data/Pictures"), true},
        {QStringLiteral("/data/pictures"), false}, {QStringLiteral("/data/Pic"), false},
        {QStringLiteral("/data"), false},          {QStringLiteral("*CACHE*"), true},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TNonScanFolders::IsInList(items, c.Text), c.Listed) << c.Text.toStdString();
}
