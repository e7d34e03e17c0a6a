/*
 * Pins down the text form of TCommaText: items go in through Add or FromText and come out through
 * Items or Text, while the value readers and setters work on those same items by the name before
 * the equals sign. Most tests walk a table and stream the input into the failure message, so that
 * a failing row can be told from its neighbours. The two hex helpers are covered at the end,
 * independently of the list.
 */
#include "shared/CommaText.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(CommaText, ItemsRoundTripThroughTheirText)
{
    // A null QString compares equal to an empty one, so the last row asks only that an empty item
    // in front keeps its place.
    const QStringList cases[] = {
        {},
        {QStringLiteral("a")},
        {QStringLiteral("Name=Value"), QStringLiteral("x=1")},
        {QStringLiteral("with blank"), QStringLiteral("tab\there"), QStringLiteral("comma,inside")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\""), QStringLiteral("\"\"")},
        {QStringLiteral("outer=\"inner=a,b\",c"), QStringLiteral("Übersicht=Größe")},
        {QString(), QStringLiteral("after-empty")},
    };
    for (const QStringList &items : cases) {
        TCommaText list;
        for (const QString &item : items)
            list.Add(item);
        EXPECT_EQ(TCommaText::FromText(list.Text()).Items(), items) << list.Text().toStdString();
    }
}

TEST(CommaText, WritesQuotesOnlyWhereNeeded)
{
    TCommaText list;
    list.Add(QStringLiteral("plain=1"));
    list.Add(QStringLiteral("a b"));
    list.Add(QStringLiteral("q\"q"));
    // A quote inside an item is doubled and the item is then quoted as a whole, so q"q becomes
    // "q""q". An equals sign alone needs no quotes.
    EXPECT_EQ(list.Text(), QStringLiteral("plain=1,\"a b\",\"q\"\"q\""));
    EXPECT_EQ(TCommaText().Text(), QString());
}

TEST(CommaText, ReadsTextsNoWriterMade)
{
    // A closing quote ends its item even without a comma behind it, so "x"tail gives two items.
    // Text of blanks gives no item, while two commas give three empty ones.
    struct Case
    {
        const char *text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a, b ,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}}, // an unquoted blank separates
        {"a,", {"a", ""}},   // a trailing comma leaves an empty item
        {"\"open quote,never closed", {"open quote,never closed"}},
        {"\"x\"tail,y", {"x", "tail", "y"}},
        {",,", {"", "", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCommaText::FromText(QString::fromUtf8(c.text)).Items(), c.items) << c.text;
}

TEST(CommaText, ValuesByNameAndEmptyValuesRemoveTheItem)
{
    TCommaText list = TCommaText::FromText(QStringLiteral("Width=10,height=20,Width=99"));
    // Names are found whatever their case: Height reads the item height=20.
    EXPECT_EQ(list.Value(QStringLiteral("Height")), QStringLiteral("20"));
    EXPECT_EQ(list.Value(QStringLiteral("Width")), QStringLiteral("10")); // the first one
    list.SetValue(QStringLiteral("Width"), QStringLiteral("11"));
    EXPECT_EQ(list.Text(), QStringLiteral("Width=11,height=20,Width=99"));
    // An empty value takes the whole item out instead of leaving "height=". For a name that is not
    // in the list the same call adds nothing.
    list.SetValue(QStringLiteral("height"), QString());
    list.SetValue(QStringLiteral("Missing"), QString());
    EXPECT_EQ(list.Text(), QStringLiteral("Width=11,Width=99"));
    // The first equals sign alone separates name and value, so Caption=a=b reads back as a=b.
    list.SetValue(QStringLiteral("Caption"), QStringLiteral("a=b"));
    EXPECT_EQ(TCommaText::FromText(list.Text()).Value(QStringLiteral("Caption")), QStringLiteral("a=b"));
}

TEST(CommaText, NumbersOutsideDecimalThirtyTwoBitsTakeTheDefault)
{
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus is applied.
    struct Case
    {
        const char *value;
        int expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -1},
        {"$1F", -1},
        {"0x10", -1},
        {"1e3", -1},
        {"", -1},
        {"12abc", -1},
        {"99999999999999999999", -1},
    };
    for (const Case &c : cases) {
        const TCommaText list = TCommaText::FromText(QStringLiteral("N=") + QString::fromUtf8(c.value));
        EXPECT_EQ(list.IntValue(QStringLiteral("N"), -1), c.expected) << c.value;
    }
    EXPECT_EQ(TCommaText().IntValue(QStringLiteral("N"), 200), 200);
}

TEST(CommaText, OnlyTheExactTextFalseIsFalse)
{
    // A missing name, an empty value and 0 all read as true, so absence cannot stand for a flag
    // that is off.
    struct Case
    {
        const char *text;
        bool expected;
    } cases[] = {
        {"B=FALSE", false}, {"B=TRUE", true}, {"B=false", true},  {"B=False", true},
        {"B=0", true},      {"", true},       {"B= FALSE", true}, // the blank ends the item: B is empty
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCommaText::FromText(QString::fromUtf8(c.text)).BoolValue(QStringLiteral("B")), c.expected) << c.text;
    TCommaText list;
    // SetBool writes capitals, the one spelling of FALSE that BoolValue recognises.
    list.SetBool(QStringLiteral("On"), true);
    list.SetBool(QStringLiteral("Off"), false);
    EXPECT_EQ(list.Text(), QStringLiteral("On=TRUE,Off=FALSE"));
}

TEST(CommaText, HexIsUpperCaseAndDamagedHexIsIgnoredWhole)
{
    // The length is passed because the data begins with a zero byte, which would end a plain C
    // string at once.
    EXPECT_EQ(BytesToHex(QByteArray("\x00\xAB\x7f", 3)), QStringLiteral("00AB7F"));
    struct Case
    {
        const char *hex;
        QByteArray bytes;
        bool found;
    } cases[] = {
        {"00AB7F", QByteArray("\x00\xAB\x7f", 3), true},
        {"00ab7f", QByteArray("\x00\xAB\x7f", 3), true},
        {"", QByteArray(), true},
        {"ABC", QByteArray(), false},
        {"00XY", QByteArray(), false},
        {"0 11", QByteArray(), false},
    };
    for (const Case &c : cases) {
        // Starting from the opposite answer makes the row fail if HexToBytes never sets the flag.
        // Empty text counts as found, which the empty bytes alone could not tell from damaged
        // text.
        bool found = !c.found;
        EXPECT_EQ(HexToBytes(QString::fromLatin1(c.hex), &found), c.bytes) << c.hex;
        EXPECT_EQ(found, c.found) << c.hex;
    }
}
