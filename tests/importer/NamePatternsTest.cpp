/*
 * Checks how file names, group captions and target paths are made from patterns with variables in
 * square brackets. DateFormat turns a date into text; ExpandPattern() puts such dates, counters
 * and parts of the source path into a pattern, and PreviewPattern() does the same with sample
 * values. RenameGroup() applies patterns to a whole group and makes the names unique.
 * GetTargetFileName() then joins caption and name, and GetTargetPath() places the result below the
 * target folder or returns nothing if it would end up elsewhere. The tests are tables of inputs
 * and expected text, since the rules lie mostly in the edge cases.
 */
#include "importer/NamePatterns.h"
#include "importer/DateFormat.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

using namespace korvane;

namespace {

// A function, not a constant: the date conversion is not ready before main.
TDateTime Shot()
{
    // The month 3 and the minute 7 differ, so a format that mixes them up is noticed, and the hour
    // 14 tells 24-hour from 12-hour output. Without a fraction of a second, "zzz" gives 000.
    return DateTime::Encode(2008, 3, 5, 14, 7, 9);
}

// Source folders are taken relative to this root: /media/card/DCIM/100CANON/IMG_0042.JPG has the
// source folder DCIM/100CANON/.
const QString k_Root = QStringLiteral("/media/card/");

TPatternItem Item(const QString &path, TDateTime date)
{
    return {path, date};
}

TPatternItem Item(const QString &path)
{
    return {path, Shot()};
}

std::string S(const QString &text)
{
    // gtest prints a std::string as readable text when a comparison fails.
    return text.toStdString();
}

} // namespace

