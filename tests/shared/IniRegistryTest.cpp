/*
 * Tests the typed settings that the main program and the importer share through the registry. Each
 * setting is a key of its own whose number or text lies in the unnamed value. Most getters store
 * their default when nothing is there yet, so a read can also write, and tests that look for
 * stored values must use the raw registry before they call a getter. The two settings classes work
 * on the same keys but differ in some defaults and in how they treat special values. A child
 * process confirms that stored values are visible outside the process that wrote them.
 */
#include "shared/IniRegistry.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Gives the full path of a setting's key, for looking at the stored value past the getters.
QString Settings(const QString &key)
{
    return TRegestrySettings::SettingsKey() + QLatin1Char('\\') + key;
}

// Passing false keeps OpenKey from creating the key, so the check cannot bring about what it looks
// for. The value is read only if the key was opened.
bool Stored(const QString &key, int expected)
{
    TRegistry registry;
    return registry.OpenKey(key, false) && registry.ReadInteger(QString()) == expected;
}

} // namespace

// Reads what the parent's first reads stored: every value must be there
// without this process writing anything.
KV_TEST_CHILD(SettingsReader)
{
    // The exit code tells the parent what failed: 1 a stored number, 2 a path, 3 the language, 4 a
    // getter, and 0 means all is well.
    TRegistry registry;
    struct Row
    {
        const char *key;
        int value;
    } rows[] = {
        {"ColorScheme", 2},
        {"MainForm\\Maxinized", 1},
        {"MainForm\\Height", 600},
        {"MainForm\\Left", 200},
        {"MainForm\\Top", 200},
        {"MainForm\\Width", 800},
        {"InfoHeight", -1},
        {"InfoWidth", -1},
        {"OnePanelMode\\LThumbsSize", 80},
        {"OnePanelMode\\RThumbsSize", 80},
        {"OnePanelMode\\LTreeSize", 220},
        {"OnePanelMode\\RTreeSize", 220},
        {"MinImageSize", 0},
        {"SafesFormHeight", 600},
        {"SafesFormWidth", 800},
        {"ShowCaptions", 1},
        {"VisPanels", 0},
    };
    // These are the raw numbers, so the thumbnail sizes stand here as 80 although the getters
    // answer 120.
    for (const Row &row : rows)
        if (!Stored(Settings(QString::fromUtf8(row.key)), row.value))
            return 1;
    // An empty path must really be stored as an empty text; a missing key counts as a failure.
    for (const char *text : {"Panels\\LPath", "Panels\\RPath"})
        if (!registry.OpenKey(Settings(QString::fromUtf8(text)), false) || !registry.ReadString(QString()).isEmpty())
            return 2;
    // The parent asked for the language too, but that getter must not store its fallback, which
    // would fix the language for the importer as well.
    if (registry.KeyExists(Settings(QStringLiteral("Language"))))
        return 3;
    // The getters come last because they would store missing defaults themselves and hide a gap
    // from the checks above.
    TRegestrySettings settings;
    return settings.GetMainWidth() == 800 && settings.GetLeftThumbsSize() == 120 ? 0 : 4;
}

