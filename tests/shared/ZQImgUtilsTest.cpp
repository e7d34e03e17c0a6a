/*
 * Geometry, colour and stream conversion helpers are checked against values worked out by hand.
 * The drawing tests paint on tiny images and read single pixels back, so each expected number can
 * be followed from the inputs. Stream tests go from picture to JPEG to bitmap and back, then
 * repeat the conversion with a cut file to see that failure leaves the input alone.
 */
#include "shared/ZQImgUtils.h"
#include "support/TestImages.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

TEST(ImgUtils, FitRect)
{
    // The picture is scaled by the smaller of the two ratios, then centred if asked. The margin
    // comes off last: 100 x 50 first becomes 300 x 150 at y = 75, then loses 5 on each side,
    // giving 290 x 140 at (5, 80). Taking the margin off the box first would give a height of 145.
    struct Case
    {
        int w, h;
        QRect box;
        bool centre;
        int margin;
        QRect expected;
    } cases[] = {
        {100, 50, QRect(0, 0, 300, 300), true, 0, QRect(0, 75, 300, 150)},
        {100, 50, QRect(0, 0, 300, 300), false, 0, QRect(0, 0, 300, 150)},
        {50, 100, QRect(10, 10, 300, 300), true, 0, QRect(85, 10, 150, 300)},
        {600, 300, QRect(0, 0, 96, 96), false, 0, QRect(0, 0, 96, 48)},
        {50, 40, QRect(0, 0, 96, 96), false, 0, QRect(0, 0, 96, 76)}, // enlarged, cut down
        {100, 50, QRect(0, 0, 300, 300), true, 5, QRect(5, 80, 290, 140)},
        {0, 50, QRect(0, 0, 300, 200), true, 4, QRect(4, 4, 292, 192)}, // no picture: the box less the margin
        {1000, 1, QRect(0, 0, 10, 10), false, 0, QRect(0, 0, 10, 1)},   // never thinner than one pixel
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitRect(c.w, c.h, c.box, c.centre, c.margin), c.expected) << c.w << "x" << c.h;
    // The importer's centred form sits one pixel to the left.
    EXPECT_EQ(ImporterFitRect(100, 50, QRect(0, 0, 300, 300), true, 0), QRect(-1, 75, 300, 150));
    EXPECT_EQ(ImporterFitRect(100, 50, QRect(0, 0, 300, 300), false, 0), QRect(0, 0, 300, 150));
}

TEST(ImgUtils, CenterOffsetRoundsHalvesToEven)
{
    // The first pair is the inner size, the second the outer: 3 / 2 = 1.5 goes up to 2, and 5 / 2
    // = 2.5 goes down to 2.
    EXPECT_EQ(GetCenterOffset(2, 2, 5, 7), QPoint(2, 2));
    // An inner size larger than the outer one gives a negative offset.
    EXPECT_EQ(GetCenterOffset(10, 10, 4, 4), QPoint(-3, -3));
    EXPECT_EQ(InsetRect(QRect(0, 0, 10, 10), 2), QRect(2, 2, 6, 6));
    EXPECT_EQ(InsetRect(QRect(2, 2, 6, 6), -2), QRect(0, 0, 10, 10));
}

TEST(ImgUtils, ShadeAndBlendColours)
{
    // The sign chooses the target, white above zero and black below, and the amount is the share
    // of that target: 100 * 0.8 + 255 * 0.2 = 131.
    const QColor c(100, 50, 200);
    EXPECT_EQ(ShadeColor(c, 0.2f), QColor(131, 91, 211));                            // 80 % of c, 20 % white
    EXPECT_EQ(ShadeColor(c, -0.3f), QColor(70, 35, 140));                            // 70 % of c, 30 % black
    EXPECT_EQ(BlendColors(QColor(1, 3, 5), QColor(0, 0, 0), 0.5f), QColor(0, 2, 2)); // 0.5, 1.5, 2.5 to even
}

TEST(ImgUtils, ShadeBitmapTintsByRedAndKeepsBlack)
{
    QImage bitmap(3, 1, QImage::Format_RGB32);
    // Pure black is left out of the tinting. The third pixel also has no red, but its single step
    // of blue is enough to have it treated: 100 * 0.6 = 60, while full red gives 100 * 0.6 + 255 *
    // 0.4 = 162.
    bitmap.setPixel(0, 0, qRgb(0, 0, 0));
    bitmap.setPixel(1, 0, qRgb(255, 0, 0)); // f = 0.4: towards white
    bitmap.setPixel(2, 0, qRgb(0, 0, 1));   // f = -0.4: towards black
    ShadeBitmap(bitmap, QColor(100, 100, 100));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(162, 162, 162));
    EXPECT_EQ(bitmap.pixel(2, 0), qRgb(60, 60, 60));
}