TEST(DateFormat, Letters)
{
    struct TCase
    {
        const char *format;
        const char *expected;
    };
    // "mm" is the month unless an hour comes right before it: "yyyy-mm-dd" gives 03, "hh:mm" gives
    // 07, and "nn" is the minutes in either case. An am/pm or A/P mark turns the hour 14 into 2,
    // or 02 for "hh". Quoted text loses its quotes and its letters are not read as fields.
    const TCase cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2008-03-05 14:07:09"},
        {"YYYYMMDD", "20080305"},
        {"yy", "08"},
        {"d/m/y", "5/3/08"},
        {"hh:mm", "14:07"}, // minutes right after an hour
        {"h:n:s", "14:7:9"},
        {"h am/pm", "2 pm"},
        {"hh A/P", "02 P"},
        {"'yyyy' \"mm\" dd", "yyyy mm 05"},
        {"zzz", "000"},
        {"[x]", "[x]"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(S(DateFormat::Format(QString::fromUtf8(c.format), Shot()).value_or("<failed>")), c.expected)
            << c.format;
    // A date beyond the calendar and a value that is no number give no text, so a caller has to
    // look at the result before using it.
    EXPECT_FALSE(DateFormat::Format(QStringLiteral("yyyy"), 1e10).has_value());
    EXPECT_FALSE(DateFormat::Format(QStringLiteral("yyyy"), std::nan("")).has_value());
}

TEST(NamePatterns, ExpandPatternVariables)
{
    const TPatternItem item = Item(QStringLiteral("/media/card/DCIM/100CANON/IMG_0042.JPG"));
    struct TCase
    {
        const char *pattern;
        int counter;
        bool pathMode;
        bool sanitize;
        QString expected;
    };
    // The counter passed in starts at zero and is shown plus one, so 6 becomes 7. With "#" the
    // number of characters between the brackets is the least width: [####] gives 0007, [##x] gives
    // 007, and [##] with 122 gives 123. Literal text is lower-cased together with the values, so
    // IMG_ becomes img_. A bracket that is not closed stays in the name as it is.
    const TCase cases[] = {
        {"[day].[month]", 6, false, true, "05.03"},
        {"[DATE]", 6, false, true, "2008.03.05"},
        {"IMG_[####]", 6, false, true, "img_0007"},
        {"[##]", 122, false, true, "123"}, // the counter is not cut
        {"[##x]", 6, false, true, "007"},  // the last inner character is not looked at
        {"[x]", 6, false, true, "7"},      // three characters: a counter
        {"[]", 6, false, true, "7"},
        {"[counter]", 6, false, true, "7"},
        {"[name]", 0, false, true, "img_0042"},
        {"[Source File Name]", 0, false, true, "img_0042"},
        {"[source folder name]", 0, true, true, "dcim/100canon/"},
        {"[source folder name]", 0, false, true, "dcim_100canon_"},
        {"[folder]", 0, false, true, "100canon"},
        {"[year4]-[year2]-[hours][minutes][seconds]", 0, false, true, "2008-08-140709"},
        {"[yyyymmdd]", 0, false, true, "20080305"},
        {"[hh:nn]", 0, false, true, "14_07"},
        {"[hh:nn]", 0, false, false, "14:07"},
        {"Trip [NAME]", 0, false, true, "trip img_0042"},
        {"abc[", 0, false, true, "abc["},
        {"[name", 0, false, true, "[name"},
        {"a]b[name]", 0, false, true, "a]b[name]"}, // a "]" before the first "[" ends the expansion
        {"a;b:c*d?e|f'g<h>i\"j\\k/l", 0, false, true, "a_b_c_d_e_f_g_h_i_j_k_l"},
        {"a;b:c*d?e|f'g<h>i\"j\\k/l", 0, true, true, "a_b_c_d_e_f_g_h_i_j_k/l"},
        {"tab\there", 0, false, true, "tab_here"},
        {"tab\there", 0, false, false, "tab\there"},
    };
    for (const TCase &c : cases) {
        // Path mode keeps a slash as a folder separator, where otherwise it becomes "_"; a
        // backslash is replaced in both modes. Without sanitize, the colon in [hh:nn] and a tab
        // pass through unchanged.
        EXPECT_EQ(S(ExpandPattern(QString::fromUtf8(c.pattern), item, c.counter, c.pathMode, c.sanitize, k_Root)),
                  S(c.expected))
            << c.pattern << " path " << c.pathMode << " sanitize " << c.sanitize;
    }
    // A date that no calendar can show: a format variable keeps "[" and its
    // inner text without the last character, fixed ones give nothing.
    EXPECT_EQ(S(ExpandPattern(QStringLiteral("[yyyy]-[year4]"), Item(item.Path, 1e10), 0, false, true, k_Root)),
              "[yyy-");
    // The long date depends on the system's locale, so the expected text is computed. Slashes in
    // it are replaced although sanitize is off, because a date must not add a folder level.
    const QString longDate = QLocale::system().toString(QDate(2008, 3, 5), QLocale::LongFormat);
    EXPECT_EQ(S(ExpandPattern(QStringLiteral("[long date]"), item, 0, false, false, k_Root)),
              S(QString(longDate).replace(QLatin1Char('/'), QLatin1Char('_')).toLower()));
}

// Values from the source never act as patterns or as folder levels.
TEST(NamePatterns, SourceValuesStayInTheirPlace)
{
    struct TCase
    {
        const char *name;
        QString path;
        const char *pattern;
        bool pathMode;
        const char *expected;
    };
    // An inserted value is not searched for variables again. In "[folder][name]" the folder "["
    // and the name "a]" join to "[a]", which a second pass would take for a counter; likewise a
    // file called [counter] keeps its name while the real variable beside it gives 8.
    const TCase cases[] = {
        {"file name holding a variable", "/media/card/x[name].jpg", "[name]", false, "x[name]"},
        {"file name holding the counter", "/media/card/[counter].jpg", "[name]-[counter]", false, "[counter]-8"},
        {"folder named like its variable", "/media/card/[folder]/a.jpg", "[folder]", true, "[folder]"},
        {"folder holding an open bracket", "/media/card/[/a].jpg", "[folder][name]", true, "[a]"},
        {"parent levels in the source folder", "/media/card/../etc/a.jpg", "[source folder name]", true, "etc/"},
        {"backslash in a folder name", "/media/card/a\\b/c.jpg", "[folder]", true, "a_b"},
        {"separator in a date format", "/media/card/a.jpg", "[yyyy/mm]", true, "2008_03"},
        {"item in a volume's root", "/a.jpg", "[folder]", true, ""},
        {"folder outside the root", "/other/x/a.jpg", "[source folder name]", true, "other/x/"},
    };
    // Path mode lets the slashes of [source folder name] through, but one that comes from a date
    // format still becomes "_". In a source folder the ".." level is dropped, and a folder outside
    // the root loses its leading slash, so neither can lead out of the target.
    for (const TCase &c : cases) {
        EXPECT_EQ(S(ExpandPattern(QString::fromUtf8(c.pattern), Item(c.path), 7, c.pathMode, true, k_Root)), c.expected)
            << c.name;
    }
}

TEST(NamePatterns, PreviewKeepsCase)
{
    struct TCase
    {
        const char *pattern;
        const char *folder;
        bool sanitize;
        bool pathMode;
        const char *expected;
    };
    // The sample item is called test and has the counter 1. The folder comes from the caller, and
    // the same text serves [folder] and [source folder name]. Path mode and sanitize act on it as
    // they do in the expansion, so "images/" becomes "images_" outside path mode.
    const TCase cases[] = {
        {"IMG_[####]", "images/", true, false, "IMG_0001"},
        {"[Name]_[counter]", "images/", true, false, "test_1"},
        {"[folder]", "images/", true, true, "images/"},
        {"[folder]", "images/", true, false, "images_"},
        {"[source folder name]", "images/", true, true, "images/"},
        {"[date]", "", true, true, "2008.03.05"},
        {"A:B", "", true, false, "A_B"},
        {"A:B", "", false, false, "A:B"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(S(PreviewPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.folder), c.sanitize, Shot(),
                                   c.pathMode)),
                  c.expected)
            << c.pattern;
    }
}