TEST(RegestrySettings, DefaultsAreWrittenOnFirstReadForOtherProcesses)
{
    test::ScopedEnvironment env;
    {
        TRegestrySettings settings;
        EXPECT_EQ(settings.GetColorScheme(), 2);
        EXPECT_TRUE(settings.GetMaximized());
        EXPECT_EQ(settings.GetMainHeight(), 600);
        EXPECT_EQ(settings.GetMainLeft(), 200);
        EXPECT_EQ(settings.GetMainTop(), 200);
        EXPECT_EQ(settings.GetMainWidth(), 800);
        EXPECT_EQ(settings.GetInfoHeight(), -1);
        EXPECT_EQ(settings.GetInfoWidth(), -1);
        EXPECT_EQ(settings.GetLanguage(), QStringLiteral("-3uT"));
        EXPECT_EQ(settings.GetLeftPath(), QString());
        EXPECT_EQ(settings.GetRightPath(), QString());
        // The first call answers from the default and the second from the stored value. A 40
        // missing on either way would make them differ.
        EXPECT_EQ(settings.GetLeftThumbsSize(), 120);
        EXPECT_EQ(settings.GetLeftThumbsSize(), 120); // the stored 80 reads as 120 again
        EXPECT_EQ(settings.GetRightThumbsSize(), 120);
        EXPECT_EQ(settings.GetLeftTreeSize(), 220);
        EXPECT_EQ(settings.GetRightTreeSize(), 220);
        EXPECT_EQ(settings.GetMinImageSize(), 0);
        EXPECT_EQ(settings.GetSafesFormHeight(), 600);
        EXPECT_EQ(settings.GetSafesFormWidth(), 800);
        EXPECT_TRUE(settings.GetShowCaptions());
        EXPECT_EQ(settings.GetVisPanels(), 0);
    }
    // Runs after the settings object is gone, so the values cannot depend on it being alive.
    EXPECT_EQ(test::RunChild(QStringLiteral("SettingsReader")), 0);
}

TEST(RegestrySettings, SettersRoundTrip)
{
    test::ScopedEnvironment env;
    TRegestrySettings settings;
    // Each value here differs from its default, so a setter that did nothing would be noticed. The
    // -20 shows that a window position may be negative.
    settings.SetMaximized(false);
    settings.SetMainHeight(700);
    settings.SetMainLeft(-20);
    settings.SetMainTop(30);
    settings.SetMainWidth(1024);
    settings.SetInfoHeight(500);
    settings.SetInfoWidth(400);
    settings.SetLanguage(QStringLiteral("German"));
    settings.SetLeftPath(QStringLiteral("/home/ann/Bilder"));
    settings.SetRightPath(QStringLiteral("/media/card"));
    settings.SetMinImageSize(64);
    settings.SetSafesFormHeight(300);
    settings.SetSafesFormWidth(350);
    settings.SetShowCaptions(false);

    // A new object must find the values in the registry, not in fields of the first one.
    TRegestrySettings again;
    EXPECT_FALSE(again.GetMaximized());
    EXPECT_EQ(again.GetMainHeight(), 700);
    EXPECT_EQ(again.GetMainLeft(), -20);
    EXPECT_EQ(again.GetMainTop(), 30);
    EXPECT_EQ(again.GetMainWidth(), 1024);
    EXPECT_EQ(again.GetInfoHeight(), 500);
    EXPECT_EQ(again.GetInfoWidth(), 400);
    EXPECT_EQ(again.GetLanguage(), QStringLiteral("German"));
    EXPECT_EQ(again.GetLeftPath(), QStringLiteral("/home/ann/Bilder"));
    EXPECT_EQ(again.GetRightPath(), QStringLiteral("/media/card"));
    EXPECT_EQ(again.GetMinImageSize(), 64);
    EXPECT_EQ(again.GetSafesFormHeight(), 300);
    EXPECT_EQ(again.GetSafesFormWidth(), 350);
    EXPECT_FALSE(again.GetShowCaptions());
}

TEST(RegestrySettings, ThumbnailSizesAreStoredMinus40)
{
    test::ScopedEnvironment env;
    TRegestrySettings settings;
    // 150 is stored as 110 and 40 as 0. That makes a stored 0 a real size, which must not be taken
    // for a missing value.
    settings.SetLeftThumbsSize(150);
    settings.SetRightThumbsSize(40);
    EXPECT_TRUE(Stored(Settings("OnePanelMode\\LThumbsSize"), 110));
    EXPECT_TRUE(Stored(Settings("OnePanelMode\\RThumbsSize"), 0));
    EXPECT_EQ(settings.GetLeftThumbsSize(), 150);
    EXPECT_EQ(settings.GetRightThumbsSize(), 40);
}

