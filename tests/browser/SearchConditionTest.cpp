/*
 * Checks how search criteria become a catalogue query, by running the query and comparing the file
 * names it returns. Each test fills a TSearchCriteria, passes it to TSearchCondition::Build and
 * runs the result against six rows that SetUp adds to a fresh fixture. The rows are chosen so that
 * a wrong column, bound or wildcard changes the list of names. The size and format helpers are
 * tested directly, without a database.
 */
#include "browser/SearchCondition.h"
#include "NavigatorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using namespace korvane::test::navigators;

namespace {

// The last argument is the same for every date, so two calls for one day give equal values.
TDateTime D(int year, int month, int day)
{
    return DateTime::Encode(year, month, day, 12);
}

class SearchConditionTest : public ::testing::Test
{
protected:
    // The first date of a row is its EXIF date and the last is its file date; the size is in
    // bytes. The two beach names differ only in the underscore, which the wildcard test relies on.
    void SetUp() override
    {
        AddRow(db, {"beach_2008.jpg", D(2008, 7, 1), 0, 2500000, ".JPG", "sea;holiday", "Canon EOS 20D", false,
                    D(2008, 7, 2)});
        AddRow(db, {"beach2008.jpg", D(2008, 7, 1), 0, 400000, ".JPG", "sea", "Canon EOS 20D", false, D(2008, 7, 2)});
        AddRow(db, {"100%.tif", D(2009, 1, 5), 0, 500000, ".TIF", "100% crop", "NIKON D70", false, D(2009, 1, 6)});
        // Its two dates lie eight years apart: the file date range from 2009 to 2012 finds this
        // row and the EXIF range from 2005 to 2007 does not, so swapped columns would show.
        AddRow(db, {"scan.tiff", D(2003, 5, 5), 0, 12000000, ".TIFF", "", "", false, D(2011, 3, 3)});
        AddRow(db, {"forest.x3f", D(2006, 9, 9), 0, 8000000, ".X3F", "trees", "SIGMA SD10", false, D(2006, 9, 9)});
        AddRow(db, {"clip.pmp", D(2005, 2, 2), 0, 900000, ".PMP", "", "Sony DSC", false, D(2005, 2, 2)});
    }

    // Starts from default criteria on each call, so a case sets only what it is about. The file
    // name criterion is on by default, as the cases set FileName without UseFileName.
    QString Find(const std::function<void(TSearchCriteria &)> &set)
    {
        TSearchCriteria c;
        set(c);
        return FileNames(db, TSearchCondition::Build(c));
    }

    TCatalogueFixture db;
};

} // namespace