// Every variable through both expansions: the item's values lower-cased in
// the name, the sample values with their case in the preview.
TEST(NamePatterns, EveryVariableInBothExpansions)
{
    const TPatternItem item = Item(QStringLiteral("/media/card/DCIM/100CANON/IMG_0042.JPG"));
    const QLocale locale = QLocale::system();
    const QString shortTime = locale.toString(QTime(14, 7, 9), QLocale::ShortFormat);
    const QString longTime = locale.toString(QTime(14, 7, 9), QLocale::LongFormat);
    const QString longDate = locale.toString(QDate(2008, 3, 5), QLocale::LongFormat);
    // Brings a locale's text into the form it has inside a name: slashes are replaced first, then
    // the reserved characters, such as the colon in a time. The parameter is a copy, so the
    // strings above stay unchanged.
    auto name = [](QString text) { return SanitizePathText(text.replace(QLatin1Char('/'), QLatin1Char('_')), false); };
    struct TCase
    {
        const char *pattern;
        QString expanded;
        QString preview;
    };
    // Variables are found whatever their letter case, and the spelling used in the pattern does
    // not affect the value. The counter 6 passed below gives 7 in the expansion, while the preview
    // stays at 1.
    const TCase cases[] = {
        {"[Source File Name]", "img_0042", "test"},
        {"[NAME]", "img_0042", "test"},
        {"[Counter]", "7", "1"},
        {"[SOURCE FOLDER NAME]", "dcim_100canon_", "Images_"},
        {"[Folder]", "100canon", "Images_"},
        {"[YEAR4]", "2008", "2008"},
        {"[YEAR2]", "08", "08"},
        {"[MONTH]", "03", "03"},
        {"[DAY]", "05", "05"},
        {"[HOURS]", "14", "14"},
        {"[MINUTES]", "07", "07"},
        {"[SECONDS]", "09", "09"},
        {"[DATE]", "2008.03.05", "2008.03.05"},
        {"[TIME]", name(shortTime).toLower(), name(shortTime)},
        {"[LONG TIME]", name(longTime).toLower(), name(longTime)},
        {"[LONG DATE]", name(longDate).toLower(), name(longDate)},
        {"[####]", "0007", "0001"},
        {"[##x]", "007", "001"},
        {"[yyyy-mm]", "2008-03", "2008-03"},
        {"Shot [NAME]", "shot img_0042", "Shot test"},
    };
    for (const TCase &c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(S(ExpandPattern(pattern, item, 6, false, true, k_Root)), S(c.expanded)) << c.pattern;
        EXPECT_EQ(S(PreviewPattern(pattern, QStringLiteral("Images/"), true, Shot(), false)), S(c.preview))
            << c.pattern;
    }
}

