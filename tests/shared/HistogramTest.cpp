/*
 * Checks that counting a picture sorts its pixels into one set of bins per channel, and that
 * drawing the bins covers the target image. The pictures are built in memory from known pixels, so
 * the expected counts follow by hand from the fill. Drawing depends on an earlier count, and a
 * histogram without one paints only the background.
 */
#include "shared/Histogram.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(Histogram, CountsEveryChannel)
{
    QImage picture(10, 4, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    // The bottom row turns grey: 10 of the 40 pixels, which leaves 30 red ones.
    for (int x = 0; x < 10; ++x)
        picture.setPixel(x, 3, qRgb(128, 128, 128));
    THistogram histogram;
    histogram.Count(picture);
    EXPECT_EQ(histogram.Total(), 40u);
    EXPECT_EQ(histogram.Bins(THistogram::chRed)[255], 30u);
    EXPECT_EQ(histogram.Bins(THistogram::chRed)[128], 10u);
    EXPECT_EQ(histogram.Bins(THistogram::chGreen)[0], 30u);
    EXPECT_EQ(histogram.Bins(THistogram::chLuma)[128], 10u);
    EXPECT_EQ(histogram.Bins(THistogram::chLuma)[76], 30u); // 77 * 255 / 256

    // A null picture must clear the earlier counts, not keep them.
    histogram.Count(QImage());
    EXPECT_EQ(histogram.Total(), 0u);
    EXPECT_EQ(histogram.Bins(THistogram::chRed)[255], 0u);
}

TEST(Histogram, DrawsIntoTheWholeTarget)
{
    QImage picture(256, 16, QImage::Format_RGB32);
    // 16 rows put 16 pixels into each of the 256 bins.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x)
            picture.setPixel(x, y, qRgb(x, x, x)); // every tone equally often
    THistogram histogram;
    histogram.Count(picture);
    const QColor background(250, 250, 250);
    for (const auto mode : {THistogram::hmColor, THistogram::hmMonochrome}) {
        QImage target(128, 50, QImage::Format_RGB32);
        histogram.Draw(target, mode, background);
        // A flat ramp fills the area up to the top in the middle, and the
        // corner above the curve's start stays background.
        EXPECT_NE(target.pixelColor(64, 45), background) << mode;
        EXPECT_NE(target.pixelColor(64, 5), background) << mode;
        EXPECT_EQ(target.pixelColor(0, 0), background) << mode;
    }
    // Nothing counted: only the background.
    THistogram empty;
    QImage target(20, 10, QImage::Format_RGB32);
    empty.Draw(target, THistogram::hmColor, background);
    EXPECT_EQ(target.pixelColor(10, 9), background);
}