TEST_F(SearchConditionTest, EachCriterionFindsItsRows)
{
    const struct
    {
        const char *Name;
        std::function<void(TSearchCriteria &)> Set;
        // Expected names are separated by blanks and stand in name order, not in the order SetUp
        // added them: "beach2008.jpg" comes before "beach_2008.jpg".
        const char *Files;
    } cases[] = {
        {"file name, any case", [](TSearchCriteria &c) { c.FileName = QStringLiteral(" BEACH "); },
         "beach2008.jpg beach_2008.jpg"},
        {"file date",
         [](TSearchCriteria &c) {
             c.UseFileDate = true;
             c.FileDateBeg = D(2009, 1, 1);
             c.FileDateEnd = D(2012, 1, 1);
         },
         "100%.tif scan.tiff"},
        {"size minimum alone",
         [](TSearchCriteria &c) {
             c.UseFileSize = true;
             // 500 becomes 500000 bytes, exactly the size of 100%.tif, so the lower bound is
             // inclusive. With MaxSize left alone there is no upper limit, and only beach2008.jpg
             // with 400000 bytes drops out.
             c.MinSize = QStringLiteral("500");
         },
         "100%.tif beach_2008.jpg clip.pmp forest.x3f scan.tiff"},
        {"size between",
         [](TSearchCriteria &c) {
             c.UseFileSize = true;
             c.MinSize = QStringLiteral("500");
             // 2500 becomes 2500000 bytes, the exact size of beach_2008.jpg, so the upper bound is
             // inclusive too.
             c.MaxSize = QStringLiteral("2500");
         },
         "100%.tif beach_2008.jpg clip.pmp"},
        {"size maximum alone",
         [](TSearchCriteria &c) {
             c.UseFileSize = true;
             c.MaxSize = QStringLiteral("400");
         },
         "beach2008.jpg"},
        {"TIFF means both extensions",
         [](TSearchCriteria &c) {
             c.UseFileFormat = true;
             // The criterion holds the whole caption, not an extension. One caption can stand for
             // several extensions, here .TIF and .TIFF, and a row with either one matches.
             c.FileFormat = QStringLiteral("TIFF (tiff; tif)");
         },
         "100%.tif scan.tiff"},
        {"Foveon",
         [](TSearchCriteria &c) {
             c.UseFileFormat = true;
             c.FileFormat = QStringLiteral("Foveon X3F (x3f)");
         },
         "forest.x3f"},
        {"Sony PMP",
         [](TSearchCriteria &c) {
             c.UseFileFormat = true;
             c.FileFormat = QStringLiteral("Sony PMP (pmp)");
         },
         "clip.pmp"},
        {"EXIF date",
         [](TSearchCriteria &c) {
             c.UseExifDate = true;
             c.ExifDateBeg = D(2005, 1, 1);
             c.ExifDateEnd = D(2007, 1, 1);
         },
         "clip.pmp forest.x3f"},
        {"keywords",
         [](TSearchCriteria &c) {
             c.UseKeywords = true;
             // Matches a part of the stored "sea;holiday" in any case.
             c.Keywords = QStringLiteral("HOLIDAY");
         },
         "beach_2008.jpg"},
        {"camera",
         [](TSearchCriteria &c) {
             c.UseCamera = true;
             c.Camera = QStringLiteral("nikon");
         },
         "100%.tif"},
        {"all criteria joined with and",
         [](TSearchCriteria &c) {
             c.FileName = QStringLiteral("beach");
             c.UseKeywords = true;
             c.Keywords = QStringLiteral("sea");
             c.UseFileSize = true;
             // Name and keyword each fit both beach files; only the minimum of 1000000 bytes
             // removes beach2008.jpg with its 400000.
             c.MinSize = QStringLiteral("1000");
         },
         "beach_2008.jpg"},
        {"or: name or keyword",
         [](TSearchCriteria &c) {
             // No row has both "forest" in its name and "crop" in its keywords, so joining with
             // and would find nothing here.
             c.OrJoin = true;
             c.FileName = QStringLiteral("forest");
             c.UseKeywords = true;
             c.Keywords = QStringLiteral("crop");
         },
         "100%.tif forest.x3f"},
        {"a hidden criterion takes no part",
         [](TSearchCriteria &c) {
             c.FileName = QStringLiteral("scan");
             // UseKeywords stays off, so this text must be ignored. If it counted, the result
             // would be empty, because scan.tiff has no keywords.
             c.Keywords = QStringLiteral("sea");
         },
         "scan.tiff"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Find(c.Set), QLatin1String(c.Files)) << c.Name;
}

// As a wildcard, "_2008" would also find beach2008.jpg, since the underscore would stand for the
// "h", and "%" would find all six rows. No name holds a backslash or the quoted text, so those two
// find nothing.
TEST_F(SearchConditionTest, WildcardsInTheTextMatchThemselves)
{
    const struct
    {
        const char *Text;
        const char *Files;
    } cases[] = {
        {"_2008", "beach_2008.jpg"}, // "_" is no single-character wildcard
        {"100%", "100%.tif"},        {"%", "100%.tif"}, {"\\", ""}, {"'; DROP TABLE ARCHIV; --", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Find([&](TSearchCriteria &s) { s.FileName = QString::fromUtf8(c.Text); }), QLatin1String(c.Files))
            << c.Text;
    // All six rows are still there, so the text with the quote was only compared and not run as a
    // statement.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 6);
}

// A criterion that is switched on but has no usable value adds no condition. When none is left,
// Build returns empty Sql, which a caller can test before running anything.
TEST_F(SearchConditionTest, NothingToSearchIsAnEmptyStatement)
{
    const std::function<void(TSearchCriteria &)> empties[] = {
        [](TSearchCriteria &c) { c.FileName = QStringLiteral("   "); },
        [](TSearchCriteria &c) { c.UseFileName = false; },
        [](TSearchCriteria &c) {
            c.UseFileSize = true; // 0 to 0
        },
        [](TSearchCriteria &c) {
            c.UseFileSize = true;
            // Neither text is a number, so both bounds count as 0, the same as in the case before.
            c.MinSize = QStringLiteral("abc");
            c.MaxSize = QString();
        },
        [](TSearchCriteria &c) {
            c.UseFileFormat = true;
            c.FileFormat = QStringLiteral("Not a format");
        },
        [](TSearchCriteria &c) { c.UseKeywords = true; },
        [](TSearchCriteria &c) { c.UseCamera = true; },
    };
    for (const auto &set : empties) {
        TSearchCriteria c;
        set(c);
        EXPECT_TRUE(TSearchCondition::Build(c).Sql.empty());
    }
}

// A kilobyte is 1000 bytes here, not 1024. Blanks around the number are allowed, while a unit, a
// minus sign or an overflow gives 0. The last case would be 9223372036854776000, which is 193 more
// than a signed 64-bit value can hold.
TEST(SearchConditionSizeTest, SizesAreKilobytesTimesThousandOrZero)
{
    const struct
    {
        const char *Text;
        qint64 Bytes;
    } cases[] = {
        {"0", 0},
        {"500", 500000},
        {" 42 ", 42000},
        {"", 0},
        {"12kb", 0},
        {"-5", 0},
        {"4000000", 4000000000LL}, // beyond 32 bits
        {"99999999999999999999", 0},
        {"9223372036854776", 0}, // times 1000 would not fit
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSearchCondition::SizeInBytes(QString::fromUtf8(c.Text)), c.Bytes) << c.Text;
}

TEST_F(SearchConditionTest, LargeSizesCompareAs64BitValues)
{
    // 5000000000 is past the largest unsigned 32-bit value, 4294967295. Cut to 32 bits the size
    // would be 705032704, below the bound of 4500000000, and the row would be missed. The other
    // rows end at 12000000 bytes.
    AddRow(db, {"panorama.tif", D(2010, 1, 1), 0, 5000000000LL, ".TIF"});
    EXPECT_EQ(Find([](TSearchCriteria &c) {
                  c.UseFileSize = true;
                  c.MinSize = QStringLiteral("4500000");
              }),
              QStringLiteral("panorama.tif"));
}

TEST(SearchConditionFormatsTest, EighteenFormatsWithTheirExtensions)
{
    EXPECT_EQ(TSearchCondition::FileFormats().size(), 18u);
    // Extensions come back in the caption's order, in capitals and with a leading dot, the form
    // the rows store.
    EXPECT_EQ(TSearchCondition::ExtensionsOf(QStringLiteral("JPEG (jpg; jpeg)")),
              (QStringList{QStringLiteral(".JPG"), QStringLiteral(".JPEG")}));
    EXPECT_EQ(TSearchCondition::ExtensionsOf(QStringLiteral("Canon Raw (crw; cr2)")),
              (QStringList{QStringLiteral(".CRW"), QStringLiteral(".CR2")}));
    // Only a full caption is recognised; a bare extension gives an empty list.
    EXPECT_TRUE(TSearchCondition::ExtensionsOf(QStringLiteral("jpeg")).isEmpty());
}