TEST(NamePatterns, SanitizePathText)
{
    // The second argument says whether slashes may stay as separators. With false, each of the
    // reserved characters becomes one "_", so the text keeps its length.
    EXPECT_EQ(S(SanitizePathText(QStringLiteral("a;b:c*d?e|f'g<h>i\"j\\k/l"), false)), "a_b_c_d_e_f_g_h_i_j_k_l");
    EXPECT_EQ(S(SanitizePathText(QStringLiteral("2008/a:b"), true)), "2008/a_b");
    // Control characters are the expansion's business, not the copy's.
    EXPECT_EQ(S(SanitizePathText(QStringLiteral("a\tb"), false)), "a\tb");
}

TEST(NamePatterns, RenameGroupNamesItemsUniquely)
{
    struct TCase
    {
        const char *name;
        QStringList paths;
        const char *pattern;
        bool ascending;
        // No value means that the item keeps the name it has, which is different from an empty new
        // name.
        std::vector<std::optional<QString>> expected;
    };
    // Names are compared without regard to case and including the extension, so holiday.JPG and
    // holiday.jpg clash. The number goes before the extension, which keeps its own spelling, and
    // is raised until the name is free: after x.jpg and x(1).jpg, the third item x.JPG cannot
    // become x(1).JPG and ends as x(2).JPG.
    const TCase cases[] = {
        {"same name twice",
         {"/media/card/a.jpg", "/media/card/b.jpg"},
         "holiday",
         false,
         {QStringLiteral("holiday.jpg"), QStringLiteral("holiday(1).jpg")}},
        {"extensions differing in case",
         {"/media/card/a.JPG", "/media/card/b.jpg", "/media/card/c.Jpg"},
         "holiday",
         true,
         {QStringLiteral("holiday.JPG"), QStringLiteral("holiday(1).jpg"), QStringLiteral("holiday(2).Jpg")}},
        {"counters rise from the oldest, newest first",
         {"/m/c.jpg", "/m/b.jpg", "/m/a.jpg"},
         "IMG_[####]",
         false,
         {QStringLiteral("img_0003.jpg"), QStringLiteral("img_0002.jpg"), QStringLiteral("img_0001.jpg")}},
        {"counters rise from the oldest, oldest first",
         {"/m/a.jpg", "/m/b.jpg"},
         "IMG_[####]",
         true,
         {QStringLiteral("img_0001.jpg"), QStringLiteral("img_0002.jpg")}},
        {"a suffixed name that is taken already",
         {"/m/x.jpg", "/m/x(1).jpg", "/m/x.JPG"},
         "[name]",
         true,
         {QStringLiteral("x.jpg"), QStringLiteral("x(1).jpg"), QStringLiteral("x(2).JPG")}},
        {"pattern expanding to nothing keeps the names",
         {"/a.jpg", "/b.jpg"},
         "[folder]",
         true,
         {std::nullopt, std::nullopt}},
        {"no extension", {"/m/README", "/m/other"}, "x", true, {QStringLiteral("x"), QStringLiteral("x(1)")}},
    };
    for (const TCase &c : cases) {
        QList<TPatternItem> items;
        for (const QString &path : c.paths)
            items.append(Item(path));
        TGroupNaming naming;
        naming.FilePattern = QString::fromUtf8(c.pattern);
        // The flag tells which end of the list is the oldest. With three items and newest first,
        // the first gets counter 3 and the last gets 1. The suffixes of equal names follow the
        // list order regardless: the first item stays "holiday" even when newest first.
        naming.Ascending = c.ascending;
        naming.Root = QStringLiteral("/m/");
        const TGroupNames names = RenameGroup(items, naming);
        EXPECT_EQ(names.ItemNames, c.expected) << c.name;
    }
}