TEST(ImgUtils, FillGradientBands)
{
    QImage strip(6, 2, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the pixels are read, and before the image it
        // paints on goes away.
        QPainter painter(&strip);
        ASSERT_TRUE(FillGradient(painter, strip.rect(), true, {QColor(0, 0, 0), QColor(250, 0, 0)}));
    }
    EXPECT_EQ(strip.pixel(0, 0), qRgb(0, 0, 0));
    // Six pixels make five steps of 50, so the last pixel has exactly the end colour.
    EXPECT_EQ(strip.pixel(1, 1), qRgb(50, 0, 0));
    EXPECT_EQ(strip.pixel(5, 0), qRgb(250, 0, 0));

    QImage column(2, 10, QImage::Format_RGB32);
    {
        QPainter painter(&column);
        ASSERT_TRUE(
            FillGradient(painter, column.rect(), false, {QColor(0, 0, 0), QColor(0, 100, 0), QColor(0, 100, 200)}));
    }
    // Three colours make two bands of five rows. The first rises by 20 a row and stops at 80,
    // because the middle colour belongs to the next band; that one has four steps of 50 to reach
    // 200 in the last row.
    EXPECT_EQ(column.pixel(0, 4), qRgb(0, 80, 0));
    EXPECT_EQ(column.pixel(0, 5), qRgb(0, 100, 0)); // where the bands meet: the middle colour
    EXPECT_EQ(column.pixel(0, 9), qRgb(0, 100, 200));

    QImage untouched(4, 4, QImage::Format_RGB32);
    untouched.fill(Qt::blue);
    QPainter painter(&untouched);
    // A gradient needs at least two colours; with one, nothing is painted.
    EXPECT_FALSE(FillGradient(painter, untouched.rect(), true, {QColor(Qt::red)}));
    painter.end();
    EXPECT_EQ(untouched.pixel(0, 0), QColor(Qt::blue).rgb());
}

TEST(ImgUtils, JpegAndBitmapStreams)
{
    const QImage pattern = UprightPattern(64, 48);
    const QByteArray jpeg = BitmapToJpegStream(pattern, 70);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    QImage back;
    ASSERT_TRUE(LoadBitmapFromJpegStream(jpeg, back));
    EXPECT_EQ(back.size(), pattern.size());
    EXPECT_EQ(Quadrants(back).toStdString(), "RGWB");
    EXPECT_GT(jpeg.size(), BitmapToJpegStream(pattern, 10).size()); // quality is applied

    // The conversions replace the array they are given, so a copy keeps the first JPEG for the cut
    // version below.
    QByteArray stream = jpeg;
    ASSERT_TRUE(ConvertJpegStreamToBitmap(stream));
    EXPECT_TRUE(stream.startsWith("BM"));
    ASSERT_TRUE(ConvertBitmapStreamToJpeg(stream, 70));
    EXPECT_TRUE(stream.startsWith("\xFF\xD8"));

    QByteArray broken = jpeg.left(jpeg.size() / 2);
    EXPECT_FALSE(LoadBitmapFromJpegStream(broken, back));
    EXPECT_FALSE(ConvertJpegStreamToBitmap(broken));
    // The array is replaced only after a successful decode, so a caller still has its data when
    // the conversion fails.
    EXPECT_EQ(broken, jpeg.left(jpeg.size() / 2)); // left as it was
}

TEST(ImgUtils, SmallRoutines)
{
    // The extension is expected with its dot, and letter case does not matter.
    EXPECT_TRUE(IsVideoFile(QStringLiteral(".MOV")));
    EXPECT_TRUE(IsVideoFile(QStringLiteral(".mpeg")));
    EXPECT_FALSE(IsVideoFile(QStringLiteral(".mp4")));
    EXPECT_FALSE(IsVideoFile(QStringLiteral("mov")));

    // The call creates the empty file as well as naming it, which reserves the name; removing it
    // is up to the caller.
    const QString temp = CreateTempFileName();
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(QFile::exists(temp));
    EXPECT_EQ(QFile(temp).size(), 0);
    QFile::remove(temp);
    EXPECT_NE(CreateTempFileName(), CreateTempFileName());

    QImage bitmap = UprightPattern(4, 4);
    FreeBitmap(&bitmap);
    EXPECT_TRUE(bitmap.isNull());
    // A null pointer is accepted and does nothing.
    FreeBitmap(nullptr);

    const QList<TImageFileType> &types = ImageFileTypes();
    // The count and both end entries are fixed because the list is addressed by position.
    ASSERT_EQ(types.size(), 22);
    EXPECT_EQ(types[0].Name, QStringLiteral("ALS_ALL_SUPPORTED"));
    EXPECT_EQ(types[21].Patterns, QStringLiteral("*.pmp"));
}

} // namespace