TEST(RegestrySettings, VisPanelsSelectsTheModeKeys)
{
    test::ScopedEnvironment env;
    TRegestrySettings settings;
    // Mode 2 switches the size getters and setters to the TwoPanelMode keys, where the tree
    // default is 180 instead of 220.
    settings.SetVisPanels(2);
    EXPECT_EQ(settings.GetLeftTreeSize(), 180);
    EXPECT_EQ(settings.GetRightTreeSize(), 180);
    settings.SetLeftThumbsSize(200);
    settings.SetLeftTreeSize(250);
    EXPECT_TRUE(Stored(Settings("TwoPanelMode\\LThumbsSize"), 160));
    EXPECT_TRUE(Stored(Settings("TwoPanelMode\\LTreeSize"), 250));

    // The other modes share the OnePanelMode keys, so the 200 and 250 written in mode 2 must not
    // show up here.
    for (int mode : {0, 1, 3}) {
        settings.SetVisPanels(mode);
        EXPECT_EQ(settings.GetVisPanels(), mode);
        EXPECT_EQ(settings.GetLeftThumbsSize(), 120) << mode; // the one-panel keys
        EXPECT_EQ(settings.GetLeftTreeSize(), 220) << mode;
    }
    // Back in mode 2 the sizes set before the switch are still there.
    settings.SetVisPanels(2);
    EXPECT_EQ(settings.GetLeftThumbsSize(), 200);
    EXPECT_EQ(settings.GetLeftTreeSize(), 250);

    // Only the low 16 bits count: 0x10002 reads as 2.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Settings("VisPanels"), false));
    registry.WriteInteger(QString(), 0x10002);
    EXPECT_EQ(settings.GetVisPanels(), 2);
    // The low 16 bits are taken as a signed number: 0xFFFF is 65535 - 65536 = -1.
    registry.WriteInteger(QString(), 0xFFFF);
    EXPECT_EQ(settings.GetVisPanels(), -1);
}

TEST(RegestrySettings, ColourSchemeMinusOne)
{
    test::ScopedEnvironment env;
    TRegestrySettings main;
    TImporterRegestrySettings importer;
    // Both classes read the same stored -1. The main program answers with its default 2, while the
    // importer passes the -1 on.
    main.SetColorScheme(-1);
    EXPECT_EQ(main.GetColorScheme(), 2);
    EXPECT_EQ(importer.GetColorScheme(), -1);
    importer.SetColorScheme(5);
    EXPECT_EQ(main.GetColorScheme(), 5);
    // A stored number is read by its low byte as a signed value.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Settings("ColorScheme"), false));
    // 0x103 has the low byte 0x03 and reads as 3. 0x80 is 128 and becomes 128 - 256 = -128.
    registry.WriteInteger(QString(), 0x103);
    EXPECT_EQ(main.GetColorScheme(), 3);
    registry.WriteInteger(QString(), 0x80);
    EXPECT_EQ(importer.GetColorScheme(), -128);
}

TEST(RegestrySettings, WrongTypeReachesTheCaller)
{
    test::ScopedEnvironment env;
    TRegistry registry;
    // Puts a text where a number belongs.
    ASSERT_TRUE(registry.OpenKey(Settings("MainForm\\Width"), true));
    registry.WriteString(QString(), QStringLiteral("800"));
    TRegestrySettings settings;
    // A wrong type is no missing value: the getter throws instead of quietly answering, or
    // storing, the default 800.
    EXPECT_THROW(settings.GetMainWidth(), ERegistryException);
    settings.SetMainWidth(900); // a setter replaces the value with one of its type
    EXPECT_EQ(settings.GetMainWidth(), 900);
}

