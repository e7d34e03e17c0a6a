/*
 * Checks the item filter in three ways. A table runs single items through Passes, one row per
 * rule, with small factory functions that set up the filter and the item. Further tests run Apply
 * and Matches on an in-memory list to see how items and groups are shown and hidden. The rest use
 * catalogue rows for the camera names and for duplicates, which depend on other rows, on open
 * safes and on when the filter last loaded them.
 */
#include "browser/ItemFilter.h"
#include "browser/FakeFilterList.h"
#include "database/ScannerTestSupport.h"
#include "safes/OpenSafeList.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

using namespace korvane;
using korvane::test::Item;
using korvane::test::TFakeList;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// One row of the table: Set configures the filter, Values changes the item after it was built from
// Path, and Passes is the expected answer. Behaviour also becomes the test's name.
struct TFilterCase
{
    const char *Behaviour;
    std::function<void(TItemFilter &)> Set;
    std::function<void(TItemStruct &)> Values;
    const char *Path;
    bool Passes;
};

// cond1 joins the first two entries and cond2 joins that result with the third; 0 means and, 1
// means or.
void Keywords(TItemFilter &f, const char *a, const char *b, const char *c, int cond1, int cond2)
{
    f.Kind = fkKeywords;
    f.Keywords = {QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c)};
    f.Cond1 = static_cast<uint8_t>(cond1);
    f.Cond2 = static_cast<uint8_t>(cond2);
}

// Mode 0 is contains, 1 is starts with and 2 is does not contain. The lambda copies only the
// pointer, so the text must outlive it, as the string literals in the table do.
auto Name(int mode, const char *text)
{
    return [=](TItemFilter &f) {
        f.Kind = fkFileName;
        f.NameMode = static_cast<uint8_t>(mode);
        f.Text = QString::fromUtf8(text);
    };
}
auto Kw(const char *a, const char *b, const char *c, int cond1 = 0, int cond2 = 0)
{
    return [=](TItemFilter &f) { Keywords(f, a, b, c, cond1, cond2); };
}
auto KeywordsOf(const char *text)
{
    return [=](TItemStruct &i) { i.Keywords = QString::fromUtf8(text); };
}
// Compare 0 is greater, 1 is equal and 2 is less; Size uses the same numbers.
auto Rating(int compare, int value)
{
    return [=](TItemFilter &f) {
        f.Kind = fkRating;
        f.Compare = static_cast<uint8_t>(compare);
        f.RatingValue = value;
    };
}
auto Rated(int rating)
{
    return [=](TItemStruct &i) { i.Rating = static_cast<int16_t>(rating); };
}
// The limit is in whole KB while the item holds bytes. 2047 bytes count as 1 KB, so they are not
// greater than 1 but are less than 2.
auto Size(int compare, int kb)
{
    return [=](TItemFilter &f) {
        f.Kind = fkSize;
        f.Compare = static_cast<uint8_t>(compare);
        f.SizeKB = kb;
    };
}
auto Bytes(int size)
{
    return [=](TItemStruct &i) { i.FileSize = size; };
}
auto Type(const char *type)
{
    return [=](TItemFilter &f) {
        f.Kind = fkType;
        f.FileType = QString::fromUtf8(type);
    };
}
// Mode 0 uses only the lower bound and mode 1 uses both; the bounds themselves pass.
auto Date(int mode, double from, double to)
{
    return [=](TItemFilter &f) {
        f.Kind = fkDate;
        f.DateMode = static_cast<uint8_t>(mode);
        f.DateFrom = from;
        f.DateTo = to;
    };
}
// The shooting date of 1.0 lies far below the tested bound of 100, so a filter that read it would
// fail the rows that should pass.
auto Dated(double when)
{
    return [=](TItemStruct &i) {
        i.DateTime = when;
        i.ExifDateTime = 1.0; // the shooting date plays no part
    };
}
auto CameraIs(const char *camera)
{
    return [=](TItemFilter &f) {
        f.Kind = fkCamera;
        f.Camera = QString::fromUtf8(camera);
    };
}
auto Shot(const char *camera)
{
    return [=](TItemStruct &i) { i.Camera = QString::fromUtf8(camera); };
}
const auto Nothing = [](TItemStruct &) {};

