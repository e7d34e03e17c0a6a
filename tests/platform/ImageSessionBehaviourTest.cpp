/*
 * These tests pin down TImageSession's rules at the edges: which files count as supported, when a
 * raw file's preview is good enough, what happens to small, rotated, oversized or broken pictures,
 * and how drawing and copying behave. Most write a generated file, load it into a session and then
 * question that session, whose answers follow its latest load. A failed load therefore leaves
 * nothing of the earlier picture.
 */
#include "platform/image/ImageSession.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

TEST(ImageSession, SupportedFileTestLooksAtNameAndContent)
{
    const QString folder = MakeTempFolder(QStringLiteral("supported"));
    const QByteArray jpeg = MakeJpeg(32, 24);
    // A little-endian TIFF header followed by zeros holds no picture, yet camera.nef is expected
    // to pass: the support test does not require the file to decode. The explicit length keeps the
    // zero bytes inside the literal.
    const QByteArray tiffHeader = QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(64, '\0');
    struct Case
    {
        const char *name;
        QByteArray content;
        bool expected;
    } cases[] = {
        {"photo.jpg", jpeg, true},
        {"PHOTO.JPEG", jpeg, true},
        {"photo.txt", jpeg, false},         // not an image extension
        {"notes.jpg", "plain text", false}, // not image content
        {"empty.png", QByteArray(), false},
        {"picture.png", MakeJpeg(8, 8), true}, // the content decides the decoder
        {"camera.nef", tiffHeader, true},
        {"scan.pmp", jpeg, false}, // no reader for this camera format
        {"layers.psd", MakePsd(8, 8, false), true},
    };
    for (const Case &c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(WriteFile(path, c.content));
        EXPECT_EQ(TImageSession::IsSupportedImageFile(path), c.expected) << c.name;
    }
    EXPECT_FALSE(TImageSession::IsSupportedImageFile(folder + QStringLiteral("/missing.jpg")));
}

TEST(ImageSession, RawThumbnailTakesThePreviewOnlyWhenItCoversTheBox)
{
    // The preview is plain green; the raw holds the pattern.
    const QString path = MakeTempFolder(QStringLiteral("raw")) + QStringLiteral("/camera.dng");
    ASSERT_TRUE(WriteDng(path, 640, 480, 1, 320, true));
    TImageSession session;
    // A 640 x 480 picture fits the box as 200 x 150, which the 320 preview covers, so the green
    // preview is used.
    ASSERT_TRUE(session.LoadThumbnail(path, 200, 200, 6));
    EXPECT_EQ(session.Picture().size(), QSize(200, 150));
    EXPECT_EQ(Quadrants(session.Picture()).toStdString(), "GGGG");

    // Now 400 x 300 is needed and the 320 preview would have to be enlarged, so the raw data is
    // decoded and the pattern appears.
    ASSERT_TRUE(session.LoadThumbnail(path, 400, 400, 6));
    EXPECT_EQ(session.Picture().size(), QSize(400, 300));
    EXPECT_EQ(Quadrants(session.Picture()).toStdString(), "RGWB");
}

TEST(ImageSession, SmallPictureIsNotEnlargedAsThumbnail)
{
    const QString path = MakeTempFolder(QStringLiteral("small")) + QStringLiteral("/small.png");
    ASSERT_TRUE(WriteFile(path, QtEncode(UprightPattern(50, 40), "png")));
    TImageSession session;
    // Fitting alone would scale by 6, the smaller of 300 / 50 and 300 / 40, and give 300 x 240;
    // the stored size is kept instead.
    ASSERT_TRUE(session.LoadThumbnail(path, 300, 300, 6));
    EXPECT_EQ(session.Picture().size(), QSize(50, 40));
}

TEST(ImageSession, AutoRotateOffKeepsThePictureAsStored)
{
    const QString path = MakeTempFolder(QStringLiteral("stored")) + QStringLiteral("/turned.jpg");
    // The sizes given are those of the upright picture; with orientation 6 the file stores it
    // lying down, as 640 x 480.
    ASSERT_TRUE(WriteFile(path, MakeJpeg(480, 640, 6)));
    TImageSession session;
    session.SetAutoRotate(false);
    ASSERT_TRUE(session.LoadImage(path));
    EXPECT_EQ(session.Picture().size(), QSize(640, 480));
}

