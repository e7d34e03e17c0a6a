// The two settings of the preferences dialog: their keys and defaults, and a
// damaged store reading as the defaults.
#include "browser/PreferenceValues.h"
#include "platform/RegistryStore.h"
#include "shared/IniRegistry.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;

namespace {

// Each setting is a key of its own below the settings key. Its value is written there without a
// name, which is why the two helpers below pass an empty QString.
QString Key(const char *name)
{
    return TRegestrySettings::SettingsKey() + QLatin1Char('\\') + QString::fromLatin1(name);
}

// A failed ASSERT leaves only this helper, not the calling test, which goes on with nothing
// stored.
void StoreText(const char *name, const QString &text)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key(name), true));
    registry.WriteString(QString(), text);
}

void StoreNumber(const char *name, int value)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key(name), true));
    registry.WriteInteger(QString(), value);
}

} // namespace

TEST(PreferenceValues, DefaultsAndARoundTrip)
{
    // Made before the first read, since the defaults can only be seen while nothing has been
    // stored.
    test::ScopedEnvironment env;
    TPreferenceValues first = TPreferenceValues::Read();
    EXPECT_TRUE(first.ShowCaptions);
    EXPECT_EQ(first.MinImageSize, 0);

    first.ShowCaptions = false;
    first.MinImageSize = 640;
    first.Write();
    const TPreferenceValues again = TPreferenceValues::Read();
    EXPECT_FALSE(again.ShowCaptions);
    EXPECT_EQ(again.MinImageSize, 640);
    // Under the keys the rest of the program reads.
    TRegestrySettings settings;
    // Read back through the other class as well: a round trip through TPreferenceValues alone
    // would also pass if both its directions used the same wrong key.
    EXPECT_FALSE(settings.GetShowCaptions());
    EXPECT_EQ(settings.GetMinImageSize(), 640);
}

TEST(PreferenceValues, MalformedStoredValuesReadAsDefaults)
{
    struct TCase
    {
        const char *Name;
        // Kept as a function because it may write only after the environment of its own round
        // exists, not while the table is built.
        std::function<void()> Damage;
        bool ShowCaptions;
    };
    const TCase cases[] = {
        {"texts in place of numbers",
         [] {
             StoreText("ShowCaptions", QStringLiteral("yes"));
             StoreText("MinImageSize", QStringLiteral("12x"));
         },
         true},
        {"a negative size, captions off",
         [] {
             // Both numbers are well formed. Zero is a valid "off" for the captions, while -5 is
             // out of range for a size and reads as 0.
             StoreNumber("ShowCaptions", 0);
             StoreNumber("MinImageSize", -5);
         },
         false},
    };
    for (const TCase &c : cases) {
        // A new environment in each round keeps the values stored by one case out of the next.
        test::ScopedEnvironment env;
        c.Damage();
        TPreferenceValues values;
        // Damaged text must not escape as an exception. The variable is declared outside the macro
        // so that the checks after it can use the result.
        ASSERT_NO_THROW(values = TPreferenceValues::Read()) << c.Name;
        EXPECT_EQ(values.ShowCaptions, c.ShowCaptions) << c.Name;
        EXPECT_EQ(values.MinImageSize, 0) << c.Name;
    }
    // The captions flag that was stored well is kept beside a damaged size.
    test::ScopedEnvironment env;
    StoreNumber("ShowCaptions", 0);
    StoreText("MinImageSize", QStringLiteral("big"));
    const TPreferenceValues values = TPreferenceValues::Read();
    EXPECT_FALSE(values.ShowCaptions);
    EXPECT_EQ(values.MinImageSize, 0);
}
