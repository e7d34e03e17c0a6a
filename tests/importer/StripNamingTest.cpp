/*
 * Runs naming together with the real scan and import history on a temporary card of generated
 * JPEGs. ScanFolder forms the groups, the grouping's hook hands them to RenameStripGroup, and that
 * sets the captions and target names from the patterns. The history closes the loop: what is
 * recorded after one scan decides IsNew in the next. The second test skips the scan and calls the
 * renaming directly on groups built by hand.
 */
#include "importer/StripNaming.h"
#include "importer/Exif.h"
#include "importer/FolderScan.h"
#include "importer/ImporterDBHelper.h"

#include "ExifFixture.h"
#include "platform/SpecialFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The date is written as EXIF text, in the form 2009:06:01 08:00:10, into the sub-directory and
// not the main one.
void CameraFile(const QString &path, const QByteArray &date)
{
    TExifBuilder builder;
    builder.Ascii(builder.Ifd0, 271, "Lumenar");
    builder.Ascii(builder.Sub, 36867, date);
    WriteTestFile(path, builder.Jpeg());
}

QStringList DestNames(const TStripModel &model, int group)
{
    QStringList names;
    for (const TStripItemDataObj *item : model.GroupItems(model.Group(group)))
        names << item->DestName;
    return names;
}

} // namespace

// A card scanned with EXIF dates: its groups and pictures named by the
// patterns, their target names, and after the copy recorded them in the
// history, a second scan (EXIF dates off this time) that finds none new.
class StripNamingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card = MakeTempFolder(QStringLiteral("card")) + QLatin1Char('/');
        // The files are written out of time order, so the expected numbering cannot come from the
        // order of creation. The two folders also lie on different days, which gives two groups.
        CameraFile(m_card + QStringLiteral("DCIM/100CANON/IMG_0003.JPG"), "2009:06:01 08:00:10");
        CameraFile(m_card + QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), "2009:06:01 08:00:00");
        CameraFile(m_card + QStringLiteral("DCIM/100CANON/IMG_0002.JPG"), "2009:06:01 08:00:05");
        CameraFile(m_card + QStringLiteral("DCIM/101CANON/IMG_0100.JPG"), "2009:06:02 10:00:00");

        // The comparison is case-sensitive, so a new test picture needs the extension in capitals
        // to be scanned.
        m_scan.IsImageFile = [](const QString &path) { return path.endsWith(QLatin1String(".JPG")); };
        m_scan.DateReader = GetImageDate;
        // The lookup uses the same three values that the test later passes to AddImported; if they
        // differed, the second scan would find everything new.
        m_scan.IsKnown = [this](const QString &name, int64_t size, TDateTime fileTime) {
            return m_history.IsImported(name, size, fileTime);
        };
        m_naming.FilePattern = QStringLiteral("[yyyymmdd]_[###]");
        m_naming.GroupPattern = QStringLiteral("[folder]");
        m_naming.Root = m_card;
        m_naming.Ascending = true;
        // The hook reads m_naming through this when it is called, so a test may change the
        // patterns after SetUp.
        m_grouping.RenameGroup = [this](TStripModel &model, TStripGroupDataObj *group) {
            RenameStripGroup(model, group, m_naming);
        };
    }

    QString m_card;
    TImporterDBHelper m_history{MakeTempFolder(QStringLiteral("common")), SpecialFolders::ProgramFolder()};
    TStripNaming m_naming;
    TSeriesGrouping m_grouping;
    // Members are built in the order of declaration, so m_grouping has to stay above m_scan, which
    // is constructed from it.
    TFolderScan m_scan{m_grouping};
};

TEST_F(StripNamingTest, ScanNamesCopyRecordsRescanKnows)
{
    TStripModel model;
    ASSERT_TRUE(m_scan.ScanFolder(m_card, model, true, true, true));
    ASSERT_EQ(model.GroupCount(), 2);
    EXPECT_EQ(model.Group(0)->Caption, "100canon");
    EXPECT_EQ(model.Group(1)->Caption, "101canon");
    // Numbers follow the picture dates and start again in each group: 08:00:00 gets 001 and
    // 08:00:10 gets 003, while the next folder begins at 001. The source's extension is kept.
    EXPECT_EQ(DestNames(model, 0), QStringList({"20090601_001.JPG", "20090601_002.JPG", "20090601_003.JPG"}));
    EXPECT_EQ(DestNames(model, 1), QStringList({"20090602_001.JPG"}));

    for (TStripItemDataObj *item : model.Items()) {
        EXPECT_TRUE(item->IsNew) << item->Path.toStdString();
        const std::optional<QString> target = GetTargetFileName(item->Group->Caption, item->DestName);
        ASSERT_TRUE(target.has_value());
        EXPECT_TRUE(target->startsWith(item->Group->Caption + QLatin1Char('/'))) << target->toStdString();
        // What the copy records: the source's name, size and file time.
        ASSERT_TRUE(m_history.AddImported(item->FileName(), item->Size, item->FileTime));
    }

    TStripModel again;
    ASSERT_TRUE(m_scan.ScanFolder(m_card, again, true, true, false));
    // Known pictures are still listed; they are just no longer marked as new.
    ASSERT_EQ(again.ItemCount(), 4);
    for (const TStripItemDataObj *item : again.Items())
        EXPECT_FALSE(item->IsNew) << item->Path.toStdString();
}

// Two series of one folder get distinct captions, and a pattern that
// expands to nothing leaves the pictures their own names.
TEST_F(StripNamingTest, CaptionsAreUniqueAndEmptyNamesKeepTheFileName)
{
    TStripModel model;
    m_naming.FilePattern = QStringLiteral("[source folder name]");
    // With the root at the picture's own folder the file pattern comes out empty, while the group
    // pattern still gives 100canon.
    m_naming.Root = m_card + QStringLiteral("DCIM/100CANON/");
    auto first = std::make_unique<TStripGroupDataObj>();
    auto second = std::make_unique<TStripGroupDataObj>();
    TStripGroupDataObj *a = model.AddGroup(std::move(first), false, true);
    TStripGroupDataObj *b = model.AddGroup(std::move(second), false, true);
    // The groups have no path or caption of their own, so each gets its picture before it is
    // renamed.
    for (TStripGroupDataObj *group : {a, b}) {
        auto item = std::make_unique<TStripItemDataObj>();
        item->Path = m_card + QStringLiteral("DCIM/100CANON/IMG_0001.JPG");
        item->DestName = item->FileName();
        model.AddItem(group, std::move(item), false);
    }
    EXPECT_EQ(RenameStripGroup(model, a, m_naming), "100canon");
    // The order of the calls matters: a has already taken 100canon, so b gets the number.
    EXPECT_EQ(RenameStripGroup(model, b, m_naming), "100canon(1)");
    EXPECT_EQ(DestNames(model, 0), QStringList({"IMG_0001.JPG"}));
}