// Another process makes a key and writes its value in two steps; a getter that
// comes in between finds the key without a value. It must answer (and store)
// the default rather than fail, and keep a value that is already there.
TEST(RegestrySettings, KeyWithoutValueReadsAsMissing)
{
    test::ScopedEnvironment env;
    TRegistry registry;
    // Opening with true creates the keys but writes no value. The four stand for a plain number,
    // the low-byte number, a size stored minus 40 and a flag.
    for (const char *key : {"MainForm\\Width", "ColorScheme", "OnePanelMode\\LThumbsSize", "ShowCaptions"})
        ASSERT_TRUE(registry.OpenKey(Settings(QString::fromUtf8(key)), true));
    TRegestrySettings settings;
    EXPECT_EQ(settings.GetMainWidth(), 800);
    EXPECT_TRUE(Stored(Settings("MainForm\\Width"), 800));
    EXPECT_EQ(settings.GetColorScheme(), 2);
    EXPECT_EQ(settings.GetLeftThumbsSize(), 120);
    EXPECT_TRUE(Stored(Settings("OnePanelMode\\LThumbsSize"), 80));
    EXPECT_TRUE(settings.GetShowCaptions());
    // The main program's getter has already filled this key, so the importer finds a stored 2.
    TImporterRegestrySettings importer;
    EXPECT_EQ(importer.GetColorScheme(), 2);
}

TEST(RegestrySettings, PathsOutsideSettings)
{
    test::ScopedEnvironment env;
    TRegestrySettings settings;
    TImporterRegestrySettings importer;
    TRegistry registry;
    const QString importerKey = QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\ImporterPath");
    const QString mainKey = QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\Path");
    const QString mediaKey = QStringLiteral("\\SOFTWARE\\Korvane\\Tidewarden\\LastMediaPath");

    EXPECT_EQ(settings.GetImporterPath(), QString());
    ASSERT_TRUE(registry.OpenKey(importerKey, false)); // created empty
    EXPECT_TRUE(registry.ValueExists(QString()));
    registry.WriteString(QString(), QStringLiteral("/opt/korvane/Gathermere"));
    // A named value next to the path must not disturb the getter, which reads the unnamed one.
    registry.WriteInteger(QStringLiteral("Enabled"), 1);
    EXPECT_EQ(settings.GetImporterPath(), QStringLiteral("/opt/korvane/Gathermere"));

    // Here too the getter creates the missing key while answering with an empty path.
    EXPECT_EQ(importer.GetMainProgramPath(), QString());
    EXPECT_TRUE(registry.KeyExists(mainKey));

    // Unlike the importer path, this getter leaves the new key without a value, so a reader must
    // cope with that state.
    EXPECT_EQ(settings.GetLastMediaPath(), QString());
    ASSERT_TRUE(registry.OpenKey(mediaKey, false)); // the key exists afterwards, without a value
    EXPECT_FALSE(registry.ValueExists(QString()));
    // Written by one program's class and read by the other's, since both use one key.
    importer.SetLastMediaPath(QStringLiteral("/home/ann/Pictures/2024-05-01"));
    EXPECT_EQ(settings.GetLastMediaPath(), QStringLiteral("/home/ann/Pictures/2024-05-01"));
}

TEST(RegestrySettings, ImporterDefaults)
{
    test::ScopedEnvironment env;
    TImporterRegestrySettings importer;
    // Nothing is stored yet, so these are the importer's own defaults; the main program would
    // answer -1 for both.
    EXPECT_EQ(importer.GetInfoHeight(), 720);
    EXPECT_EQ(importer.GetInfoWidth(), 620);
    EXPECT_EQ(importer.GetLanguage(), QStringLiteral("English"));
    TRegestrySettings main;
    EXPECT_EQ(main.GetLanguage(), QStringLiteral("English")); // the importer stored it
    // The importer treats a stored empty language like a missing one and falls back to English.
    main.SetLanguage(QString());
    EXPECT_EQ(importer.GetLanguage(), QStringLiteral("English"));
    importer.SetInfoHeight(333);
    importer.SetInfoWidth(444);
    EXPECT_EQ(main.GetInfoHeight(), 333); // one key for both programs
    EXPECT_EQ(main.GetInfoWidth(), 444);
}