TEST(NamePatterns, RenameGroupCaptions)
{
    // The dates are day numbers counted from 30 December 1899. Day 100 is 9 April 1900 and day 200
    // is 18 July 1900, which gives the 09 and 18 expected for [dd] below.
    const QList<TPatternItem> items = {Item(QStringLiteral("/media/card/DCIM/100CANON/a.jpg"), 100),
                                       Item(QStringLiteral("/media/card/DCIM/100CANON/b.jpg"), 200)};
    struct TCase
    {
        const char *name;
        const char *groupPattern;
        bool ascending;
        int index;
        int count;
        QStringList others;
        const char *expected;
    };
    // A caption gets the first free number in brackets when another group has it already: with
    // "100canon" and "100canon(1)" taken, the third becomes "100canon(2)". Unlike file names,
    // captions that differ in case do not clash. An empty caption is treated the same way and
    // becomes "(1)". The group counter runs backwards when newest first: index 1 of 5 groups gives
    // 5 - 1 = 4, shown as 04.
    const TCase cases[] = {
        {"folder caption", "[folder]", true, 0, 1, {}, "100canon"},
        {"second series of one folder", "[folder]", true, 1, 2, {"100canon"}, "100canon(1)"},
        {"third series", "[folder]", true, 2, 3, {"100canon(1)", "100canon"}, "100canon(2)"},
        {"captions compare exactly", "[folder]", true, 1, 2, {"100CANON"}, "100canon"},
        {"without keep-folders", "", true, 1, 2, {""}, "(1)"},
        {"without keep-folders, third", "", true, 2, 3, {"", "(1)"}, "(2)"},
        {"group counter ascending", "[##]", true, 2, 5, {}, "03"},
        {"group counter newest first", "[##]", false, 1, 5, {}, "04"},
        {"first item's date when ascending", "[dd]", true, 0, 1, {}, "09"},
        {"last item's date when newest first", "[dd]", false, 0, 1, {}, "18"},
        {"source levels", "[source folder name]", true, 0, 1, {}, "dcim/100canon/"},
    };
    for (const TCase &c : cases) {
        TGroupNaming naming;
        naming.FilePattern = QStringLiteral("[name]");
        naming.GroupPattern = QString::fromUtf8(c.groupPattern);
        naming.Ascending = c.ascending;
        naming.GroupIndex = c.index;
        naming.GroupCount = c.count;
        // Uniqueness is judged against this list alone, so the caller has to pass the captions of
        // the other groups.
        naming.OtherCaptions = c.others;
        naming.Root = k_Root;
        EXPECT_EQ(S(RenameGroup(items, naming).Caption), c.expected) << c.name;
    }
    // A group without items has no item to take values from and gets an empty caption.
    EXPECT_EQ(S(RenameGroup({}, TGroupNaming()).Caption), "");
}

