/*
 * TIniFile is run against real files and checked both through its own reads and through the raw
 * bytes on disk. Together the tests fix its rules: names match without regard to case, the first
 * of several duplicates is read, unknown lines survive a write, and a refused write changes
 * nothing. The last test has a child process and this one write to the same file at once, which
 * works only if each update starts from the file's current content.
 */
#include "platform/IniFile.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::ReadTestFile;
using korvane::test::WriteTestFile;

namespace {

// Shared by the child and the test that counts its keys, so both sides agree on the total.
constexpr int k_KeysPerProcess = 40;

// Opened without text translation, so line endings can be compared as stored. A file that cannot
// be opened reads as empty.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Just names a file and does not create it. Each call asks for a temporary folder, so a test that
// needs the path twice has to keep it.
QString IniPath(const QString &name = QStringLiteral("test.ini"))
{
    return test::MakeTempFolder(QStringLiteral("ini")) + QLatin1Char('/') + name;
}

} // namespace

// Writes its keys one by one, each a separate read-change-replace of the file.
KV_TEST_CHILD(IniWriter)
{
    // The first argument is the file, the second a key prefix that keeps this process's keys apart
    // from the parent's.
    TIniFile ini(args.value(0));
    for (int i = 0; i < k_KeysPerProcess; ++i)
        if (!ini.WriteInteger(QStringLiteral("Shared"), args.value(1) + QString::number(i), i))
            return 1;
    return 0;
}