TEST(ImageSession, HostileHeaderSizesAreRefusedBeforeAllocating)
{
    const QString folder = MakeTempFolder(QStringLiteral("hostile"));
    QByteArray psd = MakePsd(4, 4, false);
    // PSD stores both sizes big-endian in four bytes, so each becomes 0x7F7F7F7F, about 2.1
    // billion. 0x7F leaves the sign bit clear, so the size stays positive even when read as a
    // signed number.
    psd[14] = psd[15] = psd[16] = psd[17] = char(0x7F); // height
    psd[18] = psd[19] = psd[20] = psd[21] = char(0x7F); // width
    QByteArray png = QtEncode(UprightPattern(4, 4), "png");
    // The first byte is the highest in PNG's big-endian fields, so 4 becomes 0x7F000004.
    png[16] = png[20] = char(0x7F); // IHDR width and height (CRC now wrong too)
    QByteArray bmp = QtEncode(UprightPattern(4, 4), "bmp");
    // BMP fields are little-endian and start at 18 and 22, so their highest bytes are at 21 and
    // 25.
    bmp[21] = bmp[25] = char(0x7F);
    const std::pair<const char *, QByteArray> cases[] = {{"huge.psd", psd}, {"huge.png", png}, {"huge.bmp", bmp}};
    for (const auto &[name, bytes] : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        ASSERT_TRUE(WriteFile(path, bytes));
        TImageSession session;
        EXPECT_FALSE(session.LoadImage(path)) << name;
        EXPECT_FALSE(session.LoadThumbnail(path, 300, 300, 6)) << name;
    }
}

TEST(ImageSession, DrawsAtTheScaleFromTheCorner)
{
    const QString path = MakeTempFolder(QStringLiteral("draw")) + QStringLiteral("/p.png");
    ASSERT_TRUE(WriteFile(path, QtEncode(UprightPattern(20, 10), "png")));
    TImageSession session;
    ASSERT_TRUE(session.LoadImage(path));
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The inner block ends the painter before the canvas pixels are read.
        QPainter painter(&canvas);
        session.Draw(painter, QRect(10, 10, 60, 60), 2.0, 0);
    }
    // 40 x 20 from (10, 10); nothing outside.
    EXPECT_EQ(ColorName(canvas.pixel(15, 15)), 'R');
    EXPECT_EQ(ColorName(canvas.pixel(45, 15)), 'G');
    EXPECT_EQ(ColorName(canvas.pixel(45, 25)), 'W');
    // This point lies inside the 60 x 60 target but beyond the picture's 40 x 20, so it shows that
    // Draw leaves the rest of the target unpainted.
    EXPECT_EQ(canvas.pixel(55, 35), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(0, 0, 0));
}

TEST(ImageSession, ClipboardNeedsAGuiApplication)
{
    const QString path = MakeTempFolder(QStringLiteral("clip")) + QStringLiteral("/p.png");
    ASSERT_TRUE(WriteFile(path, QtEncode(UprightPattern(8, 8), "png")));
    TImageSession session;
    EXPECT_FALSE(session.CopyToClipboard()); // empty
    // With a picture loaded, the second refusal can no longer come from an empty session.
    ASSERT_TRUE(session.LoadImage(path));
    EXPECT_FALSE(session.CopyToClipboard()); // this test program runs without a GUI
}

TEST(ImageSession, FailedLoadEmptiesTheSession)
{
    const QString folder = MakeTempFolder(QStringLiteral("fail"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/good.png"), QtEncode(UprightPattern(8, 8), "png")));
    // The full eight-byte PNG signature followed by junk, so the file looks like a PNG but cannot
    // be decoded.
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/bad.png"), QByteArray("\x89PNG\r\n\x1A\n broken", 15)));
    TImageSession session;
    // A good picture comes first, so that there is something for the failed load to clear.
    ASSERT_TRUE(session.LoadImage(folder + QStringLiteral("/good.png")));
    EXPECT_FALSE(session.LoadImage(folder + QStringLiteral("/bad.png")));
    EXPECT_TRUE(session.IsEmpty());
    const TSessionImageInfo info = session.GetImageInfo();
    EXPECT_EQ(info.Width + info.Height + info.FileWidth + info.FileHeight, 0);
}

} // namespace
