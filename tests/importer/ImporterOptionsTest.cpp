/*
 * Checks how the importer's options travel between an INI file and TImporterOptions. Most tests
 * write a small INI text, load it, and compare the fields; those that save then read the file
 * back, by key or through a second options object. Lists are stored as a COUNT with entries
 * VALUE0, VALUE1 and so on, and only the entries below COUNT belong to the list. The remaining
 * tests cover the first copy of the shipped file, the folder suggestion and the shipped settings
 * themselves.
 */
#include "importer/ImporterOptions.h"

#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The file name is fixed, so a second file needs a folder of its own. The path is returned because
// some tests open, rewrite or copy the file later.
QString IniIn(const QString &folder, const QByteArray &text)
{
    const QString path = folder + QStringLiteral("/importer.ini");
    WriteTestFile(path, text);
    return path;
}

} // namespace

TEST(ImporterOptions, MissingKeysGiveTheirDefaultsAndKeepTheCurrentNumbers)
{
    ScopedEnvironment env;
    const TIniFile ini(IniIn(MakeTempFolder(), "[MAIN]\nLAST_PATH=/media/card\n"));
    TImporterOptions options;
    options.MinClusterCount = 7; // a value from an earlier read stays
    // Both flags start as the opposite of their defaults, so the true values expected below can
    // only come from Load. A missing boolean key resets its field, while a missing number leaves
    // the field alone.
    options.Autorun = false;
    options.DeleteAfterCopy = false;
    options.Load(ini);
    EXPECT_TRUE(options.Autorun);
    EXPECT_FALSE(options.SilentAutorun);
    EXPECT_TRUE(options.KeepFolders);
    EXPECT_FALSE(options.LoadExif);
    EXPECT_EQ(options.MinClusterCount, 7);
    // Not the field set to 7 above: the names differ by one letter. This one was not touched and
    // still shows its initial value.
    EXPECT_EQ(options.MinClustersCount, 10);
    EXPECT_EQ(options.ClusterMul, 5);
    EXPECT_EQ(options.ClusterAlgo, 4);
    EXPECT_EQ(options.TypeMark, 1);
    EXPECT_TRUE(options.DeleteAfterCopy);
    EXPECT_TRUE(options.AutoCopyMess);
    EXPECT_TRUE(options.RunSafe);
    EXPECT_EQ(options.LastPath, QStringLiteral("/media/card"));
    // The dialog needs a current pattern of each kind.
    EXPECT_EQ(options.FilePatterns, QStringList{TImporterOptions::k_DefaultFilePattern});
    EXPECT_EQ(options.FolderPattern, TImporterOptions::k_DefaultFolderPattern);
}

TEST(ImporterOptions, BooleansAreTrueForAnyNumberButZero)
{
    ScopedEnvironment env;
    // Each value is the reverse of that option's default, so a key that went unread would show up
    // as a failure. The lower-case section and key of the last entry also show that names match
    // regardless of case.
    const TIniFile ini(IniIn(MakeTempFolder(), "[MAIN]\nCB_AUTORUN=0\nCB_SILENT_AUTORUN=2\nCHECKBOX1=0\n"
                                               "CHECKBOX2=-1\n[copy]\ndeleteaftercopy=0\n"));
    TImporterOptions options;
    options.Load(ini);
    EXPECT_FALSE(options.Autorun);
    EXPECT_TRUE(options.SilentAutorun);
    EXPECT_FALSE(options.KeepFolders);
    EXPECT_TRUE(options.LoadExif);
    EXPECT_FALSE(options.DeleteAfterCopy);
}

