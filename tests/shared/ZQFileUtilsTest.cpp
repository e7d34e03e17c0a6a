/*
 * Path, folder key, list and file time helpers are checked against fixed expected values, with
 * real files only where the helper touches the disk. A folder key is a pair of 64-bit numbers that
 * spans a folder and everything below it, one byte per level. The tests take these bytes apart and
 * also compare whole keys as a range search would.
 */
#include "shared/ZQFileUtils.h"
#include "shared/IntegerList.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Level 1 is the most significant byte: it is shifted down by 56 bits, level 8 by none. The key is
// made unsigned first so that the shift brings in zeros.
quint8 Byte(qint64 key, int level)
{
    return static_cast<quint8>(static_cast<quint64>(key) >> (8 * (8 - level)));
}

// Creates the file or empties an existing one. It returns nothing because the fatal assertion
// inside needs a void function, and such a failure leaves only this helper, not the test that
// called it.
void Touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(FolderHash, RootHasOnlyLevelOne)
{
    const TFolderHash h = GetFolderHash("/");
    EXPECT_EQ(Byte(h.Min, 1), 48); // '/' is 47, (47 mod 126) + 1
    EXPECT_EQ(Byte(h.Max, 1), 48);
    // Unused levels are filled with 0 in Min and 255 in Max, which opens the range to every value
    // a deeper folder can have there.
    for (int level = 2; level <= 8; ++level) {
        EXPECT_EQ(Byte(h.Min, level), 0);
        EXPECT_EQ(Byte(h.Max, level), 255);
    }
    // The first byte is at most 126, so the sign bit stays clear and signed comparison keeps the
    // order of the bytes.
    EXPECT_GT(h.Min, 0);
    EXPECT_GT(h.Max, 0);
}

TEST(FolderHash, KeysForTypicalPaths)
{
    // Letter case and a closing slash make no difference. The leading slash takes the first of the
    // eight levels, so in the numbered paths the folder 8 is already the ninth and no longer
    // affects the key.
    struct Case
    {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        {"/home/ann/Photos", "/HOME/ANN/PHOTOS", true},       {"/home/ann/Photos", "/home/ann/Photos/", true},
        {"/1/2/3/4/5/6/7/8", "/1/2/3/4/5/6/7/8/9", true}, // nine levels equal eight
        {"/1/2/3/4/5/6/7/8/x", "/1/2/3/4/5/6/7/8/y/z", true}, {"/home/ann", "/home/bob", false},
    };
    for (const Case &c : cases) {
        const TFolderHash a = GetFolderHash(c.a);
        const TFolderHash b = GetFolderHash(c.b);
        EXPECT_EQ(a.Min == b.Min && a.Max == b.Max, c.same) << c.a << " vs " << c.b;
    }
    const TFolderHash photos = GetFolderHash("/home/ann/Photos");
    quint64 home = 0;
    for (QChar ch : QStringLiteral("HOME"))
        home += ch.unicode();
    // The name is summed in capitals: HOME gives 297, 297 mod 254 is 43, and the byte is 44. The
    // result lies between 1 and 254, so it cannot be confused with the fill values 0 and 255.
    EXPECT_EQ(Byte(photos.Min, 2), (home % 254) + 1);
    EXPECT_EQ(Byte(photos.Max, 5), 255);
}

TEST(FolderHash, SubtreeRangeContainsEveryDeeperFolder)
{
    const TFolderHash top = GetFolderHash("/home/ann");
    for (const char *deeper : {"/home/ann/a", "/home/ann/a/b/c/d/e", "/home/ann/zzz/yyy"}) {
        const TFolderHash d = GetFolderHash(deeper);
        // Deeper paths share the first three bytes with the parent, and whatever follows lies
        // between the parent's fill bytes.
        EXPECT_GE(d.Min, top.Min) << deeper;
        EXPECT_LE(d.Min, top.Max) << deeper;
    }
    const TFolderHash root = GetFolderHash("/");
    EXPECT_GE(top.Min, root.Min);
    EXPECT_LE(top.Min, root.Max);
}

