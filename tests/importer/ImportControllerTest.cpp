// The importer's flow between a scan and a copy without any window: a card
// with two bursts taken days apart is split into one series each, named by
// the patterns counted from each series' oldest shot, and later changes of
// order, options or the selector's position regroup it with every mark kept.
#include "importer/ImportController.h"

#include "ExifFixture.h"
#include "importer/ImporterDBHelper.h"
#include "importer/ImporterOptions.h"
#include "importer/NamePatterns.h"
#include "platform/SpecialFolders.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Shots in each burst. The expected numbers follow from it: 0006 is the newest of one burst and
// 0012 the newest of the whole card, so changing it means changing those names too.
constexpr int k_Burst = 6;

// A small JPEG whose file time is the given moment; with a shooting date
// when one is given.
void Shot(const QString &path, const QDateTime &fileTime, const QByteArray &exifDate = {})
{
    // Tag 271 names the camera maker and goes into every file. Tag 36867, the shooting date, is
    // added only on request, so by default a picture carries no date but its file time.
    TExifBuilder builder;
    builder.Ascii(builder.Ifd0, 271, "Lumenar");
    if (!exifDate.isEmpty())
        builder.Ascii(builder.Sub, 36867, exifDate);
    QDir().mkpath(QFileInfo(path).path());
    WriteTestFile(path, builder.Jpeg());
    // The time is set last because writing the bytes would move it to now. ReadWrite opens the
    // file without emptying it. A failed ASSERT here leaves only this helper; the calling test
    // goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(fileTime, QFileDevice::FileModificationTime));
}

// Two bursts two days apart in one camera folder, named so that the card's
// order is not the shooting order.
QString TwoBurstCard()
{
    QString card = MakeTempFolder(QStringLiteral("card")) + QLatin1Char('/');
    const QDateTime first(QDate(2024, 3, 1), QTime(10, 0, 0));
    const QDateTime second(QDate(2024, 3, 3), QTime(16, 30, 0));
    // File numbers fall while the times rise: IMG_200 is taken at 10:00:00 and IMG_195 at
    // 10:00:10, IMG_300 at 16:30:00 and IMG_295 at 16:30:15. Sorting by name would therefore give
    // the wrong order within a burst.
    for (int i = 0; i < k_Burst; ++i) {
        Shot(card + QStringLiteral("DCIM/100CANON/IMG_%1.JPG").arg(200 - i), first.addSecs(2LL * i));
        Shot(card + QStringLiteral("DCIM/100CANON/IMG_%1.JPG").arg(300 - i), second.addSecs(3LL * i));
    }
    return card;
}

// A group as plain values, so that a whole strip can be compared with one EXPECT_EQ and a mismatch
// in captions, names or their order fails the test.
struct TGroupView
{
    QString Caption;
    QStringList Names;
    bool operator==(const TGroupView &) const = default;
};

// Keeps the model's own order of groups and items, since that order is part of what the tests
// check.
std::vector<TGroupView> Groups(const TStripModel &model)
{
    std::vector<TGroupView> groups;
    for (int g = 0; g < model.GroupCount(); ++g) {
        TGroupView view{model.Group(g)->Caption, {}};
        for (const TStripItemDataObj *item : model.GroupItems(model.Group(g)))
            view.Names << item->DestName;
        groups.push_back(view);
    }
    return groups;
}

// Both ends are included and the count runs either way: 6 to 1 gives _0006 down to _0001, as a
// strip with the newest first shows them, and 1 to 6 gives the reverse.
QStringList Names(const QString &day, int first, int last)
{
    QStringList names;
    for (int i = first; first <= last ? i <= last : i >= last; i += first <= last ? 1 : -1)
        names << QStringLiteral("%1_%2.JPG").arg(day).arg(i, 4, 10, QLatin1Char('0'));
    return names;
}

// Marks are identified by source path and sorted, so the list stays equal when a regroup moves or
// renames the pictures and changes only when a mark is lost or gained.
QStringList CheckedPaths(const TStripModel &model)
{
    QStringList paths;
    for (const TStripItemDataObj *item : model.Items())
        if (model.IsChecked(item))
            paths << item->Path;
    paths.sort();
    return paths;
}

} // namespace