// The row with keywords "cat" and conditions 1, 0 fixes the grouping: (cat or dog) and sea fails,
// while cat or (dog and sea) would pass. A blank entry counts as met, which is why "cat" or blank
// passes "sea", yet empty keywords fail as soon as one entry is filled.
const TFilterCase k_Cases[] = {
    {"show all passes everything", [](TItemFilter &f) { f.Kind = fkShowAll; }, Nothing, "/p/x.jpg", true},
    {"contains ignores case", Name(0, "cat"), Nothing, "/p/MyCat.jpg", true},
    {"contains fails without the text", Name(0, "dog"), Nothing, "/p/MyCat.jpg", false},
    {"starts passes a name that begins with it", Name(1, "img"), Nothing, "/p/IMG_0001.JPG", true},
    {"starts fails when the text is further in", Name(1, "img"), Nothing, "/p/XIMG.JPG", false},
    {"does not contain passes without the text", Name(2, "tmp"), Nothing, "/p/a.jpg", true},
    {"does not contain fails with the text", Name(2, "tmp"), Nothing, "/p/a_tmp.jpg", false},
    {"does not contain with empty text passes", Name(2, ""), Nothing, "/p/a.jpg", true},
    {"contains with empty text passes", Name(0, ""), Nothing, "/p/a.jpg", true},
    {"starts with blank text passes", Name(1, " \t"), Nothing, "/p/a.jpg", true},
    {"the folder is not part of the name", Name(0, "holiday"), Nothing, "/holiday/a.jpg", false},
    {"no keyword entries pass everything", [](TItemFilter &f) { f.Kind = fkKeywords; }, Nothing, "/p/a.jpg", true},
    {"blank keyword entries pass everything", Kw(" ", "", ""), Nothing, "/p/a.jpg", true},
    {"or with one entry passes any keywords", Kw("cat", "", "", 1), KeywordsOf("sea"), "/p/a.jpg", true},
    {"a filled entry fails empty keywords", Kw("cat", "", "", 1), Nothing, "/p/a.jpg", false},
    {"and is a substring test ignoring case", Kw("cat", "dog", ""), KeywordsOf("Dogs, Cats"), "/p/a.jpg", true},
    {"and fails when one is missing", Kw("cat", "dog", ""), KeywordsOf("Cats"), "/p/a.jpg", false},
    {"or passes when one is there", Kw("cat", "dog", "", 1), KeywordsOf("Cats"), "/p/a.jpg", true},
    {"third entry joined by and", Kw("cat", "dog", "sea", 1, 0), KeywordsOf("cat"), "/p/a.jpg", false},
    {"third entry joined by or", Kw("cat", "dog", "sea", 0, 1), KeywordsOf("sea"), "/p/a.jpg", true},
    {"left to right: (a or b) and c", Kw("cat", "dog", "sea", 1, 0), KeywordsOf("dog sea"), "/p/a.jpg", true},
    {"rating greater", Rating(0, 3), Rated(4), "/p/a.jpg", true},
    {"rating equal", Rating(1, 3), Rated(3), "/p/a.jpg", true},
    {"rating less than 1 keeps unrated", Rating(2, 1), Rated(0), "/p/a.jpg", true},
    {"rating less than 1 drops rated", Rating(2, 1), Rated(1), "/p/a.jpg", false},
    {"rating greater than 5 drops the best", Rating(0, 5), Rated(5), "/p/a.jpg", false},
    {"size equal 0 keeps files under 1024 bytes", Size(1, 0), Bytes(1023), "/p/a.jpg", true},
    {"size equal 0 drops 1024 bytes", Size(1, 0), Bytes(1024), "/p/a.jpg", false},
    {"size greater truncates to whole KB", Size(0, 1), Bytes(2047), "/p/a.jpg", false},
    {"size less", Size(2, 2), Bytes(2047), "/p/a.jpg", true},
    {"JPEG takes .jpg", Type("JPEG"), Nothing, "/p/a.jpg", true},
    {"JPEG takes .jpeg", Type("JPEG"), Nothing, "/p/a.JPEG", true},
    {"JPEG takes .jp2", Type("JPEG"), Nothing, "/p/a.jp2", true},
    {"JPEG drops .png", Type("JPEG"), Nothing, "/p/a.png", false},
    {"RAW takes a camera raw", Type("RAW"), Nothing, "/p/a.CR2", true},
    {"RAW drops .jpg", Type("RAW"), Nothing, "/p/a.jpg", false},
    {"not RAW takes a file without extension", Type("not RAW"), Nothing, "/p/README", true},
    {"a dot in a folder is no extension", Type("not RAW"), Nothing, "/p/x.nef/README", true},
    {"not RAW drops a raw", Type("not RAW"), Nothing, "/p/a.nef", false},
    {"not older than includes its bound", Date(0, 100.0, 0), Dated(100.0), "/p/a.jpg", true},
    {"not older than drops older files", Date(0, 100.0, 0), Dated(99.5), "/p/a.jpg", false},
    {"between includes both ends", Date(1, 100.0, 200.0), Dated(200.0), "/p/a.jpg", true},
    {"between drops later files", Date(1, 100.0, 200.0), Dated(200.5), "/p/a.jpg", false},
    {"camera is equal ignoring case", CameraIs("Canon EOS 5D"), Shot("CANON eos 5d"), "/p/a.jpg", true},
    {"camera is not a substring", CameraIs("Canon EOS 5D"), Shot("Canon EOS 5D Mark II"), "/p/a.jpg", false},
};