TEST(IntegerList, AddClearDeleteAndLookups)
{
    TIntegerList list;
    list.Add(1, "a", 10, false);
    list.Clear();
    list.Add(7, "pw", 2, true);
    list.Add(8, "other", 3, false);
    // Ids may repeat. Lookups return the first match, so this entry is only found by id after the
    // one at index 0 has been deleted.
    list.Add(7, "second", 1, false);
    EXPECT_EQ(list.GetId(0), 7);
    EXPECT_EQ(list.GetName(0), "pw");
    EXPECT_EQ(list.ValueById(7), 2);
    EXPECT_TRUE(list.FlagById(7));
    EXPECT_EQ(list.IdByName("other"), 8);
    EXPECT_EQ(list.IdByName("OTHER"), -1);
    EXPECT_EQ(list.ValueById(99), -1);
    EXPECT_FALSE(list.FlagById(99));
    EXPECT_TRUE(list.NameById(99).isEmpty());
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.NameById(7), "second");
}

TEST(UniqueFileName, SkipsExistingNames)
{
    const QString dir = test::MakeTempFolder("unique");
    Touch(dir + "/a_1.jpg");
    // A number is added even though a.jpg itself does not exist, and 1 is already taken.
    EXPECT_EQ(GetUniqueFileName(dir + "/a.jpg", false), dir + "/a_2.jpg");
    // With true, the number goes in front of both extensions.
    EXPECT_EQ(GetUniqueFileName(dir + "/photo.jpg.enc", true), dir + "/photo_1.jpg.enc");
    EXPECT_EQ(GetUniqueFileName(dir + "/a_1.jpg", false), dir + "/a_1_1.jpg");
}

TEST(PathRoutines, Table)
{
    EXPECT_EQ(WideExtractDir("/a/b"), "/a");
    EXPECT_EQ(WideExtractDir("/a"), "/");
    EXPECT_EQ(WideExtractDir("/a/"), "/a");
    EXPECT_EQ(WideLastPathPart("/a/"), "a/");
    EXPECT_EQ(WideLastPathPart("/"), "/"); // the last character is taken even when it is the separator
    EXPECT_EQ(WideLastPathPart("a"), "a");
    EXPECT_EQ(WideTargetFolder("/a/b/", "/x/"), "/x/b");
    EXPECT_EQ(WideTargetFolder("/a/b/", "/"), "/b"); // into the root: one separator, not two
    EXPECT_EQ(WideExtractFileName("a.jpg"), "a.jpg");
    // The folder already lies directly in the root, so there is nothing to move.
    EXPECT_FALSE(IsValidFolderMoveTarget("/a", "/"));
    EXPECT_FALSE(IsValidFolderMoveTarget("/a", "/a/b"));
    EXPECT_TRUE(IsValidFolderMoveTarget("/a", "/b"));
    // A shared beginning is not enough to count as a subfolder; the match must end at a separator.
    EXPECT_TRUE(IsValidFolderMoveTarget("/a", "/ab"));
    EXPECT_FALSE(IsUsableFileName("THUMBS.DB"));
    EXPECT_FALSE(IsUsableFileName("x.THB"));
    EXPECT_TRUE(IsUsableFileName("x.db"));
    EXPECT_EQ(BufferToHex("\x01\xab", 2), "01AB");
}

TEST(FileTimes, RoundTripAndMissingFile)
{
    const QString dir = test::MakeTempFolder("times");
    Touch(dir + "/f");
    // The full set is read first and only one field changed, so the other times are written back
    // as they were.
    TFileTimes t = GetFileTimes(dir + "/f");
    t.LastWrite.tv_sec = 1000000000;
    ASSERT_TRUE(SetFileTimes(dir + "/f", t));
    EXPECT_EQ(GetFileTimes(dir + "/f").LastWrite.tv_sec, 1000000000);
    EXPECT_EQ(GetFileTimes(dir + "/missing").LastWrite.tv_sec, 0);
    EXPECT_EQ(GetFileModifiedTime(dir + "/missing"), -1.0);
    // A missing file is reported as in use, so a false answer also means that the file exists.
    EXPECT_TRUE(IsFileInUse(dir + "/missing"));
    EXPECT_FALSE(IsFileInUse(dir + "/f"));
}
