/*
 * Pins down how a thumbnail cache takes, finds, replaces and drops entries by image id and age.
 * The tests feed it blank bitmaps, with the width telling one version of an image from another,
 * and read the result through its count and lookups. Each test builds its own cache, so nothing
 * carries over between them.
 */
#include "browser/ThumbsCache.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The bitmap's pixels are left uninitialised, so tests may compare sizes but not picture contents.
std::unique_ptr<TCacheItem> Entry(int imageId, bool final, int width = 4)
{
    auto entry = std::make_unique<TCacheItem>();
    entry->ImageId = imageId;
    entry->Final = final;
    entry->Bitmap = QImage(width, 3, QImage::Format_RGB32);
    return entry;
}

} // namespace

TEST(ThumbsCacheTest, HoldsOneMoreThanItsCapacityThenDropsTheOldest)
{
    TThumbsCache cache;
    for (int id = 1; id <= 301; ++id)
        ASSERT_TRUE(cache.AddThumb(Entry(id, true)));
    EXPECT_EQ(cache.Count(), 301);
    EXPECT_NE(cache.FindThumb(1), nullptr);
    // The 302nd distinct image pushes out the first one cached, and only that one.
    ASSERT_TRUE(cache.AddThumb(Entry(302, true)));
    EXPECT_EQ(cache.Count(), 301);
    EXPECT_EQ(cache.FindThumb(1), nullptr);
    EXPECT_NE(cache.FindThumb(2), nullptr);
    EXPECT_NE(cache.FindThumb(302), nullptr);
    // Drawn again, the dropped image comes back as the newest entry.
    ASSERT_TRUE(cache.AddThumb(Entry(1, true)));
    EXPECT_EQ(cache.FindThumb(2), nullptr);
    EXPECT_NE(cache.FindThumb(1), nullptr);
}

TEST(ThumbsCacheTest, FinalReplacesPreviewButPreviewNeverReplacesAnything)
{
    struct Case
    {
        const char *Name;
        bool FirstFinal;
        bool SecondFinal;
        bool Kept;
        int WidthAfter;
    };
    const Case cases[] = {
        {"final over preview", false, true, true, 8},
        {"final over final", true, true, true, 8},
        {"preview over final", true, false, false, 4},
        {"preview over preview", false, false, false, 4},
    };
    for (const Case &c : cases) {
        TThumbsCache cache;
        // Ids 10 and 11 sit on both sides of 7, so a replacement has to find an entry in the
        // middle, and a count of 3 shows that no second 7 was appended.
        cache.AddThumb(Entry(10, false, 1));
        cache.AddThumb(Entry(7, c.FirstFinal, 4));
        cache.AddThumb(Entry(11, false, 1));
        EXPECT_EQ(cache.AddThumb(Entry(7, c.SecondFinal, 8)), c.Kept) << c.Name;
        ASSERT_NE(cache.FindThumb(7), nullptr) << c.Name;
        EXPECT_EQ(cache.FindThumb(7)->Bitmap.width(), c.WidthAfter) << c.Name;
        EXPECT_EQ(cache.Count(), 3) << c.Name;
    }
}

TEST(ThumbsCacheTest, ReplacedEntryKeepsItsPlaceInTheAgeOrder)
{
    // Capacity 2 holds three entries. Id 4 is the fourth distinct one and pushes out id 1; had the
    // replacement made 1 the newest, 2 would have gone instead.
    TThumbsCache cache(2);
    cache.AddThumb(Entry(1, false));
    cache.AddThumb(Entry(2, false));
    cache.AddThumb(Entry(3, false));
    cache.AddThumb(Entry(1, true)); // replaces in place: still the oldest
    cache.AddThumb(Entry(4, false));
    EXPECT_EQ(cache.FindThumb(1), nullptr);
    EXPECT_NE(cache.FindThumb(2), nullptr);
}

TEST(ThumbsCacheTest, RemovingAnyIdEmptiesTheWholeCache)
{
    TThumbsCache cache;
    cache.AddThumb(Entry(1, true));
    cache.AddThumb(Entry(2, false));
    // Id 99 was never added, yet both entries go: the argument does not choose what is removed.
    cache.RemoveThumb(99);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.FindThumb(1), nullptr);
}

TEST(ThumbsCacheTest, LargerCapacityKeepsAScreenfulTwice)
{
    TThumbsCache cache(600);
    for (int id = 1; id <= 601; ++id)
        cache.AddThumb(Entry(id, false));
    EXPECT_NE(cache.FindThumb(1), nullptr);
    cache.SetCapacity(300);
    cache.AddThumb(Entry(1000, false));
    // 601 entries shrink to 301 once the next one is added, so far more than one can go at a time.
    EXPECT_EQ(cache.Count(), 301);
}
