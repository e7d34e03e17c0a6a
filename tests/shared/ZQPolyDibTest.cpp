/*
 * Pictures are loaded, reduced, turned and drawn through the picture object, using generated JPEG
 * and DNG files in temporary folders. The object keeps two sizes apart, that of the picture it
 * holds and that of the file. Corner colours show whether the right pixels arrived the right way
 * up. The failure tests separate a failed load, which empties the object, from a refused rotation,
 * which leaves both file and picture as they were.
 */
#include "shared/ZQPolyDib.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

TEST(PolyDib, DrawScaleCoversTheRectangle)
{
    // The larger ratio wins, so the rectangle is filled and the surplus cut off: 200 / 100 = 2 and
    // 200 / 50 = 4 give 4. A rectangle made from two points includes both corners, hence 199 for a
    // side of 200.
    EXPECT_DOUBLE_EQ(TCustomPolyDib::DrawScale(QSize(100, 50), QRect(QPoint(0, 0), QPoint(199, 199))), 4.0);
    EXPECT_DOUBLE_EQ(TCustomPolyDib::DrawScale(QSize(400, 100), QRect(0, 0, 100, 100)), 1.0);
    // An empty picture has no ratio to compute and gives 0.
    EXPECT_DOUBLE_EQ(TCustomPolyDib::DrawScale(QSize(), QRect(0, 0, 100, 100)), 0.0);
}

TEST(PolyDib, EmptyObjectDrawsNothing)
{
    TPolyDib dib;
    EXPECT_TRUE(dib.IsEmpty());
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    dib.Draw(painter, canvas.rect());
    dib.DrawUnscaled(painter, canvas.rect(), 0);
    // The painter has to be finished before the canvas is read.
    painter.end();
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(0, 0, 0));
}

TEST(PolyDib, LoadThumbnailGivesUprightPictureAndFileSize)
{
    const QString path = MakeTempFolder(QStringLiteral("dib")) + QStringLiteral("/turned.jpg");
    ASSERT_TRUE(WriteFile(path, MakeJpeg(600, 800, 6)));
    TPolyDib dib;
    ASSERT_TRUE(dib.LoadThumbnail(path, 300, 300));
    EXPECT_EQ(dib.Filter(), 6);
    EXPECT_EQ(QSize(dib.GetWidth(), dib.GetHeight()), QSize(225, 300));
    // The file size is also given upright: the pixels are stored as 800 x 600, and code 6 turns
    // them.
    EXPECT_EQ(QSize(dib.GetImageWidth(), dib.GetImageHeight()), QSize(600, 800));
    EXPECT_EQ(Quadrants(dib.Picture()).toStdString(), "RGWB");

    ASSERT_TRUE(dib.LoadImage(path));
    EXPECT_EQ(QSize(dib.GetWidth(), dib.GetHeight()), QSize(600, 800));
    EXPECT_FALSE(dib.LoadThumbnail(path + QStringLiteral(".missing"), 300, 300));
    // After a failed load the full picture loaded just before is gone, so an old image cannot be
    // shown under a new name.
    EXPECT_TRUE(dib.IsEmpty());
}

TEST(PolyDib, TooSmallPreviewIsReplacedByTheResizedImage)
{
    // A camera file whose embedded preview (160 x 120) is smaller than asked.
    const QString path = MakeTempFolder(QStringLiteral("dib")) + QStringLiteral("/camera.dng");
    ASSERT_TRUE(WriteDng(path, 640, 480, 1, 160, true));
    TPolyDib dib;
    ASSERT_TRUE(dib.LoadThumbnail(path, 300, 300));
    EXPECT_EQ(QSize(dib.GetWidth(), dib.GetHeight()), QSize(300, 225));
    EXPECT_EQ(QSize(dib.GetImageWidth(), dib.GetImageHeight()), QSize(640, 480));
    // The size alone would not tell an enlarged preview from the reduced raw image, so the corners
    // decide.
    EXPECT_EQ(Quadrants(dib.Picture()).toStdString(), "RGWB"); // the raw, not the green preview
}

TEST(PolyDib, RotateImageFileTurnsAndReloads)
{
    const QString path = MakeTempFolder(QStringLiteral("dib")) + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(WriteFile(path, MakeJpeg(640, 480)));
    TPolyDib dib;
    ASSERT_TRUE(dib.LoadThumbnail(path, 200, 200));
    ASSERT_TRUE(dib.RotateImageFile(path, 1));
    // The file is turned on disk and loaded again with the box of the earlier LoadThumbnail call:
    // 200 x 150 becomes 150 x 200.
    EXPECT_EQ(QSize(dib.GetWidth(), dib.GetHeight()), QSize(150, 200));
    EXPECT_EQ(QSize(dib.GetImageWidth(), dib.GetImageHeight()), QSize(480, 640));
    // A clockwise quarter turn brings the blue bottom left corner to the top left, which moves
    // each letter one place on.
    EXPECT_EQ(Quadrants(dib.Picture()).toStdString(), "BRGW");
}

TEST(PolyDib, RotateRefusesUnknownDirectionsAndKeepsFileAndPicture)
{
    const QString folder = MakeTempFolder(QStringLiteral("dib"));
    const QString path = folder + QStringLiteral("/photo.jpg");
    const QByteArray original = MakeJpeg(64, 48);
    ASSERT_TRUE(WriteFile(path, original));
    TPolyDib dib;
    // The picture is smaller than the box and is not enlarged, so it is held at 64 x 48.
    ASSERT_TRUE(dib.LoadThumbnail(path, 300, 300));
    for (int direction : {0, 4, -1})
        EXPECT_FALSE(dib.RotateImageFile(path, direction));
    EXPECT_FALSE(dib.RotateImageFile(QString(), 1));
    // Comparing all bytes shows that a refusal does not even rewrite the file with equal content.
    EXPECT_EQ(ReadFile(path), original);

    const QString raw = folder + QStringLiteral("/camera.dng");
    ASSERT_TRUE(WriteDng(raw, 64, 48, 1, 0));
    const QByteArray rawBytes = ReadFile(raw);
    EXPECT_FALSE(dib.RotateImageFile(raw, 1));
    // A camera file cannot be turned, and unlike a plain false the error text gives the caller
    // something to show.
    EXPECT_FALSE(dib.RotateError().isEmpty());
    EXPECT_EQ(ReadFile(raw), rawBytes);
    EXPECT_EQ(QSize(dib.GetWidth(), dib.GetHeight()), QSize(64, 48)); // the picture held stays
}

TEST(PolyDib, ImporterObjectTakesOnlyExistingProfiles)
{
    const QString folder = MakeTempFolder(QStringLiteral("icc"));
    const QString profile = folder + QStringLiteral("/screen.icc");
    // The content is no real profile; setting the path only asks whether the file exists.
    ASSERT_TRUE(WriteFile(profile, QByteArray("profile")));
    TPolyImageDib dib;
    EXPECT_TRUE(dib.IccProfilePath().isEmpty());
    dib.SetICCProfile(profile);
    EXPECT_EQ(dib.IccProfilePath(), profile);
    dib.SetICCProfile(folder + QStringLiteral("/missing.icc"));
    // A missing file is ignored and the earlier choice stays in force.
    EXPECT_EQ(dib.IccProfilePath(), profile);
    EXPECT_EQ(TPolyDib().IccProfilePath(), QStringLiteral("./ICCProfile/sRGB Color Space Profile.icm"));
}

} // namespace
