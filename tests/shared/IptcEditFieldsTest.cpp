/*
 * Tests the conversions between IPTC lists and the text shown in edit fields. Creators share one
 * line as comma text and must survive the way there and back unchanged, while keywords take one
 * line each.
 */
#include "shared/IptcEditFields.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(IptcEditFields, ByLineEntriesShowAsCommaText)
{
    const struct
    {
        QStringList entries;
        QString text;
    } cases[] = {
        {{}, ""},
        {{"Ana"}, "Ana"},
        {{"Vava Ruvu"}, "\"Vava Ruvu\""},
        {{"A", "B"}, "A,B"},
        {{""}, "\"\""},
        {{"Smith, J."}, "\"Smith, J.\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"A", "", "B"}, "A,,B"},
        {{" lead", "tab\there"}, "\" lead\",\"tab\there\""},
    };
    // Blanks, tabs, commas and quotes force an entry into quotes, with inner quotes doubled. A
    // single empty entry becomes "" to differ from an empty list, but between others it stays
    // bare, as in A,,B.
    for (const auto &c : cases) {
        EXPECT_EQ(ByLineToText(c.entries), c.text) << c.text.toStdString();
        // An unedited creator field gives back exactly the entries it showed.
        EXPECT_EQ(TextToByLine(c.text), c.entries) << c.text.toStdString();
    }
}

TEST(IptcEditFields, TypedCreatorTextBecomesEntries)
{
    const struct
    {
        QString text;
        QStringList entries;
    } cases[] = {
        // Without commas and quotes: one entry exactly as typed, blanks included.
        {"Vava Ruvu", {"Vava Ruvu"}},
        {"  Ana  Ruiz ", {"  Ana  Ruiz "}},
        {"A, B", {"A", "B"}},
        {"\"Ruiz, Ana\", Bo", {"Ruiz, Ana", "Bo"}},
        {"\"open", {"open"}},
        {"\"Ana\" Ruiz,Bo", {"Ana Ruiz", "Bo"}},
        {",", {"", ""}},
    };
    // Blanks after a comma are dropped, an unclosed quote runs to the end, and text after a
    // closing quote joins the entry.
    for (const auto &c : cases)
        EXPECT_EQ(TextToByLine(c.text), c.entries) << c.text.toStdString();
}

TEST(IptcEditFields, MemoLinesWithoutBlankLines)
{
    // Lines with nothing but blanks are dropped, while the others keep their outer blanks.
    EXPECT_EQ(MemoLinesToKeywords("Beach\n  Sea \n\n   \nSun\n"), QStringList({"Beach", "  Sea ", "Sun"}));
    EXPECT_EQ(MemoLinesToKeywords("Beach\r\nSun"), QStringList({"Beach", "Sun"}));
    EXPECT_TRUE(MemoLinesToKeywords("").isEmpty());
}
