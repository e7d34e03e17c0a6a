/*
 * Exercises the shared helpers for drag texts, rectangles, file name rules, paths, starting
 * programs, the time log and system texts. Tests that search the data home create a
 * ScopedEnvironment first and build real folders and files below it, since the helpers look at the
 * disk. The trailer hook and the time log live behind free functions and outlast a single test, so
 * the tests that change them set them back before they end.
 */
#include "shared/CustUtils.h"
#include "platform/IniFile.h"
#include "platform/ProcessStart.h"
#include "shared/ExeInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QImage>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Creates an empty file and the folders above it; an existing file would be cut to nothing. A
// failed ASSERT_TRUE leaves only this helper, so the calling test goes on.
void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(DragText, EncodeAndDecode)
{
    // The text is an exclamation mark, both ids padded to ten digits, then the path: 12 becomes
    // 0000000012 and 345 becomes 0000000345.
    const TFileNameStruct item{QStringLiteral("/home/ann/a.jpg"), 12, 345};
    const QString text = EncodeDragText(item);
    EXPECT_EQ(text, QStringLiteral("!00000000120000000345/home/ann/a.jpg"));
    TFileNameStruct back;
    ASSERT_TRUE(DecodeDragText(text, back));
    EXPECT_EQ(back.FullPath, item.FullPath);
    EXPECT_EQ(back.Id, 12);
    EXPECT_EQ(back.RefId, 345);

    // The drop list delivers names with a NUL at the end.
    ASSERT_TRUE(DecodeDragText(text + QChar(0), back));
    EXPECT_EQ(back.FullPath, item.FullPath);

    struct Case
    {
        TFileNameStruct item;
    } roundTrips[] = {{{"", 0, 0}}, {{"/x y/ü.jpg", 2147483647, 1}}, {{"/n.jpg", -1, -123456789}}};
    // The number fields are filled to the brim here: 2147483647 has ten digits and -123456789
    // takes ten characters with its sign. An empty path must survive as well.
    for (const Case &c : roundTrips) {
        ASSERT_TRUE(DecodeDragText(EncodeDragText(c.item), back)) << c.item.Id;
        EXPECT_EQ(back.Id, c.item.Id);
        EXPECT_EQ(back.RefId, c.item.RefId);
        EXPECT_EQ(back.FullPath, c.item.FullPath);
    }
}

TEST(DragText, ForeignTextsDoNotDecode)
{
    // Refused are a plain path, a wrong first character, a text one digit short of the two
    // numbers, a letter inside a number, and texts with no numbers at all.
    for (const char *text : {"/home/ann/a.jpg", "?00000000120000000345/a.jpg", "!0000000012000000034",
                             "!00000000x20000000345/a", "", "!"}) {
        // The struct starts with old values because a failed decode has to clear it, not leave the
        // caller with the previous item.
        TFileNameStruct item{QStringLiteral("stale"), 5, 6};
        EXPECT_FALSE(DecodeDragText(QString::fromUtf8(text), item)) << text;
        EXPECT_EQ(item.Id, -1);
        EXPECT_EQ(item.RefId, -1);
        EXPECT_TRUE(item.FullPath.isEmpty());
    }
}

TEST(Rectangles, ScaleRectToFit)
{
    // The third row, traced: 200 by 400 must shrink to a quarter to fit the height of 100, giving
    // 50 by 100. Centring adds (100 - 50) / 2 = 25 to the left edge, so x is 10 + 25 = 35 and y
    // stays 20.
    struct Case
    {
        QRect bounds;
        QRect content;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 400, 400), QRect(0, 0, 100, 50), QRect(150, 175, 100, 50)}, // never enlarged
        {QRect(0, 0, 100, 100), QRect(0, 0, 400, 200), QRect(0, 25, 100, 50)},
        {QRect(10, 20, 100, 100), QRect(0, 0, 200, 400), QRect(35, 20, 50, 100)},
        {QRect(0, 0, 3, 3), QRect(0, 0, 2, 1), QRect(0, 1, 2, 1)}, // (3-2)/2 = .5 rounds to 0, (3-1)/2 = 1
        {QRect(0, 0, 5, 5), QRect(0, 0, 0, 0), QRect(2, 2, 0, 0)}, // an empty content counts as 1 by 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScaleRectToFit(c.bounds, c.content), c.expected);

    const QRect r(10, 10, 20, 5);
    EXPECT_EQ(RectWidth(r), 20);
    EXPECT_EQ(RectHeight(r), 5);
    EXPECT_TRUE(PointInRect(QPoint(10, 10), r));
    // The right edge is left plus width, 10 + 20 = 30, and the bottom is 10 + 5 = 15.
    // QRect::right() would give 29, so QRect::contains() is no replacement for PointInRect.
    EXPECT_TRUE(PointInRect(QPoint(30, 15), r)); // the right and bottom edges count
    EXPECT_FALSE(PointInRect(QPoint(31, 15), r));
    EXPECT_FALSE(PointInRect(QPoint(9, 12), r));
}