TEST(ImporterOptions, ListWithABlankEntryLoadsTheOthersAndSavesTheShorterCount)
{
    ScopedEnvironment env;
    // COUNT=3 covers VALUE0 to VALUE2. The first is trimmed and the blank second is skipped, which
    // leaves two entries. Saving numbers them afresh, so /data/photos moves from VALUE2 to VALUE1
    // and COUNT becomes 2.
    const QString path = IniIn(MakeTempFolder(), "[IMPORT_FOLDERS]\nCOUNT=3\nVALUE0= /home/ann/Pictures \nVALUE1=  \n"
                                                 "VALUE2=/data/photos\nVALUE3=/beyond/count\n");
    TIniFile ini(path);
    TImporterOptions options;
    options.Load(ini);
    EXPECT_EQ(options.ImportFolders, (QStringList{"/home/ann/Pictures", "/data/photos"}));
    ASSERT_TRUE(options.Save(ini));
    EXPECT_EQ(ini.ReadInteger("IMPORT_FOLDERS", "COUNT", -1), 2);
    EXPECT_EQ(ini.ReadString("IMPORT_FOLDERS", "VALUE1"), QStringLiteral("/data/photos"));
    // The section is not erased: what lies beyond COUNT stays and is ignored.
    EXPECT_EQ(ini.ReadString("IMPORT_FOLDERS", "VALUE3"), QStringLiteral("/beyond/count"));
}

TEST(ImporterOptions, SaveWritesTheOwnKeysAndLeavesTheReadOnlyNumbers)
{
    ScopedEnvironment env;
    const QString path = IniIn(MakeTempFolder(), "[MAIN]\nMIN_CLUSTER_COUNT=9\n");
    TIniFile ini(path);
    TImporterOptions options;
    options.Load(ini);
    // Changed only in memory: Save does not write this number, so the file must still hold 9
    // afterwards.
    options.MinClusterCount = 3;
    options.Autorun = false;
    options.SilentAutorun = true;
    options.KeepFolders = false;
    options.SortUp = true;
    options.Slider = 120;
    options.RunSafe = false;
    options.FilePatterns = {"IMG_[####]", "[name]"};
    options.FilePattern = "[date]_[name]"; // typed, not yet in the list
    ASSERT_TRUE(options.Save(ini));

    EXPECT_EQ(ini.ReadString("MAIN", "CB_AUTORUN"), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("MAIN", "CB_SILENT_AUTORUN"), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("MAIN", "CHECKBOX1"), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("MAIN", "SORT_UP"), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadInteger("MAIN", "Slider", 0), 120);
    EXPECT_EQ(ini.ReadString("COPY", "RunSafe"), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadInteger("MAIN", "MIN_CLUSTER_COUNT", 0), 9);
    EXPECT_FALSE(ini.ValueExists("MAIN", "LAST_PATH"));

    TImporterOptions again;
    again.Load(ini);
    // Save puts the typed pattern in front of the two listed ones, and after loading, that first
    // entry is the current pattern again.
    EXPECT_EQ(again.FilePatterns, (QStringList{"[date]_[name]", "IMG_[####]", "[name]"}));
    EXPECT_EQ(again.FilePattern, QStringLiteral("[date]_[name]"));
}

TEST(ImporterOptions, CurrentTextAlreadyHeldIsNotAddedTwice)
{
    ScopedEnvironment env;
    TIniFile ini(IniIn(MakeTempFolder(), ""));
    QStringList list{"[DATE]", "[name]"};
    // The current text is compared without regard to case, so [date] matches the held [DATE]. The
    // list keeps its spelling and order, and COUNT stays 2 instead of growing to 3.
    ASSERT_TRUE(WriteIniList(ini, "FOLDER_PATTERN", list, "[date]"));
    EXPECT_EQ(list, (QStringList{"[DATE]", "[name]"}));
    EXPECT_EQ(ini.ReadInteger("FOLDER_PATTERN", "COUNT", -1), 2);
}