// Each test gets a new environment, card, history and strip. Nothing is scanned yet, so a test can
// still change the options before its first scan.
class ImportControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_options.FilePattern = QStringLiteral("[YEAR4]-[MONTH]-[DAY]_[####]");
        m_card = TwoBurstCard();
    }

    // Unchecks every third picture, as a user picking from the strip would.
    QStringList UncheckSome()
    {
        // With twelve pictures this clears the marks at 0, 3, 6 and 9 and leaves eight. Both
        // bursts then hold checked and unchecked pictures, so a regroup that resets the marks
        // shows up.
        const std::vector<TStripItemDataObj *> items = m_model.Items();
        for (size_t i = 0; i < items.size(); i += 3)
            m_model.SetChecked(items[i], false);
        return CheckedPaths(m_model);
    }

    // Members are built in this order: the environment comes before the folders made in it, and
    // the model, options and history before the controller that is given them. Moving the
    // controller up would hand it objects not yet built.
    ScopedEnvironment m_env;
    TImporterDBHelper m_history{MakeTempFolder(QStringLiteral("common")), SpecialFolders::ProgramFolder()};
    TImporterOptions m_options;
    TStripModel m_model;
    TImportController m_controller{m_model, m_options, &m_history};
    QString m_card;
};

TEST_F(ImportControllerTest, ScanSplitsTheBurstsOfAFolderAndNamesThemFromTheirOldestShot)
{
    ASSERT_TRUE(m_controller.Scan(m_card, nullptr, nullptr));

    // Newest first: the later burst leads, each counted from its oldest shot;
    // the folder's second series gets a caption of its own.
    const std::vector<TGroupView> expected{{QStringLiteral("100canon(1)"), Names(QStringLiteral("2024-03-03"), 6, 1)},
                                           {QStringLiteral("100canon"), Names(QStringLiteral("2024-03-01"), 6, 1)}};
    EXPECT_EQ(Groups(m_model), expected);
    EXPECT_EQ(CheckedPaths(m_model).size(), 2 * k_Burst) << "every picture is new to the history";

    // IMG_295 was the last shot of the later burst, at 16:30:15, though its number is the lowest
    // of that burst. It leads the strip and gets number 6, and the series caption becomes its
    // target folder.
    const TStripItemDataObj *newest = m_model.Items().front();
    EXPECT_EQ(newest->Path, m_card + QStringLiteral("DCIM/100CANON/IMG_295.JPG"));
    EXPECT_EQ(GetTargetFileName(newest->Group->Caption, newest->DestName),
              QStringLiteral("100canon(1)/2024-03-03_0006.JPG"));
}

// The counter runs over all twelve shots while the date in each name stays that of its own shot,
// so the newest is 0012 of March 3 and the oldest 0001 of March 1.
TEST_F(ImportControllerTest, WithoutKeepFoldersOneGroupIsNamedAcrossTheCard)
{
    m_options.KeepFolders = false;
    ASSERT_TRUE(m_controller.Scan(m_card, nullptr, nullptr));

    ASSERT_EQ(m_model.GroupCount(), 1);
    EXPECT_EQ(m_model.Group(0)->Caption, QString());
    const QStringList names = Groups(m_model).front().Names;
    EXPECT_EQ(names.front(), QStringLiteral("2024-03-03_0012.JPG"));
    EXPECT_EQ(names.back(), QStringLiteral("2024-03-01_0001.JPG"));
}

TEST_F(ImportControllerTest, ExifDatesDateThePicturesWhenSwitchedOn)
{
    const QString card = MakeTempFolder(QStringLiteral("exifcard")) + QLatin1Char('/');
    // File times and shooting dates run in opposite directions: picture 0 has the latest file time
    // but the earliest shooting date. The file times share one day, so the day in the names tells
    // which source was used.
    const QDateTime copied(QDate(2025, 1, 1), QTime(12, 0, 0));
    for (int i = 0; i < 3; ++i)
        Shot(card + QStringLiteral("DCIM/100CANON/IMG_%1.JPG").arg(i), copied.addSecs(-i),
             QStringLiteral("2009:06:0%1 08:00:00").arg(i + 1).toLatin1());
    m_options.FilePattern = QStringLiteral("[date]_[##]");
    m_options.SortUp = true;

    ASSERT_TRUE(m_controller.Scan(card, nullptr, nullptr));
    EXPECT_EQ(Groups(m_model).front().Names,
              QStringList({"2025.01.01_01.JPG", "2025.01.01_02.JPG", "2025.01.01_03.JPG"}))
        << "without the switch the file times count";

    // The same card is scanned again with only the switch changed, so the new names can come only
    // from the dates inside the files.
    m_options.LoadExif = true;
    ASSERT_TRUE(m_controller.Scan(card, nullptr, nullptr));
    EXPECT_EQ(Groups(m_model).front().Names,
              QStringList({"2009.06.01_01.JPG", "2009.06.02_02.JPG", "2009.06.03_03.JPG"}));
}