TEST(FilterApp, NewestFolderWithAnExistingApplicationWins)
{
    test::ScopedEnvironment env;
    const QString root = env.DataHome() + "/Korvane/Frostvale/";
    QString path;
    EXPECT_FALSE(GetFilterAppPath(path));

    // Writes the settings of folder n but not the application they name. Which applications exist
    // is decided by the Touch calls further down.
    auto setUp = [&](int n, const QString &app) {
        const QString folder = root + QString::number(n);
        QDir().mkpath(folder);
        TIniFile ini(folder + "/zt.ini");
        ASSERT_TRUE(ini.WriteString("QBPluginPath", "FilterFolder", env.Root() + "/apps/" + QString::number(n)));
        ASSERT_TRUE(ini.WriteString("QBPluginPath", "NameFilterApp", app));
    };
    setUp(3, "filter3");
    setUp(7, "filter7");
    setUp(9, "missing-app");    // its application is not there: passed over
    QDir().mkpath(root + "10"); // no settings file
    Touch(env.Root() + "/apps/3/filter3");
    Touch(env.Root() + "/apps/7/filter7");
    // Folder 10 has no settings and folder 9 names an application that is absent, so 7 is the
    // highest number that can be used.
    ASSERT_TRUE(GetFilterAppPath(path));
    EXPECT_EQ(path, env.Root() + "/apps/7/filter7");

    // The answer is not remembered: with the application of 7 gone, the next call looks at the
    // disk again and falls back to 3.
    QFile::remove(env.Root() + "/apps/7/filter7");
    ASSERT_TRUE(GetFilterAppPath(path));
    EXPECT_EQ(path, env.Root() + "/apps/3/filter3");
}

TEST(FileTests, NamesAndHooks)
{
    // The name db has no extension and stays a candidate, while catalog.db is refused for its
    // extension.
    struct Case
    {
        const char *name;
        bool scan;
    } cases[] = {
        {"a.jpg", true},  {".", false},          {"..", false},   {"THUMBS.DB", false},
        {"x.THB", false}, {"catalog.db", false}, {"noext", true}, {"db", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsScanCandidate(QString::fromUtf8(c.name)), c.scan) << c.name;

    // The temporary marks are looked for in the file name, not in the folders above it, and the
    // prefix must match in case.
    EXPECT_TRUE(IsTempFile("/tmp/qsvt_temp_123.jpg"));
    EXPECT_FALSE(IsTempFile("/tmp/QSVT_TEMP_123.jpg"));
    EXPECT_FALSE(IsTempFile("/qsvt_temp_/a.jpg"));
    EXPECT_TRUE(IsTempFile("/p/.a.jpg.part-Xy12Zq"));
    EXPECT_FALSE(IsTempFile("/p/.part-Xy12Zq/a.jpg"));

    // The image library decides by the file's extension and first bytes; the
    // name rules of the two programs differ only for ".db".
    const QString dir = test::MakeTempFolder("known");
    QImage picture(4, 4, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before it is saved.
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir + "/a.JPG", "JPEG"));
    ASSERT_TRUE(picture.save(dir + "/a.png", "PNG"));
    // This is a valid PNG, so only its temporary name can be the reason for refusing it below.
    ASSERT_TRUE(picture.save(dir + "/qsvt_temp_a.png", "PNG"));
    EXPECT_TRUE(IsKnownImageFile(dir + "/a.JPG"));
    EXPECT_FALSE(IsKnownImageFile(dir + "/a.txt"));
    EXPECT_FALSE(IsKnownImageFile(dir + "/Thumbs.db", TNameRules::Importer));
    EXPECT_FALSE(IsImageOrSafeFile(dir + "/a.jpg.enc", true)); // no trailer reader plugged in
    EXPECT_TRUE(IsRawExtension(".cr2"));
    EXPECT_FALSE(IsRawExtension(".jpg"));
    EXPECT_TRUE(IsImageOrSafeFile(dir + "/a.png", false));
    EXPECT_FALSE(IsImageOrSafeFile(dir + "/qsvt_temp_a.png", false));
    EXPECT_FALSE(IsImageOrSafeFile(dir + "/a.thb", true));

    // The hook judges the path alone, so the files under /p need not exist. Its yes is not enough:
    // good.enc is still refused when the second argument is false, and so is a name with the
    // temporary prefix.
    SetSafeTrailerTest([](const QString &path) { return path.endsWith("good.enc", Qt::CaseInsensitive); });
    EXPECT_TRUE(IsImageOrSafeFile("/p/good.ENC", true));
    EXPECT_FALSE(IsImageOrSafeFile("/p/good.enc", false));
    EXPECT_FALSE(IsImageOrSafeFile("/p/bad.enc", true));
    EXPECT_FALSE(IsImageOrSafeFile("/p/qsvt_temp_good.enc", true));
    // An empty function unplugs the hook, which would otherwise stay in force for later tests.
    SetSafeTrailerTest({});
    EXPECT_FALSE(IsImageOrSafeFile("/p/good.enc", true));
}

