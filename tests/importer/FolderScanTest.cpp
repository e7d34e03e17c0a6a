/*
 * Scans small folder trees built on disk and checks what TFolderScan puts into a TStripModel:
 * which files count as pictures, how they are grouped and sorted, and which date each one gets.
 * The scanner's hooks (IsImageFile, IsKnown, DateReader and Progress) are set before ScanFolder is
 * called and stand in for the picture test, the import history, the EXIF reader and the user's
 * stop. File times are set explicitly, so the expected order doesn't depend on when the files were
 * written.
 */
#include "importer/FolderScan.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <tuple>

using namespace korvane;

namespace {

const QDateTime k_Noon(QDate(2024, 5, 7), QTime(12, 0));

// A picture file with its last-write time `seconds` after noon.
void Picture(const QString &path, int seconds, const QByteArray &bytes = "picture")
{
    test::WriteTestFile(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(k_Noon.addSecs(seconds), QFileDevice::FileModificationTime));
}

// Decides by name alone and with case, so files holding the plain text "picture" pass as images
// and notes.txt does not.
bool IsJpgName(const QString &path)
{
    return path.endsWith(".JPG");
}

QStringList Names(const std::vector<TStripItemDataObj *> &items)
{
    QStringList names;
    for (const TStripItemDataObj *item : items)
        names << item->DestName;
    return names;
}

// A card: two camera folders, a hidden folder and a link to a folder outside
// the card, each with pictures; equal times in 100CANON.
class FolderScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card = test::MakeTempFolder("card") + "/";
        const QString outside = test::MakeTempFolder("outside") + "/";
        Picture(m_card + "DCIM/100CANON/IMG_0003.JPG", 30);
        Picture(m_card + "DCIM/100CANON/IMG_0001.JPG", 10);
        // The same time as IMG_0001.JPG, which makes the order of ties visible.
        Picture(m_card + "DCIM/100CANON/IMG_0002.JPG", 10);
        Picture(m_card + "DCIM/100CANON/notes.txt", 5);
        Picture(m_card + "DCIM/101CANON/IMG_0100.JPG", 3600);
        Picture(m_card + "DCIM/.trash/IMG_0050.JPG", 20);
        Picture(outside + "IMG_9999.JPG", 40);
        // Following this link would bring IMG_9999.JPG into the results, so each test that expects
        // four pictures also shows that links are skipped.
        ASSERT_TRUE(QFile::link(QDir(outside).absolutePath(), m_card + "DCIM/linked"));
        m_scan.IsImageFile = IsJpgName;
    }

    QString m_card;
    TSeriesGrouping m_grouping;
    // Built from m_grouping, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    TFolderScan m_scan{m_grouping};
    TStripModel m_model;
};

} // namespace

TEST_F(FolderScanTest, FolderGroupsHoldTheirPicturesInDateOrder)
{
    struct Case
    {
        bool ascending;
        std::vector<QStringList> groups;
    };
    // Descending order turns the groups round as well as the pictures in them, so 101CANON with
    // its picture an hour after noon comes first. The two pictures of equal time keep their order,
    // 0001 before 0002, in both directions.
    const std::vector<Case> cases{
        {true, {{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}, {"IMG_0100.JPG"}}},
        {false, {{"IMG_0100.JPG"}, {"IMG_0003.JPG", "IMG_0001.JPG", "IMG_0002.JPG"}}},
    };
    for (const Case &c : cases) {
        TStripModel model;
        ASSERT_TRUE(m_scan.ScanFolder(m_card, model, true, c.ascending, false));
        ASSERT_EQ(model.GroupCount(), 2);
        std::vector<QStringList> groups;
        for (int g = 0; g < model.GroupCount(); ++g)
            groups.push_back(Names(model.GroupItems(model.Group(g))));
        EXPECT_EQ(groups, c.groups) << c.ascending;
        const TStripGroupDataObj *canon = model.FindItem(m_card + "DCIM/100CANON/IMG_0003.JPG")->Group;
        EXPECT_EQ(canon->Caption, "DCIM/100CANON/");
        EXPECT_EQ(canon->Path, m_card + "DCIM/100CANON/");
        // CopyState has to number the pictures of a group from 0 in their sorted order.
        const auto items = model.GroupItems(canon);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->CopyState, int(i));
        // The scanner is shared by both cases while the model is new, so a count that was not
        // reset would read 8 the second time.
        EXPECT_EQ(m_scan.FileCount(), 4);
        EXPECT_FALSE(m_scan.ScanInProgress());
    }
}