TEST_F(ImportControllerTest, SortOrderRegroupsKeepingNamesAndMarks)
{
    ASSERT_TRUE(m_controller.Scan(m_card, nullptr, nullptr));
    const QStringList checked = UncheckSome();

    // Numbers count from the oldest shot in either order, so each file keeps its name and each
    // burst its caption; only the places are reversed.
    m_controller.SetSortUp(true);

    EXPECT_TRUE(m_options.SortUp);
    const std::vector<TGroupView> expected{{QStringLiteral("100canon"), Names(QStringLiteral("2024-03-01"), 1, 6)},
                                           {QStringLiteral("100canon(1)"), Names(QStringLiteral("2024-03-03"), 1, 6)}};
    EXPECT_EQ(Groups(m_model), expected);
    EXPECT_EQ(CheckedPaths(m_model), checked);
}

TEST_F(ImportControllerTest, OptionsRegroupOnlyWhenTheGroupsOrNamesDependOnThem)
{
    ASSERT_TRUE(m_controller.Scan(m_card, nullptr, nullptr));
    const QStringList checked = UncheckSome();
    // Kept to tell an untouched strip from one rebuilt with equal contents. It is compared only
    // before the first regroup.
    const TStripItemDataObj *firstItem = m_model.Items().front();

    // Neither option changes the groups or the file names, so accepting them must report false and
    // leave the strip as it is.
    m_options.DeleteAfterCopy = !m_options.DeleteAfterCopy;
    m_options.FolderPattern = QStringLiteral("[year4]");
    EXPECT_FALSE(m_controller.OptionsAccepted());
    EXPECT_EQ(m_model.Items().front(), firstItem) << "the strip was not touched";
    EXPECT_EQ(CheckedPaths(m_model), checked);

    // The strip still starts with the newest shot of a series of six, hence 006 with the new
    // pattern.
    m_options.FilePattern = QStringLiteral("trip_[###]");
    EXPECT_TRUE(m_controller.OptionsAccepted());
    EXPECT_EQ(Groups(m_model).front().Names.front(), QStringLiteral("trip_006.JPG"));
    EXPECT_EQ(CheckedPaths(m_model), checked) << "marks follow their files, not their places";

    m_options.KeepFolders = false;
    EXPECT_TRUE(m_controller.OptionsAccepted());
    EXPECT_EQ(m_model.GroupCount(), 1);
    EXPECT_EQ(CheckedPaths(m_model), checked);
    EXPECT_FALSE(m_controller.OptionsAccepted()) << "nothing changed since";
}

TEST_F(ImportControllerTest, SelectorPositionsRegroupOnceEachAndKeepTheMarks)
{
    ASSERT_TRUE(m_controller.Scan(m_card, nullptr, nullptr));
    const QStringList checked = UncheckSome();

    // Position 0 switches folders off and sets its own file pattern, so the options change along
    // with the strip. One group of twelve starts at 000012.
    EXPECT_TRUE(m_controller.SeriesAlgorithmChanged(0));
    EXPECT_FALSE(m_options.KeepFolders);
    EXPECT_EQ(m_options.FilePattern, QStringLiteral("[######]"));
    ASSERT_EQ(m_model.GroupCount(), 1);
    EXPECT_EQ(Groups(m_model).front().Names.front(), QStringLiteral("000012.JPG"));
    EXPECT_EQ(CheckedPaths(m_model), checked);
    EXPECT_FALSE(m_controller.SeriesAlgorithmChanged(0)) << "the same position again does nothing";

    // Position 4 groups by day: one group per burst, folders kept as they were.
    EXPECT_TRUE(m_controller.SeriesAlgorithmChanged(4));
    // The bursts lie on two days, so grouping by day gives two groups again, each counted from 1
    // to 6, and the newest shot is 0006.
    EXPECT_EQ(m_model.GroupCount(), 2);
    EXPECT_EQ(Groups(m_model).front().Names.front(), QStringLiteral("0006.JPG"));
    EXPECT_EQ(CheckedPaths(m_model), checked);
}

TEST_F(ImportControllerTest, MissingFolderLeavesTheStripEmpty)
{
    // A failed scan must return false and leave no items behind that a later copy could pick up.
    EXPECT_FALSE(m_controller.Scan(m_card + QStringLiteral("gone"), nullptr, nullptr));
    EXPECT_TRUE(m_model.IsEmpty());
}
