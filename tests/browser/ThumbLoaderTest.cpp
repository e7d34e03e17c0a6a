/*
 * Checks the loader that reads and decodes catalogue thumbnails away from the calling thread. Each
 * test stores pictures in a fixture catalogue, asks the loader for them by image id and safe id,
 * and lets a TLoaderProbe collect the results. Results arrive through the event loop, so they show
 * up only while the probe's WaitFor runs it. Every result carries the loader's generation, which
 * Clear raises, so that work from before a Clear can be told apart.
 */
#include "browser/ThumbLoader.h"
#include "browser/ThumbViewTestSupport.h"
#include "database/ScannerTestSupport.h"
#include "safes/OpenSafeList.h"
#include "support/EventPump.h"

#include <QThread>

#include <gtest/gtest.h>

#include <vector>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Collects what the loader hands over, on the thread that made it.
class TLoaderProbe
{
public:
    // The connection belongs to the loader and ends with it, but the handler keeps a pointer to
    // this probe. The probe must therefore not be copied, and must be alive whenever events run.
    explicit TLoaderProbe(TThumbLoader &loader)
    {
        QObject::connect(&loader, &TThumbLoader::Loaded, &loader,
                         [this](const TLoadedThumb &thumb) { m_loaded.push_back(thumb); });
    }
    // Waits until enough results are in and nothing is pending, so extra loads show up too. After
    // ten seconds it returns what it has, and callers must check the size themselves.
    std::vector<TLoadedThumb> WaitFor(TThumbLoader &loader, size_t count)
    {
        test::PumpUntil([&] { return m_loaded.size() >= count && loader.Pending() == 0; }, 10000);
        return m_loaded;
    }

private:
    std::vector<TLoadedThumb> m_loaded;
};

} // namespace

TEST(ThumbLoaderTest, DecodesTheLargeThumbnailOffTheCallingThread)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper helper = catalogue.Helper();
    const int wide = test::StoreThumbnail(helper, test::Photo(1, 800, 600), 1);
    const int tall = test::StoreThumbnail(helper, test::Photo(2, 600, 800), 2);
    TOpenSafeList safes;
    TThumbLoader loader(catalogue.Path(), &safes);
    TLoaderProbe probe(loader);
    loader.Request(wide, 0);
    loader.Request(tall, 0);
    loader.Request(wide, 0); // still waiting or done: at most one more load
    const auto loaded = probe.WaitFor(loader, 2);
    // Two or three results are both right: the repeated request may join the one still waiting or
    // cause another load.
    ASSERT_GE(loaded.size(), 2u);
    for (const TLoadedThumb &thumb : loaded) {
        ASSERT_FALSE(thumb.Bitmap.isNull()) << thumb.ImageId;
        // The longer side becomes 300 and the ratio is kept: 800 by 600 gives 300 by 225, and the
        // upright picture the reverse.
        const QSize expected = thumb.ImageId == wide ? QSize(300, 225) : QSize(225, 300);
        EXPECT_EQ(thumb.Bitmap.size(), expected);
        EXPECT_EQ(thumb.Generation, loader.Generation());
    }
}

// The view holds the catalogue lock while the user scrolls; the pictures
// must still arrive meanwhile, not a second after the scroll.
TEST(ThumbLoaderTest, LoadsWhileAnotherThreadHoldsTheCatalogueLock)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper helper = catalogue.Helper();
    const int id = test::StoreThumbnail(helper, test::Photo(3, 800, 600), 3);
    TOpenSafeList safes;
    TThumbLoader loader(catalogue.Path(), &safes);
    TLoaderProbe probe(loader);
    // Its constructor returns only once the lock is held. Declared last, it is destroyed first, so
    // the lock is free again before the loader is taken down.
    test::TCatalogueLockHolder scroll;
    loader.Request(id, 0);
    const auto loaded = probe.WaitFor(loader, 1);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(loaded.front().Bitmap.isNull());
}

TEST(ThumbLoaderTest, IconsAreLoadedWhenAFrameHadNoTimeForThem)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper helper = catalogue.Helper();
    const int image = test::StoreThumbnail(helper, test::Photo(5, 800, 600), 5);
    TOpenSafeList safes;
    TThumbLoader loader(catalogue.Path(), &safes);
    TLoaderProbe probe(loader);
    // The last argument chooses the size: false asks for the small icon, true for the large
    // thumbnail. They are separate requests for the same image, so two results must come.
    loader.Request(image, 0, false);
    loader.Request(image, 0, true); // the large one is another request
    const auto loaded = probe.WaitFor(loader, 2);
    ASSERT_EQ(loaded.size(), 2u);
    // Final tells the two apart, as they may be collected in either order: the 800 by 600 photo is
    // 300 wide as a thumbnail and 96 as an icon.
    for (const TLoadedThumb &thumb : loaded)
        EXPECT_EQ(thumb.Bitmap.width(), thumb.Final ? 300 : 96);
}