TEST(ImporterOptions, EntryWithALineBreakIsDroppedAndReported)
{
    ScopedEnvironment env;
    const QString path = IniIn(MakeTempFolder(), "[IMPORT_FOLDERS]\nCOUNT=2\nVALUE0=/old/a\nVALUE1=/old/b\n");
    TIniFile ini(path);
    // An INI value ends with its line, so an entry containing a line break cannot be stored whole.
    QStringList list{"/photos/new\nline", "/photos/kept"};
    // False reports the dropped entry, not a write that was given up: the other entry is still
    // saved. The caller's list loses the bad entry too, so it matches the file.
    EXPECT_FALSE(WriteIniList(ini, "IMPORT_FOLDERS", list, QString()));
    // COUNT and the entries agree: no old entry slips back in under the count.
    QStringList read;
    ReadIniList(ini, "IMPORT_FOLDERS", read);
    // Had COUNT stayed at 2, the old VALUE1, /old/b, would have been read after the kept entry.
    EXPECT_EQ(read, QStringList{"/photos/kept"});
    EXPECT_EQ(list, QStringList{"/photos/kept"});
}

TEST(ImporterOptions, FreshUserGetsACopyOfTheShippedFile)
{
    ScopedEnvironment env;
    const QString program = IniIn(MakeTempFolder("program"), "[MAIN]\nCB_AUTORUN=0\n");
    const QString common = env.DataHome() + QStringLiteral("/Korvane/Common/importer.ini");
    ASSERT_FALSE(QFileInfo::exists(common));
    ASSERT_TRUE(TImporterOptions::EnsureCopied(common, program));
    EXPECT_EQ(ReadTestFile(common), QByteArray("[MAIN]\nCB_AUTORUN=0\n"));

    // An existing file is never overwritten.
    WriteTestFile(program, "[MAIN]\nCB_AUTORUN=1\n");
    // The call succeeds here without copying anything. The shipped file now says 1, so the 0 read
    // below proves that the user's file was kept.
    ASSERT_TRUE(TImporterOptions::EnsureCopied(common, program));
    EXPECT_EQ(ReadTestFile(common), QByteArray("[MAIN]\nCB_AUTORUN=0\n"));
}

TEST(ImporterOptions, MissingShippedFileLeavesEveryDefault)
{
    ScopedEnvironment env;
    const QString common = env.DataHome() + QStringLiteral("/Korvane/Common/importer.ini");
    EXPECT_FALSE(TImporterOptions::EnsureCopied(common, MakeTempFolder() + QStringLiteral("/importer.ini")));
    TImporterOptions options;
    // No file exists at this path, and loading it must act like loading an empty one.
    options.Load(TIniFile(common));
    EXPECT_TRUE(options.Autorun);
    EXPECT_EQ(options.FilePattern, TImporterOptions::k_DefaultFilePattern);
}

TEST(ImporterOptions, SubFolderSuggestionExpandsTheCurrentFolderPattern)
{
    TImporterOptions options;
    options.FolderPatterns = {"[year4]/[month]", "[date]"};
    // The expected text follows the first pattern in the list: [year4] becomes 2008 and [month]
    // becomes 03, padded to two digits. The second pattern plays no part.
    EXPECT_EQ(options.SubFolderSuggestion(DateTime::Encode(2008, 3, 5)), QStringLiteral("2008/03"));
}

TEST(ImporterOptions, ShippedSettingsOfferPatternsOfBothKinds)
{
    // Reads the real shipped file instead of a text made by the test. Its existence is asserted
    // first, since a missing file would read like one without keys.
    ASSERT_TRUE(QFileInfo::exists(TImporterOptions::ProgramIniPath()));
    const TIniFile ini(TImporterOptions::ProgramIniPath());
    QStringList files;
    QStringList folders;
    ReadIniList(ini, "FILE_PATTERN", files);
    ReadIniList(ini, "FOLDER_PATTERN", folders);
    EXPECT_FALSE(files.isEmpty());
    EXPECT_FALSE(folders.isEmpty());
    // The fallback is false, so true can only come from a key that is present in the shipped file.
    EXPECT_TRUE(ini.ReadBool("MAIN", "CB_AUTORUN", false));
}