TEST_F(FolderScanTest, WithoutFoldersOneGroupAtTheRoot)
{
    ASSERT_TRUE(m_scan.ScanFolder(m_card, m_model, false, true, false));
    ASSERT_EQ(m_model.GroupCount(), 1);
    // The caption is the folder's path relative to the scanned root, which is empty for the root
    // itself.
    EXPECT_EQ(m_model.Group(0)->Caption, "");
    EXPECT_EQ(m_model.Group(0)->Path, m_card);
    EXPECT_EQ(Names(m_model.Items()), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0100.JPG"}));
    const TStripItemDataObj *item = m_model.FindItem(m_card + "DCIM/100CANON/IMG_0003.JPG");
    ASSERT_NE(item, nullptr);
    // The length of the default content, "picture".
    EXPECT_EQ(item->Size, 7);
    EXPECT_DOUBLE_EQ(item->FileTime, DateTime::FromQDateTime(k_Noon.addSecs(30)));
    EXPECT_DOUBLE_EQ(item->Date, item->FileTime);
}

TEST_F(FolderScanTest, TheHistoryDecidesWhatIsNewAndChecked)
{
    // A picture is known only if name, size and time all match. IMG_0003.JPG is 7 bytes long on
    // the card, so the entry with size 8 must leave it new and checked.
    std::set<std::tuple<QString, int64_t, TDateTime>> history{
        {"IMG_0001.JPG", 7, DateTime::FromQDateTime(k_Noon.addSecs(10))},
        // the same name and time with another size is another picture
        {"IMG_0003.JPG", 8, DateTime::FromQDateTime(k_Noon.addSecs(30))},
    };
    m_scan.IsKnown = [&](const QString &name, int64_t size, TDateTime time) {
        return history.count({name, size, time}) > 0;
    };
    // Gives every picture a date that no history entry has. If the look-up used it in place of the
    // file time, IMG_0001.JPG would wrongly appear as new.
    m_scan.DateReader = [](const QString &) { return DateTime::Encode(2001, 1, 1); };
    // EXIF dates on: the history still looks at the file time.
    ASSERT_TRUE(m_scan.ScanFolder(m_card, m_model, true, true, true));
    for (const TStripItemDataObj *item : m_model.Items()) {
        const bool known = item->DestName == "IMG_0001.JPG";
        EXPECT_EQ(item->IsNew, !known) << item->DestName.toStdString();
        EXPECT_EQ(m_model.IsChecked(item), !known) << item->DestName.toStdString();
        EXPECT_DOUBLE_EQ(item->Date, DateTime::Encode(2001, 1, 1));
    }
}

TEST_F(FolderScanTest, ABadDateFromTheReaderLeavesTheFileTime)
{
    // Three ways to fail: an exception, which must not end the scan, a NaN, and a number that is
    // finite but far too large for a date, so a test for NaN alone would let it through.
    m_scan.DateReader = [](const QString &path) -> TDateTime {
        if (path.endsWith("IMG_0001.JPG"))
            throw std::runtime_error("broken EXIF block");
        if (path.endsWith("IMG_0002.JPG"))
            return std::numeric_limits<double>::quiet_NaN();
        if (path.endsWith("IMG_0003.JPG"))
            return 1e12;
        return DateTime::Encode(2001, 1, 1);
    };
    ASSERT_TRUE(m_scan.ScanFolder(m_card, m_model, true, true, true));
    EXPECT_EQ(m_model.ItemCount(), 4);
    for (const char *name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}) {
        const TStripItemDataObj *item = m_model.FindItem(m_card + "DCIM/100CANON/" + name);
        ASSERT_NE(item, nullptr);
        EXPECT_DOUBLE_EQ(item->Date, item->FileTime) << name;
    }
    // The one good answer is still used, which shows that the reader was really asked and the
    // other dates were not kept for want of a call.
    EXPECT_DOUBLE_EQ(m_model.FindItem(m_card + "DCIM/101CANON/IMG_0100.JPG")->Date, DateTime::Encode(2001, 1, 1));
}

TEST_F(FolderScanTest, AStopKeepsWhatWasFound)
{
    QStringList texts;
    m_scan.Progress = [&](int phase, const QString &text, int count, bool &stop) {
        EXPECT_EQ(phase, 0);
        texts << text;
        // The scanner reads the flag back through the reference. Once two pictures are counted the
        // scan ends, before 101CANON gets a group.
        stop = count >= 2;
    };
    // A stopped scan still returns true; only Stopped() tells it from a complete one.
    ASSERT_TRUE(m_scan.ScanFolder(m_card, m_model, true, true, false));
    EXPECT_TRUE(m_scan.Stopped());
    EXPECT_EQ(m_model.ItemCount(), 2);
    EXPECT_EQ(m_model.GroupCount(), 1);
    EXPECT_EQ(texts.front(), m_card);
    EXPECT_TRUE(texts.contains(m_card + "DCIM/100CANON/IMG_0001.JPG"));
}

TEST_F(FolderScanTest, AMissingFolderAddsNothing)
{
    EXPECT_FALSE(m_scan.ScanFolder(m_card + "nothing", m_model, true, true, false));
    EXPECT_EQ(m_model.GroupCount(), 0);
    // The failed call must also clear the running state.
    EXPECT_FALSE(m_scan.ScanInProgress());
}

TEST(FolderScan, TheImportersPictureTestReadsTheFile)
{
    const QString card = test::MakeTempFolder("realcard") + "/";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QDir().mkpath(card + "DCIM/100TEST");
    ASSERT_TRUE(image.save(card + "DCIM/100TEST/real.jpg", "JPG"));
    Picture(card + "DCIM/100TEST/fake.jpg", 0, "no picture at all");
    // IsImageFile keeps its default here, unlike in the fixture, so the content decides: fake.jpg
    // has the right ending and is still left out.
    TSeriesGrouping grouping;
    TFolderScan scan(grouping);
    TStripModel model;
    ASSERT_TRUE(scan.ScanFolder(card, model, true, true, false));
    EXPECT_EQ(Names(model.Items()), QStringList{"real.jpg"});
}