class ItemFilterCases : public ::testing::TestWithParam<TFilterCase>
{
};

} // namespace

// Each row gets its own database and filter, so no setting leaks into the next. Values runs after
// Item because it changes the finished item.
TEST_P(ItemFilterCases, Passes)
{
    const TFilterCase &c = GetParam();
    TCatalogueFixture db;
    TItemFilter filter(&db.Connection());
    c.Set(filter);
    TItemStruct item = Item(QString::fromUtf8(c.Path));
    c.Values(item);
    EXPECT_EQ(filter.Passes(item), c.Passes) << c.Behaviour;
}

INSTANTIATE_TEST_SUITE_P(Table, ItemFilterCases, ::testing::ValuesIn(k_Cases),
                         [](const ::testing::TestParamInfo<TFilterCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names. "JPEG takes .jpg" becomes "JPEG_takes__jpg", so
                             // two descriptions must differ in more than punctuation.
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             for (const char *p = info.param.Behaviour; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ItemFilter, ApplyingHidesGroupsLeftEmptyAndShowsGroupsThatRegainAnItem)
{
    TCatalogueFixture db;
    TItemFilter filter(&db.Connection());
    TFakeList list;
    list.Add(Item(QStringLiteral("/sea/a.jpg")), 0);
    list.Add(Item(QStringLiteral("/sea/b.png")), 0);
    list.Add(Item(QStringLiteral("/hills/c.png")), 1);

    filter.Kind = fkType;
    filter.FileType = QStringLiteral("JPEG");
    // Apply returns the number of items left visible. Group 0 keeps a.jpg and stays; group 1 held
    // only c.png and is hidden with it.
    EXPECT_EQ(filter.Apply(list), 1);
    EXPECT_EQ(list.Shown(), "a.jpg");
    EXPECT_TRUE(list.FilterGroupVisible(0));
    EXPECT_FALSE(list.FilterGroupVisible(1));

    filter.Kind = fkShowAll;
    EXPECT_EQ(filter.Apply(list), 3);
    EXPECT_EQ(list.Shown(), "a.jpg b.png c.png");
    EXPECT_TRUE(list.FilterGroupVisible(1));
    // Both Apply calls closed the update they opened, and each used a single one.
    EXPECT_EQ(list.Depth, 0);
    EXPECT_EQ(list.Batches, 2);
}

TEST(ItemFilter, AnItemAddedLaterIsTestedAloneAndShowsItsHiddenGroup)
{
    TCatalogueFixture db;
    TItemFilter filter(&db.Connection());
    TFakeList list;
    list.Add(Item(QStringLiteral("/p/a.png")), 0);
    filter.Kind = fkType;
    filter.FileType = QStringLiteral("JPEG");
    filter.Apply(list);
    ASSERT_FALSE(list.FilterGroupVisible(0));

    // The new item starts out visible but sits in a group that Apply has hidden. Matches has to
    // test it and show the group again, while a.png stays hidden because it is not tested anew.
    const int added = list.Add(Item(QStringLiteral("/p/b.jpg")), 0);
    EXPECT_TRUE(filter.Matches(list, added));
    EXPECT_TRUE(list.FilterGroupVisible(0));
    EXPECT_EQ(list.Shown(), "b.jpg");
}

TEST(ItemFilter, AnUngroupedListOnlyChangesItems)
{
    TCatalogueFixture db;
    TItemFilter filter(&db.Connection());
    TFakeList list;
    // Without a group number the list has no groups at all, so a call for one would throw from
    // at() and fail the test.
    list.Add(Item(QStringLiteral("/p/a.jpg")));
    list.Add(Item(QStringLiteral("/p/b.png")));
    filter.Kind = fkType;
    filter.FileType = QStringLiteral("RAW");
    EXPECT_EQ(filter.Apply(list), 0);
    EXPECT_EQ(list.Shown(), "");
}

TEST(ItemFilter, GroupHasVisibleItem)
{
    TFakeList list;
    list.Add(Item(QStringLiteral("/p/a.jpg")), 0);
    list.Add(Item(QStringLiteral("/p/b.jpg")), 0);
    // Only the flags of the items decide; the group's own flag stays true throughout.
    list.HideItem(0);
    EXPECT_TRUE(TItemFilter::GroupHasVisibleItem(list, 0));
    list.HideItem(1);
    EXPECT_FALSE(TItemFilter::GroupHasVisibleItem(list, 0));
}

TEST(ItemFilter, NotOlderThanMovesBackByCalendarUnits)
{
    // The last day of March in a leap year: one month back has no 31st, so the result must settle
    // on 29 February. The smaller units keep or shift the clock time, as in 12:30 less two hours
    // giving 10:30.
    const QDateTime now(QDate(2024, 3, 31), QTime(12, 30));
    const struct
    {
        int Count;
        int Unit;
        QDateTime From;
    } cases[] = {
        {0, duHours, now},
        {2, duHours, QDateTime(QDate(2024, 3, 31), QTime(10, 30))},
        {1, duDays, QDateTime(QDate(2024, 3, 30), QTime(12, 30))},
        {2, duWeeks, QDateTime(QDate(2024, 3, 17), QTime(12, 30))},
        {1, duMonths, QDateTime(QDate(2024, 2, 29), QTime(12, 30))}, // the month's last day, not 2 March
        {1, duYears, QDateTime(QDate(2023, 3, 31), QTime(12, 30))},
    };
    // The expected time is converted to the same number form that NotOlderThan returns.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(TItemFilter::NotOlderThan(now, c.Count, c.Unit), DateTime::FromQDateTime(c.From))
            << c.Count << " units of " << c.Unit;
}

TEST(ItemFilter, TheCameraSelectorIndexStaysWithinItsEntries)
{
    // The index is the second entry where there is one, otherwise the last: 0 entries give -1, 1
    // gives 0, and 2 or 7 give 1.
    EXPECT_EQ(TItemFilter::CameraIndexAfterFill(0), -1);
    EXPECT_EQ(TItemFilter::CameraIndexAfterFill(1), 0);
    EXPECT_EQ(TItemFilter::CameraIndexAfterFill(2), 1);
    EXPECT_EQ(TItemFilter::CameraIndexAfterFill(7), 1);
}

TEST(ItemFilter, CameraEntriesAreTheCataloguesDistinctNamesSorted)
{
    TCatalogueFixture db;
    const qint64 a = db.AddRow(QStringLiteral("/p"), QStringLiteral("a.jpg"));
    const qint64 b = db.AddRow(QStringLiteral("/p"), QStringLiteral("b.jpg"));
    const qint64 c = db.AddRow(QStringLiteral("/p"), QStringLiteral("c.jpg"));
    db.AddRow(QStringLiteral("/p"), QStringLiteral("d.jpg")); // no camera
    TDataBaseObj w(&db.Connection());
    const auto setCamera = [&](qint64 id, const char *camera) {
        w.WriteSql("UPDATE ARCHIV SET CAMERA = :C WHERE ID = :ID", {{":C", QString::fromUtf8(camera)}, {":ID", id}});
    };
    setCamera(a, "Nikon D70");
    setCamera(b, "canon EOS");
    setCamera(c, "Nikon D70");
    TDataBaseHelper helper(&db.Connection());
    // Three rows hold two different names, and the row without a camera adds no entry. The order
    // ignores case, since by character code "N" would come before "c".
    EXPECT_EQ(TItemFilter::CameraEntries(helper),
              QStringList({QStringLiteral("canon EOS"), QStringLiteral("Nikon D70")}));
}

// Duplicates come from the catalogue: a deleted row is no copy, and a row of
// a closed safe neither counts nor shows.
class ItemFilterDuplicates : public ::testing::Test
{
protected:
    // Each pair tests one rule, with the third argument as the image id. The twins share a name
    // but not an image, copy1 and copy2 the reverse. The second gone.jpg is deleted, the second
    // kept.jpg belongs to safe 7, and the last pair differs in the case of the name.
    void SetUp() override
    {
        db.AddRow(QStringLiteral("/a"), QStringLiteral("twin.jpg"), 10);
        db.AddRow(QStringLiteral("/b"), QStringLiteral("twin.jpg"), 11);
        db.AddRow(QStringLiteral("/a"), QStringLiteral("gone.jpg"), 20);
        db.AddRow(QStringLiteral("/b"), QStringLiteral("gone.jpg"), 20, 40000.0, true);
        db.AddRow(QStringLiteral("/a"), QStringLiteral("kept.jpg"), 30);
        db.AddRow(QStringLiteral("/s"), QStringLiteral("kept.jpg"), 30, 40000.0, false, 7);
        db.AddRow(QStringLiteral("/a"), QStringLiteral("copy1.jpg"), 40);
        db.AddRow(QStringLiteral("/b"), QStringLiteral("copy2.jpg"), 40);
        db.AddRow(QStringLiteral("/a"), QStringLiteral("Case.jpg"), 50);
        db.AddRow(QStringLiteral("/b"), QStringLiteral("CASE.JPG"), 51);
    }

    // Runs one item per pair, the one in /a, through a new filter and joins the names that pass,
    // in the order of the items array. The open safes must be set before LoadDuplicates, because
    // they decide which rows it counts.
    std::string Passing(int mode)
    {
        TItemFilter filter(&db.Connection());
        filter.Helper().SetOpenSafes(&safes);
        filter.Kind = fkDuplicates;
        filter.DuplicateMode = static_cast<uint8_t>(mode);
        filter.LoadDuplicates();
        QStringList passing;
        const struct
        {
            const char *Name;
            int ImageId;
        } items[] = {{"twin.jpg", 10}, {"gone.jpg", 20}, {"kept.jpg", 30}, {"copy1.jpg", 40}, {"Case.jpg", 50}};
        for (const auto &i : items) {
            TItemStruct item = Item(QStringLiteral("/a/") + QString::fromUtf8(i.Name));
            item.ImageId = i.ImageId;
            if (filter.Passes(item))
                passing << item.FileName;
        }
        return passing.join(QLatin1Char(' ')).toStdString();
    }

    TCatalogueFixture db;
    TOpenSafeList safes;
};

TEST_F(ItemFilterDuplicates, SameNameCountsPresentRowsOutsideClosedSafes)
{
    // gone.jpg and kept.jpg each have only one row that counts, and Case.jpg fails because names
    // are compared with their case. Opening safe 7 gives kept.jpg its second row.
    EXPECT_EQ(Passing(0), "twin.jpg");
    safes.Add(7, QStringLiteral("secret"), 0, false);
    EXPECT_EQ(Passing(0), "twin.jpg kept.jpg");
}

TEST_F(ItemFilterDuplicates, SameContentsCountsPresentRowsOutsideClosedSafes)
{
    // Now the image id decides: 40 is shared by copy1 and copy2, while the twins have 10 and 11.
    // With safe 7 open, image 30 is shared as well.
    EXPECT_EQ(Passing(1), "copy1.jpg");
    safes.Add(7, QStringLiteral("secret"), 0, false);
    EXPECT_EQ(Passing(1), "kept.jpg copy1.jpg");
}

TEST_F(ItemFilterDuplicates, AreLoadedOnFirstUseAndKeptUntilTheNextLoad)
{
    TItemFilter filter(&db.Connection());
    filter.Kind = fkDuplicates;
    TItemStruct item = Item(QStringLiteral("/a/solo.jpg"));
    EXPECT_FALSE(filter.DuplicatesLoaded());
    // The first Passes loads the duplicates itself, at a time when the catalogue has no solo.jpg.
    EXPECT_FALSE(filter.Passes(item));
    EXPECT_TRUE(filter.DuplicatesLoaded());
    db.AddRow(QStringLiteral("/b"), QStringLiteral("solo.jpg"), 60);
    db.AddRow(QStringLiteral("/c"), QStringLiteral("solo.jpg"), 61);
    // Two rows now share the name, but the filter still answers from what it loaded. Code that
    // changes the catalogue has to call LoadDuplicates before the answer changes.
    EXPECT_FALSE(filter.Passes(item));
    filter.LoadDuplicates();
    EXPECT_TRUE(filter.Passes(item));
}