TEST(IniFile, RoundTripsAndDefaults)
{
    TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("Main", "Missing", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(ini.ReadInteger("Main", "Missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Main", "Missing", true));
    // Reading a missing key returns the default and does not create its section.
    EXPECT_FALSE(ini.SectionExists("Main"));

    ASSERT_TRUE(ini.WriteString("Main", "Text", " spaced value "));
    ASSERT_TRUE(ini.WriteString("Main", "Unicode", QStringLiteral("Größe ✓")));
    ASSERT_TRUE(ini.WriteInteger("Main", "Number", -42));
    ASSERT_TRUE(ini.WriteBool("Other", "Flag", true));
    // Written after the Other section exists, yet it joins Main, as the bytes below show.
    ASSERT_TRUE(ini.WriteString("Main", "Empty", QString()));

    TIniFile again(ini.FileName()); // nothing is cached between objects
    EXPECT_EQ(again.ReadString("Main", "Text"), QStringLiteral(" spaced value "));
    EXPECT_EQ(again.ReadString("MAIN", "text"), QStringLiteral(" spaced value "));
    EXPECT_EQ(again.ReadString("Main", "Unicode"), QStringLiteral("Größe ✓"));
    EXPECT_EQ(again.ReadInteger("Main", "Number", 0), -42);
    EXPECT_TRUE(again.ReadBool("Other", "Flag", false));
    EXPECT_TRUE(again.ValueExists("Main", "Empty"));
    // A key that is present but empty wins over the default.
    EXPECT_EQ(again.ReadString("Main", "Empty", "dflt"), QString());
    EXPECT_EQ(again.ReadSection("Main"), QStringList({"Text", "Unicode", "Number", "Empty"}));
    EXPECT_EQ(again.ReadSections(), QStringList({"Main", "Other"}));
    EXPECT_EQ(ReadAll(ini.FileName()),
              QByteArray("[Main]\nText= spaced value \nUnicode=Größe ✓\nNumber=-42\nEmpty=\n\n[Other]\nFlag=1\n"));
}

TEST(IniFile, IntegersAsWritten)
{
    TIniFile ini(IniPath());
    struct Case
    {
        const char *text;
        int expected;
    } cases[] = {
        {"12", 12},
        {" 12 ", 12},
        {"-5", -5},
        {"$1F", 31},
        {"0x10", 16},
        {"abc", -1},
        {"12abc", -1},
        {"", -1},
        {"99999999999", -1},
        {"$FFFFFFFF", -1},
        {"$", -1},
        {"1", 1},
        {"2147483647", 2147483647},
    };
    // -1 is the default passed in, so it stands for text not accepted as a number: "12abc" has
    // trailing letters and 99999999999 exceeds the largest int, 2147483647. "$" and "0x" mark
    // hexadecimal, so $1F is 1 x 16 + 15 = 31.
    for (const Case &c : cases) {
        ASSERT_TRUE(ini.WriteString("N", "v", QString::fromUtf8(c.text)));
        EXPECT_EQ(ini.ReadInteger("N", "v", -1), c.expected) << c.text;
    }
    ASSERT_TRUE(ini.WriteString("N", "v", "0"));
    EXPECT_FALSE(ini.ReadBool("N", "v", true));
    ASSERT_TRUE(ini.WriteString("N", "v", "yes")); // not a number: the default
    EXPECT_TRUE(ini.ReadBool("N", "v", true));
}

TEST(IniFile, ForeignLinesAreKeptAndKeysGoIntoTheirSection)
{
    const QString path = IniPath();
    // Starts with a UTF-8 byte order mark and uses CRLF line endings, neither of which may hide
    // the first line or section.
    WriteTestFile(path, "\xEF\xBB\xBF; written by hand\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny = 2\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "x"), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("B", "y"), QStringLiteral(" 2")); // the key is trimmed, the value is not
    ASSERT_TRUE(ini.WriteString("A", "z", "3"));
    ASSERT_TRUE(ini.WriteString("B", "Y", "4"));
    // The rewrite drops the mark and ends lines with LF, but keeps the comment. z goes after A's
    // last key, before the blank line, and Y replaces the line of y with the new spelling.
    EXPECT_EQ(ReadAll(path), QByteArray("; written by hand\n[A]\nx=1\nz=3\n\n[B]\nY=4\n"));
}

TEST(IniFile, DuplicateNamesReadTheFirst)
{
    const QString path = IniPath();
    WriteTestFile(path, "[S]\nk=first\nk=second\n[s]\nk=third\nm=4\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k"), QStringLiteral("first"));
    // [s] counts as a second section of the same name, so its keys are not seen.
    EXPECT_FALSE(ini.ValueExists("S", "m"));
    ASSERT_TRUE(ini.DeleteKey("S", "K"));
    // Deleting has to remove both k lines of the section; otherwise "second" would now be found.
    EXPECT_FALSE(ini.ValueExists("S", "k"));
    ASSERT_TRUE(ini.EraseSection("s"));
    EXPECT_FALSE(ini.SectionExists("S"));
    // Erasing removes [S] and [s] together, not just the first match.
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(IniFile, EraseAndDelete)
{
    TIniFile ini(IniPath());
    ASSERT_TRUE(ini.WriteString("Keep", "a", "1"));
    ASSERT_TRUE(ini.WriteString("Gone", "b", "2"));
    ASSERT_TRUE(ini.WriteString("Gone", "c", "3"));
    ASSERT_TRUE(ini.WriteString("Keep", "d", "4"));
    ASSERT_TRUE(ini.DeleteKey("Keep", "a"));
    // Removing a key or section that is not there counts as success.
    ASSERT_TRUE(ini.DeleteKey("Keep", "missing"));
    ASSERT_TRUE(ini.EraseSection("Gone"));
    ASSERT_TRUE(ini.EraseSection("NeverThere"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Keep"}));
    EXPECT_EQ(ini.ReadSectionValues("Keep"), QStringList({"d=4"}));
}

TEST(IniFile, BadNamesAndValuesWriteNothing)
{
    TIniFile ini(IniPath());
    ASSERT_TRUE(ini.WriteString("S", "k", "v"));
    const QByteArray before = ReadAll(ini.FileName());
    // A line break in a value would add lines of its own to the file, here a whole new section.
    EXPECT_FALSE(ini.WriteString("S", "k", "line\n[Injected]\nx=1"));
    // An equals sign in a key would make the line a=b=v, which can be read as key a.
    EXPECT_FALSE(ini.WriteString("S", "a=b", "v"));
    EXPECT_FALSE(ini.WriteString("S", "", "v"));
    EXPECT_FALSE(ini.WriteString("S]x", "k", "v"));
    EXPECT_FALSE(ini.WriteString("", "k", "v"));
    EXPECT_EQ(ReadAll(ini.FileName()), before);

    // A missing folder is not created: writing fails, while reading gives the default.
    TIniFile nowhere(test::MakeTempFolder() + QStringLiteral("/missing/folder/x.ini"));
    EXPECT_FALSE(nowhere.WriteString("S", "k", "v"));
    EXPECT_EQ(nowhere.ReadString("S", "k", "d"), QStringLiteral("d"));
}

TEST(IniFile, TwoProcessesUpdatingOneFileLoseNoKey)
{
    const QString path = IniPath();
    const qint64 child = test::StartChild(QStringLiteral("IniWriter"), {path, QStringLiteral("Child")});
    ASSERT_GT(child, 0);
    TIniFile ini(path);
    // Runs while the child is writing. If both read the file and then both replaced it, the later
    // one would wipe out the other's new key.
    for (int i = 0; i < k_KeysPerProcess; ++i)
        ASSERT_TRUE(ini.WriteInteger("Shared", QStringLiteral("Parent") + QString::number(i), i));
    // The child must have finished before the keys are counted; a nonzero result means one of its
    // writes failed.
    ASSERT_EQ(test::WaitChild(child), 0);

    const QStringList keys = ini.ReadSection("Shared");
    EXPECT_EQ(keys.size(), 2 * k_KeysPerProcess);
    for (int i = 0; i < k_KeysPerProcess; ++i) {
        EXPECT_EQ(ini.ReadInteger("Shared", QStringLiteral("Parent") + QString::number(i), -1), i);
        EXPECT_EQ(ini.ReadInteger("Shared", QStringLiteral("Child") + QString::number(i), -1), i);
    }
    // Only the file and its lock: no temporary file was left behind.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 2);
}
