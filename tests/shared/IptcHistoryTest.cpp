/*
 * Exercises preset lists, one per IPTC edit field, that are kept as numbered rows in sections of
 * an ini file. A history is first pointed at its file with SetFileName; after that SetPresets,
 * Accept and AddKeywords change a list and Presets reads it back. The first test also opens the
 * same file separately, so changes must reach the disk without a save call. The static lookups at
 * the end work on plain string lists and need no file.
 */
#include "shared/IptcHistory.h"
#include "platform/IniFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

QString HistoryFile()
{
    return MakeTempFolder("iptc-history") + "/importer.ini";
}

} // namespace

TEST(IptcHistory, ListsLiveInTheirSectionsOfTheNamedFile)
{
    const QString file = HistoryFile();
    WriteTestFile(file, "[Options]\nLanguage=English\n"
                        "[Creator]\nItem1=Ana Ruiz\nItem2=Bo\n"
                        "[Keywords]\nItem1=Beach\n");
    TIptcHistory history;
    history.SetFileName(file);
    EXPECT_EQ(history.Presets(efCreator), QStringList({"Ana Ruiz", "Bo"}));
    EXPECT_EQ(history.Presets(efKeywords), QStringList({"Beach"}));
    EXPECT_TRUE(history.Presets(efCaption).isEmpty());

    ASSERT_TRUE(history.Accept(efCaption, "Sunset"));
    ASSERT_TRUE(history.Accept(efCopyright, "(c) Ana"));
    ASSERT_TRUE(history.Accept(efTitle, "Pier"));
    ASSERT_TRUE(history.Accept(efLocation, "Harbour"));
    ASSERT_TRUE(history.AddKeywords({"Sun"}));

    // The history is still alive here, so this reader sees the new rows only if each accepted text
    // was written at once.
    const TIniFile ini(file);
    for (const auto &[section, value] : {std::pair{"Caption", "Sunset"}, std::pair{"CopyRight", "(c) Ana"},
                                         std::pair{"Title", "Pier"}, std::pair{"Location", "Harbour"}})
        EXPECT_EQ(ini.ReadString(section, "Item1"), value) << section;
    // Rows count from Item1, which Beach already holds, so the added keyword lands in Item2.
    EXPECT_EQ(ini.ReadString("Keywords", "Item2"), "Sun");
    // The importer's own settings in the same file stay.
    EXPECT_EQ(ini.ReadString("Options", "Language"), "English");

    TIptcHistory again;
    again.SetFileName(file);
    EXPECT_EQ(again.Presets(efKeywords), QStringList({"Beach", "Sun"}));
    EXPECT_EQ(again.Presets(efTitle), QStringList({"Pier"}));
}

TEST(IptcHistory, MissingFileGivesEmptyPresets)
{
    TIptcHistory history;
    history.SetFileName(MakeTempFolder("iptc-history-none") + "/absent/InfoRecs.ini");
    for (int field = 0; field < k_IptcEditFieldCount; ++field)
        EXPECT_TRUE(history.Presets(static_cast<TIptcEditField>(field)).isEmpty());
}

TEST(IptcHistory, AcceptedTextIsHeldOnceAndRowsStayInPlace)
{
    TIptcHistory history;
    history.SetFileName(HistoryFile());
    ASSERT_TRUE(history.SetPresets(efCreator, {" Ana ", "Bo", "", "Cy", "Bo"}));
    EXPECT_EQ(history.Presets(efCreator), QStringList({" Ana ", "Bo", "Cy", "Bo"})) << "blank rows dropped";

    // Accepting a text tidies the whole list: the padded first row is trimmed and the second copy
    // of the accepted text goes, while its first copy keeps row 1.
    history.Accept(efCreator, "  Bo ");
    EXPECT_EQ(history.Presets(efCreator), QStringList({"Ana", "Bo", "Cy"}));
    history.Accept(efCreator, "Di");
    EXPECT_EQ(history.Presets(efCreator), QStringList({"Ana", "Bo", "Cy", "Di"}));
    history.Accept(efCreator, "   ");
    EXPECT_EQ(history.Presets(efCreator).size(), 4);
}

TEST(IptcHistory, KeywordsLeftInTheMemoJoinTheList)
{
    TIptcHistory history;
    history.SetFileName(HistoryFile());
    history.SetPresets(efKeywords, {"Sea"});
    // Comparison is by trimmed text but case-sensitive: the padded Sea is already held, while sea
    // counts as a new keyword.
    history.AddKeywords({" Sea ", "Sun ", "", "sea"});
    EXPECT_EQ(history.Presets(efKeywords), QStringList({"Sea", "Sun", "sea"}));
}

TEST(IptcHistory, PresetLookups)
{
    const QStringList rows{"Harbour", "Hill", "hills", "Lake"};
    EXPECT_EQ(TIptcHistory::FindPresetRow(rows, "Hi"), 1);
    EXPECT_EQ(TIptcHistory::FindPresetRow(rows, "hi"), 2) << "case-sensitive";
    EXPECT_EQ(TIptcHistory::FindPresetRow(rows, "X"), -1);
    EXPECT_EQ(TIptcHistory::FindPresetRow(rows, ""), 0);

    const struct
    {
        QStringList lines;
        QStringList expected;
    } cases[] = {
        {{"Beach", "  Sea "}, {"Beach", "  Sea "}},
        {{"sea"}, {"sea", "Sea"}},
        {{"Beach", ""}, {"Beach", "Sea"}},
        {{""}, {"Sea"}},
    };
    // A padded row counts as a match and keeps its blanks, and an empty row is not left in front
    // of the new keyword.
    for (const auto &c : cases)
        EXPECT_EQ(TIptcHistory::AddKeywordPreset(c.lines, "Sea"), c.expected) << c.lines.join('|').toStdString();
}