TEST(NamePatterns, RenameGroupProgress)
{
    // One size on each side of the limit: 199 items report no progress, 250 do.
    for (const int count : {199, 250}) {
        QList<TPatternItem> items;
        for (int i = 0; i < count; ++i)
            items.append(Item(QStringLiteral("/m/%1.jpg").arg(i)));
        std::vector<std::pair<int, int>> calls;
        TGroupNaming naming;
        naming.FilePattern = QStringLiteral("[####]");
        naming.Progress = [&](int phase, int percent) { calls.emplace_back(phase, percent); };
        const TGroupNames names = RenameGroup(items, naming);
        // These size checks are ASSERTs because the code after them reads elements by index.
        ASSERT_EQ(names.ItemNames.size(), size_t(count));
        if (count < 200) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 127u); // before, every second item, after
        EXPECT_EQ(calls.front(), std::make_pair(0, 0));
        EXPECT_EQ(calls[1], std::make_pair(1, 0));
        // 250 items give 125 reports in phase 1, for the items 0, 2, 4 and so on up to 248. In
        // whole numbers, 248 * 100 / 250 is 99, so 100 is left to the closing report.
        EXPECT_EQ(calls[125], std::make_pair(1, 99));
        EXPECT_EQ(calls.back(), std::make_pair(2, 100));
    }
}

TEST(NamePatterns, TargetFileName)
{
    struct TCase
    {
        const char *caption;
        const char *name;
        std::optional<QString> expected;
    };
    // The caption may hold several folder levels, but a slash in the name becomes "_", so the name
    // stays a single level. A caption that ends in a slash does not get a second one. Levels "."
    // and "..", an absolute caption and an empty name are refused and not repaired. A tab stays,
    // as only the expansion replaces control characters.
    const TCase cases[] = {
        {"", "img_0001.JPG", QStringLiteral("img_0001.JPG")},
        {"100canon", "a.jpg", QStringLiteral("100canon/a.jpg")},
        {"dcim/100canon/", "a:b.jpg", QStringLiteral("dcim/100canon/a_b.jpg")},
        {"", "a/b.jpg", QStringLiteral("a_b.jpg")},
        {"(1)", "it's.jpg", QStringLiteral("(1)/it_s.jpg")},
        {"x", "a\tb.jpg", QStringLiteral("x/a\tb.jpg")},
        {"..", "a.jpg", std::nullopt},
        {"a/../..", "a.jpg", std::nullopt},
        {"a/./b", "a.jpg", std::nullopt},
        {"a", "..", std::nullopt},
        {"a", "", std::nullopt},
        {"/etc", "passwd", std::nullopt},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(GetTargetFileName(QString::fromUtf8(c.caption), QString::fromUtf8(c.name)), c.expected)
            << c.caption << " + " << c.name;
    }
}

TEST(NamePatterns, TargetPathStaysInsideTheTarget)
{
    struct TCase
    {
        const char *folder;
        const char *subFolder;
        const char *relative;
        std::optional<QString> expected;
    };
    // Here ".." is resolved first and the result is judged: "x/../y" ends in y below the target
    // and is allowed. The folder has to match up to a separator, as /home/u/Pictures2/b.jpg starts
    // with the same letters as the target but lies beside it. "x/.." leads back to the target
    // folder itself, which is no file, and a relative target folder is refused.
    const TCase cases[] = {
        {"/home/u/Pictures", "2008.03.05", "a/b.jpg", QStringLiteral("/home/u/Pictures/2008.03.05/a/b.jpg")},
        {"/home/u/Pictures/", "", "b.jpg", QStringLiteral("/home/u/Pictures/b.jpg")},
        {"/home/u/Pictures", "a:b", "c.jpg", QStringLiteral("/home/u/Pictures/a_b/c.jpg")},
        {"/home/u/Pictures", "x/../y", "c.jpg", QStringLiteral("/home/u/Pictures/y/c.jpg")},
        {"/home/u/Pictures", "../../etc", "b.jpg", std::nullopt},
        {"/home/u/Pictures", "..", "Pictures2/b.jpg", std::nullopt},
        {"/home/u/Pictures", "", "x/..", std::nullopt},
        {"Pictures", "", "b.jpg", std::nullopt},
        {"/home/u/Pictures", "", "", std::nullopt},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(
            GetTargetPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.subFolder), QString::fromUtf8(c.relative)),
            c.expected)
            << c.folder << " " << c.subFolder << " " << c.relative;
    }
}