TEST(Paths, InfoRecsExistingParentAndFileTimes)
{
    test::ScopedEnvironment env;
    // The folder has to exist after the call, so a caller can write the file straight away.
    EXPECT_EQ(GetInfoRecsPath(), env.DataHome() + "/Korvane/Common/InfoRecs.ini");
    EXPECT_TRUE(QFileInfo(env.DataHome() + "/Korvane/Common").isDir());

    const QString base = test::MakeTempFolder();
    // The result is the topmost folder that is still missing, not the existing one above it: base
    // is there and a is not, so base/a/b/c/ gives base/a.
    EXPECT_EQ(GetExistingParentFolder(base + "/a"), base + "/a");
    EXPECT_EQ(GetExistingParentFolder(base + "/a/b/c/"), base + "/a");
    EXPECT_EQ(GetExistingParentFolder("/no-such-volume/x/y"), QStringLiteral("/no-such-volume"));
    EXPECT_EQ(GetExistingParentFolder("/"), QStringLiteral("/"));

    // The value -5 marks the variables as untouched, which shows that a failed call leaves c
    // alone.
    TDateTime c = -5, a = -5, w = -5;
    EXPECT_FALSE(GetFileDateTimes(base + "/missing", c, a, w));
    EXPECT_EQ(c, -5);
    Touch(base + "/f.jpg");
    ASSERT_TRUE(GetFileDateTimes(base + "/f.jpg", c, a, w));
    // Times are counted in days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_NEAR(w, DateTime::Now(), 1.0 / 24);
    EXPECT_GT(c, 0);
    EXPECT_GT(a, 0);
}

TEST(Programs, RunProgramVariants)
{
    const QString folder = test::MakeTempFolder();
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", "exit 7"}, 10000), 7);
    // The shell takes the word after the script as $0 and the folder as $1. The script compares
    // its working directory with that folder, and 0 means they match.
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", "test \"$(pwd)\" = \"$1\"", "sh", folder}, -1, folder), 0);
    EXPECT_EQ(RunProgram("/no/such/program", {}, 1000), -1);
    // Without a waiting time the answer is yes or no, not an exit code: -1 would count as true
    // here, and the 0 of /bin/true as false.
    EXPECT_FALSE(RunProgram("/no/such/program", {}));
    EXPECT_TRUE(RunProgram("/bin/true", {}));
}

TEST(TimeLog, SilentUntilSwitchedOn)
{
    ClearTimeLog();
    WriteTimeLog("start", 1, -1, "Safe", TimeLogElapsed(), 0);
    EXPECT_TRUE(TimeLogLines().isEmpty());
    SetTimeLogEnabled(true);
    WriteTimeLog("scan", 2, 3, "Safe Thread", 42, 9);
    // Switching the log off stops new lines but keeps the stored one readable.
    SetTimeLogEnabled(false);
    WriteTimeLog("after", 1, -1, "Safe", 50, 0);
    const QStringList lines = TimeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("scan"));
    EXPECT_TRUE(lines.first().contains("Safe Thread"));
    EXPECT_TRUE(lines.first().contains("step 3"));
    ClearTimeLog();
}

TEST(ExeInfo, VersionAndSystemTexts)
{
    TExeInfo info;
    // These texts follow the version of the program and must be changed together with it.
    EXPECT_EQ(info.Version(), QStringLiteral("1.2.0.0"));
    EXPECT_EQ(info.FileVersion(), QStringLiteral("1.2.0.0"));
    EXPECT_EQ(info.CompanyName(), QStringLiteral("Korvane"));
    EXPECT_EQ(info.OriginalFileName(), QStringLiteral("test_shared"));
    EXPECT_FALSE(info.ComputerName().isEmpty());
    EXPECT_FALSE(info.OSName().isEmpty());
    EXPECT_TRUE(info.TempDir().endsWith('/'));

    // PRETTY_NAME wins over NAME even when it comes second, and its quotes are removed. ID is no
    // substitute: a text with nothing else gives Unknown.
    struct Case
    {
        const char *text;
        const char *name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nID=fedora\n", "Fedora"},
        {"ID=unknown\n", "Unknown"},
        {"", "Unknown"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TExeInfo::OSNameFromOsRelease(QString::fromUtf8(c.text)), QString::fromUtf8(c.name));
}
