/*
 * Checks the names a user may give a category. A typed name is first cleaned of outer blanks and
 * then checked against its siblings, and the resulting fault is turned into the key of a message.
 */
#include "browser/CategoryName.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(CategoryName, NamesThatWouldBreakAPathOrShareOneAreRefused)
{
    struct TCase
    {
        const char *Typed;
        TCategoryNameFault Expected;
    };
    const QStringList siblings = {QStringLiteral("Sea"), QStringLiteral("2019")};
    const std::vector<TCase> cases = {
        {"Travel", cnOk},
        {"  Travel  ", cnOk}, // cleaned to "Travel"
        {"", cnEmpty},
        {"   ", cnEmpty},
        {".", cnDots},
        {"..", cnDots},
        {" .. ", cnDots},
        {"...", cnOk},
        {".hidden", cnOk},
        {"a/b", cnSeparator},
        {"/", cnSeparator},
        {"Trips/", cnSeparator},
        {"back\\slash", cnOk}, // only "/" separates categories here
        {"tab\there", cnControl},
        {"line\nbreak", cnControl},
        {"bell\x07", cnControl},
        {"del\x7f", cnControl},
        {"Sea", cnTaken},
        {" Sea ", cnTaken},
        {"sea", cnOk}, // paths compare exactly
        {"Seaside", cnOk},
        {"2019", cnTaken},
        {"\xc3\x89t\xc3\xa9 2019", cnOk},
    };
    for (const TCase &c : cases) {
        // Cleaning comes first, so " .. " is refused as ".." and " Sea " as taken. Blanks inside a
        // name stay.
        const QString name = CleanCategoryName(QString::fromUtf8(c.Typed));
        EXPECT_EQ(CheckCategoryName(name, siblings), c.Expected) << c.Typed;
    }
}

TEST(CategoryName, EveryRefusalHasAMessageButAnEmptyNameIsSilent)
{
    EXPECT_TRUE(CategoryNameFaultKey(cnOk).isEmpty());
    EXPECT_TRUE(CategoryNameFaultKey(cnEmpty).isEmpty());
    // These three faults share one message; a taken name has its own. An accepted name has none,
    // like the empty one.
    for (const TCategoryNameFault fault : {cnDots, cnSeparator, cnControl})
        EXPECT_EQ(CategoryNameFaultKey(fault), QStringLiteral("mess_category_name_invalid"));
    EXPECT_EQ(CategoryNameFaultKey(cnTaken), QStringLiteral("mess_category_name_exists"));
}
