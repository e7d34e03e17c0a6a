/*
 * Covers the path from language files to displayed text. LoadLanguages lists the .lng files of a
 * folder that carry a language id, selecting an entry by name, index or system locale loads its
 * texts, and the GetText functions look keys up, answering the key itself when there is no usable
 * text. Listing and loading are separate steps, so a listed file can be gone by the time it is
 * selected. The last tests cover formatting with checked placeholders, alone and on a looked-up
 * text.
 */
#include "shared/MultiLang.h"
#include "shared/ProgramContext.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::ReadTestFile;
using korvane::test::WriteTestFile;

namespace {

// The test framework builds a new fixture for every test, so each one starts with its own folder
// and a language object that has loaded nothing.
class MultiLangTest : public ::testing::Test
{
protected:
    QString m_folder = test::MakeTempFolder(QStringLiteral("lng"));
    TMultiLangObj m_lang;

    QString File(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
};

} // namespace

TEST_F(MultiLangTest, EmptyFolderOffersNothingAndKeepsTheName)
{
    m_lang.LoadLanguages(m_folder);
    EXPECT_EQ(m_lang.LanguageCount(), 0);
    EXPECT_EQ(m_lang.LanguageName(), TMultiLangObj::k_NoLanguage);
    EXPECT_EQ(m_lang.LanguageIndex(), -1);
    EXPECT_EQ(m_lang.GetTextW(QStringLiteral("cap_ok")), QStringLiteral("cap_ok"));
}

TEST_F(MultiLangTest, LanguageIdMustStandInTheFirst1024Bytes)
{
    // Early: found. Late: the line begins past byte 1024. Short: read whole.
    WriteTestFile(File("a_early.lng"), "languageid=Early\n" + QByteArray(2000, 'x') + "\n");
    // The first line takes 2 + 1030 + 1 = 1033 bytes, so the id line starts at offset 1033 and is
    // not found.
    WriteTestFile(File("b_late.lng"), "k=" + QByteArray(1030, 'x') + "\nlanguageid=Late\n");
    // The id stands at the very end, after a CR LF line and without a line break of its own.
    WriteTestFile(File("c_short.lng"), "cap_a=A\r\nlanguageid=Short");
    // Both the file extension and the id key are matched without regard to case.
    WriteTestFile(File("d_CAPS.LNG"), "LanguageID=Caps\n");
    WriteTestFile(File("e_other.txt"), "languageid=Other\n");
    WriteTestFile(File("f_noid.lng"), "cap_a=A\n");
    // A folder may carry a matching name; it must not be listed as a language.
    QDir(m_folder).mkdir(QStringLiteral("g_folder.lng"));

    m_lang.LoadLanguages(m_folder);
    // The late id, the other extension, the file without an id and the folder drop out. The rest
    // come in the order of their file names.
    ASSERT_EQ(m_lang.LanguageCount(), 3);
    EXPECT_EQ(m_lang.LanguageNameAt(0), QStringLiteral("Early"));
    EXPECT_EQ(m_lang.LanguageNameAt(1), QStringLiteral("Short"));
    EXPECT_EQ(m_lang.LanguageNameAt(2), QStringLiteral("Caps"));
    EXPECT_EQ(m_lang.LanguagePathAt(2), File("d_CAPS.LNG"));
    // Each list entry is the language name, an equals sign and the full path.
    EXPECT_EQ(m_lang.Languages().at(1), QStringLiteral("Short=") + File("c_short.lng"));
    // The first entry becomes the current name; its file is not loaded yet.
    EXPECT_EQ(m_lang.LanguageName(), QStringLiteral("Early"));
    EXPECT_TRUE(m_lang.FileName().isEmpty());
}

TEST_F(MultiLangTest, LookUpRules)
{
    // The lines cover the rules in turn: a value of blanks or tabs counts as missing, blanks
    // around real text stay, only the first equals sign separates key from value, and the first of
    // two equal keys wins.
    WriteTestFile(File("en.lng"), "languageid=English\n"
                                  "cap_ok=OK\n"
                                  "blank=   \n"
                                  "spaced= Text \n"
                                  "empty=\n"
                                  "tab=\t\n"
                                  "eq=a=b\n"
                                  "cap_ok=Second\n"
                                  "no equals line\n");
    m_lang.LoadLanguages(m_folder);
    m_lang.SetLanguage(QStringLiteral("english"));
    EXPECT_EQ(m_lang.LanguageName(), QStringLiteral("English")); // as the entry spells it
    EXPECT_EQ(m_lang.LanguageIndex(), 0);
    EXPECT_EQ(m_lang.FileName(), File("en.lng"));

    struct Case
    {
        const char *key;
        const char *expected;
    } cases[] = {
        {"cap_ok", "OK"},     {"CAP_OK", "OK"},       {"blank", "blank"},
        {"spaced", " Text "}, {"empty", "empty"},     {"tab", "tab"},
        {"eq", "a=b"},        {"missing", "missing"}, {"no equals line", "no equals line"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m_lang.GetTextW(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected)) << c.key;
    EXPECT_EQ(m_lang.GetText(QStringLiteral("cap_ok")), QStringLiteral("OK"));
}

TEST_F(MultiLangTest, EncodingsAreRead)
{
    const QString text = QStringLiteral("languageid=Deutsch\nmess_x=Größe\n");
    // The length is passed explicitly so that exactly the two byte order mark bytes go in. The
    // text then follows low byte first here and high byte first in the next variant.
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar c : text) {
        utf16le.append(static_cast<char>(c.unicode() & 0xFF));
        utf16le.append(static_cast<char>(c.unicode() >> 8));
    }
    QByteArray utf16be("\xFE\xFF", 2);
    for (QChar c : text) {
        utf16be.append(static_cast<char>(c.unicode() >> 8));
        utf16be.append(static_cast<char>(c.unicode() & 0xFF));
    }
    // The same text as UTF-8 without and with a byte order mark, then as UTF-16 in both byte
    // orders. The id must be recognised in each, or the file would not even be listed.
    const QByteArray variants[] = {text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8(), utf16le, utf16be};
    for (const QByteArray &bytes : variants) {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        WriteTestFile(File("de.lng"), bytes);
        // A new object for every variant, so texts loaded from the previous encoding cannot
        // satisfy the look-up.
        TMultiLangObj lang;
        lang.LoadLanguages(m_folder);
        ASSERT_EQ(lang.LanguageCount(), 1) << bytes.toHex().toStdString();
        lang.SetLanguageIndex(0);
        EXPECT_EQ(lang.LanguageName(), QStringLiteral("Deutsch"));
        EXPECT_EQ(lang.GetTextW(QStringLiteral("mess_x")), QStringLiteral("Größe"));
    }
}

TEST_F(MultiLangTest, SameLanguageTwiceTakesTheFirst)
{
    WriteTestFile(File("a.lng"), "languageid=German\ncap_x=Erste\n");
    WriteTestFile(File("b.lng"), "languageid=German\ncap_x=Zweite\n");
    m_lang.LoadLanguages(m_folder);
    ASSERT_EQ(m_lang.LanguageCount(), 2);
    m_lang.SetLanguage(QStringLiteral("GERMAN"));
    EXPECT_EQ(m_lang.LanguageIndex(), 0);
    EXPECT_EQ(m_lang.GetTextW(QStringLiteral("cap_x")), QStringLiteral("Erste"));
    // By name only the first of two equal entries can be reached; the index still selects the
    // second.
    m_lang.SetLanguageIndex(1);
    EXPECT_EQ(m_lang.GetTextW(QStringLiteral("cap_x")), QStringLiteral("Zweite"));
}

TEST_F(MultiLangTest, SelectingNothingKeepsTheLoadedTexts)
{
    WriteTestFile(File("en.lng"), "languageid=English\ncap_x=Text\n");
    m_lang.LoadLanguages(m_folder);
    m_lang.SetLanguage(QStringLiteral("English"));

    // An unknown name resets the current name, index and file, but the texts already loaded go on
    // answering, so a display does not fall back to bare keys.
    m_lang.SetLanguage(QStringLiteral("Klingon"));
    EXPECT_EQ(m_lang.LanguageName(), TMultiLangObj::k_NoLanguage);
    EXPECT_EQ(m_lang.LanguageIndex(), -1);
    EXPECT_TRUE(m_lang.FileName().isEmpty());
    EXPECT_EQ(m_lang.GetTextW(QStringLiteral("cap_x")), QStringLiteral("Text"));

    // The list has one entry, so 1 is the first index past its end. All three behave like an
    // unknown name.
    for (int index : {-1, 1, 99}) {
        m_lang.SetLanguageIndex(index);
        EXPECT_EQ(m_lang.LanguageName(), TMultiLangObj::k_NoLanguage) << index;
        EXPECT_EQ(m_lang.LanguageIndex(), -1) << index;
    }

    // The entry's file vanished after listing: selected by name, texts unchanged.
    QFile::remove(File("en.lng"));
    m_lang.SetLanguageIndex(0);
    EXPECT_EQ(m_lang.LanguageName(), QStringLiteral("English"));
    EXPECT_EQ(m_lang.LanguageIndex(), 0);
    EXPECT_TRUE(m_lang.FileName().isEmpty());
    EXPECT_EQ(m_lang.GetTextW(QStringLiteral("cap_x")), QStringLiteral("Text"));
}

TEST_F(MultiLangTest, TextCased)
{
    WriteTestFile(File("a.lng"), "languageid=English\nw=Word\nl=word\n");
    WriteTestFile(File("b.lng"), "languageid=German\nw=Wort\n");
    m_lang.LoadLanguages(m_folder);
    m_lang.SetLanguage(QStringLiteral("English"));
    // In English the flag decides the case of the initial: true turns Word into word, false turns
    // word into Word.
    EXPECT_EQ(m_lang.GetTextCased(QStringLiteral("w"), true), QStringLiteral("word"));
    EXPECT_EQ(m_lang.GetTextCased(QStringLiteral("l"), false), QStringLiteral("Word"));
    // An empty key yields an empty text, which has no first letter to change.
    EXPECT_EQ(m_lang.GetTextCased(QString(), true), QString());
    m_lang.SetLanguage(QStringLiteral("German"));
    // German keeps the spelling of its file, since its nouns are capitalised inside a sentence
    // too.
    EXPECT_EQ(m_lang.GetTextCased(QStringLiteral("w"), true), QStringLiteral("Wort"));
}

TEST(MultiLangLocale, LocaleNamesAndTable)
{
    // The id is four lower-case hex digits taken from language and region. An encoding after a dot
    // or a modifier after @ is ignored, and a hyphen works like an underscore. Names that are not
    // known give an empty id, and every id without a row of its own ends up as English.
    struct Case
    {
        const char *locale;
        const char *id;
        const char *language;
    } cases[] = {
        {"de_DE.UTF-8", "0407", "German"},
        {"de_AT@euro", "0c07", "German"},
        {"es_ES.UTF-8", "0c0a", "Spanish"},
        {"es-MX", "080a", "Spanish"},
        {"en_US.UTF-8", "0409", "English"},
        {"en_AU", "0c09", "English"}, // no row: English
        {"fr_CA", "0c0c", "French"},
        {"it", "0410", "Italian"},
        {"nl_BE.UTF-8", "0813", "Dutch"},
        {"pl_PL", "0415", "Polish"},
        {"ru_RU.KOI8-R", "0419", "Russian"},
        {"pt_BR.UTF-8", "0416", "English"},
        {"C", "", "English"},
        {"POSIX", "", "English"},
        {"xx_YY", "", "English"},
        {"", "", "English"},
    };
    for (const Case &c : cases) {
        const QString id = TMultiLangObj::LocaleIdFromName(QString::fromUtf8(c.locale));
        EXPECT_EQ(id, QString::fromUtf8(c.id)) << c.locale;
        EXPECT_EQ(TMultiLangObj::LanguageForLocaleId(id), QString::fromUtf8(c.language)) << c.locale;
    }
    // The table look-up ignores the case of hex digits, and both Spanish ids lead to the same
    // language.
    EXPECT_EQ(TMultiLangObj::LanguageForLocaleId(QStringLiteral("0C0A")), QStringLiteral("Spanish"));
    EXPECT_EQ(TMultiLangObj::LanguageForLocaleId(QStringLiteral("040a")), QStringLiteral("Spanish"));
}

TEST_F(MultiLangTest, SystemLanguageFollowsTheEnvironment)
{
    WriteTestFile(File("de.lng"), "languageid=German\n");
    WriteTestFile(File("en.lng"), "languageid=English\n");
    m_lang.LoadLanguages(m_folder);
    // The environment belongs to the whole process, so the old values are kept here and put back
    // at the end for the tests that follow.
    const QByteArray saved[3] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    qunsetenv("LC_ALL");
    qputenv("LC_MESSAGES", "de_CH.UTF-8");
    // LC_MESSAGES goes before LANG, so German must win over Spanish. LC_ALL, set further down,
    // goes before both, and Japanese has no row, which gives English.
    qputenv("LANG", "es_ES.UTF-8");
    m_lang.SetSystemLanguage();
    EXPECT_EQ(m_lang.LanguageName(), QStringLiteral("German"));
    qputenv("LC_ALL", "ja_JP.UTF-8");
    m_lang.SetSystemLanguage();
    EXPECT_EQ(m_lang.LanguageName(), QStringLiteral("English"));
    const char *names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
        // qgetenv returns an empty array for an unset variable, so an empty value is restored by
        // unsetting it.
        if (saved[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

TEST(MultiLangShipped, EnglishFileBesideTheProgram)
{
    TMultiLangObj lang;
    lang.LoadLanguages(DefaultLanguageFolder());
    lang.SetLanguage(QStringLiteral("English"));
    EXPECT_EQ(lang.LanguageName(), QStringLiteral("English"));
    EXPECT_TRUE(QFileInfo(lang.FileName()).isFile());
}

TEST(CheckedFormatTest, FillsPlaceholdersOrRefusesMismatches)
{
    struct Case
    {
        const char *Format;
        QVariantList Args;
        bool Ok;
        const char *Expected;
    };
    // Placeholders and arguments must agree in number and kind. A plain %f prints two decimals, so
    // 0.5 becomes 0.50, while %.1f rounds 1.26 to 1.3. Widths pad on the left, or on the right
    // with a minus: 42 in %5d gets three blanks in front.
    const Case cases[] = {
        {"%d pictures copied to %s", {3, QStringLiteral("/home/ann")}, true, "3 pictures copied to /home/ann"},
        {"%s\r[%s]\rfree %.1f of %.1f GB",
         {"/media/c", "CARD", 1.26, 7.5},
         true,
         "/media/c\r[CARD]\rfree 1.3 of 7.5 GB"},
        {"%f %%", {0.5}, true, "0.50 %"},
        {"[%5d|%-3s]", {42, "ab"}, true, "[   42|ab ]"},
        {"no placeholders", {}, true, "no placeholders"},
        {"%d files", {}, false, ""},                    // too few arguments
        {"%s", {"a", "b"}, false, ""},                  // too many
        {"%d files", {QStringLiteral("x")}, false, ""}, // a text for a number
        {"%f", {QStringLiteral("x")}, false, ""},
        {"%q", {1}, false, ""}, // unknown kind
        {"ends in %", {}, false, ""},
    };
    for (const Case &c : cases) {
        // The old content shows that a refused format empties the output and does not leave it as
        // it was.
        QString out = QStringLiteral("stale");
        EXPECT_EQ(CheckedFormat(QString::fromUtf8(c.Format), c.Args, out), c.Ok) << c.Format;
        EXPECT_EQ(out, QString::fromUtf8(c.Expected)) << c.Format;
    }
}

TEST_F(MultiLangTest, FormatLangTextShowsKeyAndArgumentsForAFaultyText)
{
    WriteTestFile(File("English.lng"), "languageid=English\nGOOD=%d of %s\nBAD=%d of %d\n");
    // FormatLangText is not handed a language object; it uses the one of the living program
    // context, so that must be set up first.
    TProgramContext context;
    context.Language().LoadLanguages(m_folder);
    context.Language().SetLanguage(QStringLiteral("English"));
    EXPECT_EQ(FormatLangText("GOOD", {2, "ten"}), QStringLiteral("2 of ten"));
    // The text asks for two numbers but the second argument is a word, so the key and the
    // arguments are shown in place of a half-filled sentence.
    EXPECT_EQ(FormatLangText("BAD", {2, "ten"}), QStringLiteral("BAD [2, ten]"));
}
