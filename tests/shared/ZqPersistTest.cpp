/*
 * A list of strings is kept in one section of an INI file as numbered values, Item1 and up. The
 * tests change the list in memory, save it, and then look at the file both through a list object
 * and through the INI reader directly. Loading replaces what is in memory, and saving makes the
 * section match the list exactly, without touching its neighbours.
 */
#include "shared/ZqPersist.h"
#include "platform/IniFile.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

QString IniPath()
{
    return test::MakeTempFolder(QStringLiteral("persist")) + QStringLiteral("/lists.ini");
}

} // namespace

TEST(StrPersist, MissingFileLoadsEmptyAndSaveCreatesIt)
{
    const QString path = IniPath();
    TStrPersist persist(path, QStringLiteral("Keywords"));
    // Loading from a file that does not exist must still drop this entry.
    persist.Strings() << QStringLiteral("stale");
    persist.Load();
    EXPECT_EQ(persist.GetCount(), 0);
    EXPECT_FALSE(persist.Exists());

    // Characters outside ASCII and spaces at both ends have to survive the way through the file.
    persist.Strings() << QStringLiteral("beach") << QStringLiteral("Größe") << QStringLiteral(" padded ");
    ASSERT_TRUE(persist.Save());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(persist.Exists());

    // The section is found although its name is written in another letter case.
    TStrPersist other(path, QStringLiteral("keywords"));
    other.Reload();
    EXPECT_EQ(other.Strings(), QStringList({"beach", "Größe", " padded "}));
}

TEST(StrPersist, AnEmptyStringEndsTheLoadedList)
{
    const QString path = IniPath();
    TStrPersist persist(path, QStringLiteral("Favorites"));
    // All three values are written, but loading stops at the first empty one, so b stays in the
    // file and is not read back.
    persist.Strings() << QStringLiteral("a") << QString() << QStringLiteral("b");
    ASSERT_TRUE(persist.Save());
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Favorites")), QStringList({"Item1", "Item2", "Item3"}));
    persist.Load();
    EXPECT_EQ(persist.Strings(), QStringList({"a"}));
}

TEST(StrPersist, ShorterSaveRemovesTheSurplusAndLeavesOtherSections)
{
    const QString path = IniPath();
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("1")));
    // A value that does not follow the numbering is removed by the save too, not just the surplus
    // items.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("MAIN_VISIBLE"), QStringLiteral("Stray"), QStringLiteral("y")));
    TStrPersist persist(path, QStringLiteral("MAIN_VISIBLE"));
    persist.Strings() << "1"
                      << "2"
                      << "3"
                      << "4";
    ASSERT_TRUE(persist.Save());
    // Going from four entries to one must delete Item2 to Item4, or the next load would bring them
    // back.
    persist.Strings() = QStringList({"only"});
    ASSERT_TRUE(persist.Save());
    EXPECT_EQ(ini.ReadSection(QStringLiteral("MAIN_VISIBLE")), QStringList({"Item1"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("x")), QStringLiteral("1"));

    // An empty list removes the section itself, so Exists turns false.
    persist.Strings().clear();
    ASSERT_TRUE(persist.Save());
    EXPECT_FALSE(persist.Exists());
    EXPECT_EQ(ini.ReadSections(), QStringList({"Other"}));
}

TEST(StrPersist, LineBreaksCannotAddValues)
{
    const QString path = IniPath();
    TStrPersist persist(path, QStringLiteral("Keywords"));
    // Written as they stand, these breaks would start a new section and a new value. Each break
    // becomes one space, and a carriage return with its line feed counts as one break.
    persist.Strings() << QStringLiteral("two\nlines") << QStringLiteral("x\r\n[Other]\r\nItem9=z");
    ASSERT_TRUE(persist.Save());
    persist.Load();
    EXPECT_EQ(persist.Strings(), QStringList({"two lines", "x [Other] Item9=z"}));
    EXPECT_EQ(TIniFile(path).ReadSections(), QStringList({"Keywords"}));
}
