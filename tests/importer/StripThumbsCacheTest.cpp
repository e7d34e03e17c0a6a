/*
 * Checks the thumbnail cache, which holds one picture per hash: how many it keeps, which of two
 * pictures for the same hash wins, and what removal leaves behind.
 */
#include "importer/StripThumbsCache.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The width serves as a mark to tell two pictures of one hash apart; the pixels are left unset and
// must not be read.
TStripCacheItem Entry(const QByteArray &hash, bool big, int width = 10)
{
    return {hash, big, QImage(width, 10, QImage::Format_RGB32)};
}

} // namespace

TEST(StripThumbsCache, KeepsAtMostOneMoreThanTheLimitDroppingTheOldest)
{
    TStripThumbsCache cache;
    // Adds 0 up to the limit plus one. One entry over the limit is tolerated, and the next pushes
    // out 0.
    for (int i = 0; i < TStripThumbsCache::k_Limit + 2; ++i)
        cache.Add(Entry(QByteArray::number(i), true));
    EXPECT_EQ(cache.Count(), TStripThumbsCache::k_Limit + 1);
    EXPECT_EQ(cache.Find("0"), nullptr);
    EXPECT_NE(cache.Find("1"), nullptr);
    EXPECT_NE(cache.Find(QByteArray::number(TStripThumbsCache::k_Limit + 1)), nullptr);
}

TEST(StripThumbsCache, ABigPictureReplacesAndASmallOneIsDropped)
{
    struct Case
    {
        bool firstBig, secondBig;
        int keptWidth;
    } cases[] = {{false, true, 20}, {true, false, 10}, {true, true, 20}, {false, false, 10}};
    for (const Case &c : cases) {
        TStripThumbsCache cache;
        cache.Add(Entry("H", c.firstBig, 10));
        // Add returns the entry that stays, even when the new picture was dropped: big then small
        // keeps width 10.
        const TStripCacheItem *kept = cache.Add(Entry("H", c.secondBig, 20));
        EXPECT_EQ(cache.Count(), 1);
        ASSERT_EQ(kept, cache.Find("H"));
        EXPECT_EQ(kept->Picture.width(), c.keptWidth) << c.firstBig << c.secondBig;
    }
}

TEST(StripThumbsCache, RemoveForgetsOnlyThatPicture)
{
    TStripThumbsCache cache;
    cache.Add(Entry("A", true));
    cache.Add(Entry("B", true));
    cache.Remove("A");
    // Removing an unknown hash changes nothing.
    cache.Remove("missing");
    EXPECT_EQ(cache.Find("A"), nullptr);
    EXPECT_NE(cache.Find("B"), nullptr);
    EXPECT_EQ(cache.Count(), 1);
}