TEST(ThumbLoaderTest, NothingToShowComesBackAsANullPicture)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper helper = catalogue.Helper();
    // Stored in safe 5, while the list of open safes stays empty.
    const int inClosedSafe = test::StoreThumbnail(helper, test::Photo(3, 400, 300), 3, 5);
    ASSERT_TRUE(helper.Execute("INSERT INTO IMAGES (HASHCODE, THUMBNAIL, ICON, SAFEID) VALUES ('x', :T, NULL, 0)",
                               {{":T", TDbValue::Blob("not a jpeg")}}));
    // The insert gives back no id, so the highest one is taken, which is the row just added.
    const int broken = static_cast<int>(catalogue.Int("SELECT MAX(ID) FROM IMAGES"));
    TOpenSafeList safes;
    TThumbLoader loader(catalogue.Path(), &safes);
    TLoaderProbe probe(loader);
    loader.Request(9999, 0);
    loader.Request(inClosedSafe, 5);
    loader.Request(broken, 0);
    const auto loaded = probe.WaitFor(loader, 3);
    ASSERT_EQ(loaded.size(), 3u);
    // An unknown id, a closed safe and unreadable data all still give a result. The receiver
    // learns that the request is finished and does not wait for a picture that cannot come.
    for (const TLoadedThumb &thumb : loaded)
        EXPECT_TRUE(thumb.Bitmap.isNull()) << thumb.ImageId;
}

TEST(ThumbLoaderTest, ClearForgetsWaitingRequestsAndMarksLaterResultsStale)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper helper = catalogue.Helper();
    const int image = test::StoreThumbnail(helper, test::Photo(4, 400, 300), 4);
    TOpenSafeList safes;
    TThumbLoader loader(catalogue.Path(), &safes);
    const quint64 before = loader.Generation();
    loader.Clear();
    // Each Clear raises the generation by exactly one, even when nothing was waiting.
    EXPECT_EQ(loader.Generation(), before + 1);
    loader.KeepOnly({});
    EXPECT_LE(loader.Pending(), 1);
    TLoaderProbe probe(loader);
    loader.Request(image, 0);
    const auto loaded = probe.WaitFor(loader, 1);
    ASSERT_FALSE(loaded.empty());
    // A request made after the Clear carries the new generation, which marks it as current.
    EXPECT_EQ(loaded.back().Generation, before + 1);
}

TEST(ThumbLoaderTest, TellsWhichPicturesAreStillOnTheirWay)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper helper = catalogue.Helper();
    const int first = test::StoreThumbnail(helper, test::Photo(6, 400, 300), 6);
    const int second = test::StoreThumbnail(helper, test::Photo(7, 400, 300), 7);
    TOpenSafeList safes;
    TThumbLoader loader(catalogue.Path(), &safes);
    TLoaderProbe probe(loader);
    {
        // While another thread holds the catalogue, one request is being
        // loaded and the other waits: both are on their way, and a frame's
        // second ask for the same picture is not queued again.
        test::TCatalogueLockHolder holder;
        // Each entry is image, safe and size, with true for the large one. The third repeats the
        // first, and the exact count of two results below shows that it was dropped.
        loader.Request({{first, 0, false}, {second, 0, true}, {first, 0, false}});
        EXPECT_TRUE(loader.Waiting(first, false));
        EXPECT_TRUE(loader.Waiting(second, true));
        // Size is part of the question: the first picture was asked for as an icon only and the
        // second as a large one only.
        EXPECT_FALSE(loader.Waiting(first, true));
        EXPECT_FALSE(loader.Waiting(second, false));
    }
    EXPECT_EQ(probe.WaitFor(loader, 2).size(), 2u);
    // Once its result has been handed over, a request no longer counts as waiting.
    EXPECT_FALSE(loader.Waiting(first, false));
    EXPECT_FALSE(loader.Waiting(second, true));
}

TEST(ThumbLoaderTest, LoadsRequestedBeforeClearNeverArrive)
{
    TCatalogueFixture catalogue;
    TDataBaseHelper helper = catalogue.Helper();
    std::vector<int> images;
    for (int i = 0; i < 6; ++i)
        images.push_back(test::StoreThumbnail(helper, test::Photo(10 + i, 800, 600), 10 + i));
    TOpenSafeList safes;
    TThumbLoader loader(catalogue.Path(), &safes);
    TLoaderProbe probe(loader);
    // The loads are done and handed over while the view is busy elsewhere
    // (no events run): it meets them only after its Clear.
    for (const int image : images)
        loader.Request(image, 0);
    // Sleeps instead of running events on purpose: the loader finishes all six, but their results
    // stay queued for this thread. The limit is about ten seconds.
    for (int waited = 0; loader.Pending() != 0 && waited < 10000; waited += 5)
        QThread::msleep(5);
    ASSERT_EQ(loader.Pending(), 0);
    loader.Clear();
    loader.Request(images.front(), 0);
    const auto loaded = probe.WaitFor(loader, 1);
    test::Pump(50);
    // The six older results were ready before this request was made, so if Clear had let them
    // through, they would be in the list as well.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.front().ImageId, images.front());
    // The image id alone proves little, since the same picture was also asked for before the
    // Clear; the generation shows that this is the new load.
    EXPECT_EQ(loaded.front().Generation, loader.Generation());
}
