/*
 * Generated pictures are written to a temporary folder and sent through two routes to an icon and
 * a thumbnail: one loads a TPolyDib and renders both streams from it, the other is a single call
 * that returns both at once. Each route ends in the same pair of byte arrays, so the tests can
 * decode the results and compare size, format, colour layout and even bytes. The expected sizes
 * follow from boxes of 96 and 300 pixels with fractions cut off. Further tests read the bitmap
 * headers and the JPEG quantization table byte by byte, and check what failures leave behind.
 */
#include "shared/ThumbnailStreams.h"
#include "platform/image/JpegCodec.h"
#include "shared/ZQPolyDib.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

QImage Decode(const QByteArray &stream)
{
    return QImage::fromData(stream);
}

// A route that fails to load its picture returns both arrays empty, so the format checks in the
// tests stop on it before anything is decoded.
struct Streams
{
    QByteArray Icon, Thumbnail;
};

Streams MainProgram(const QString &path)
{
    // Both streams come from one loaded picture that has already been reduced to the larger box.
    // The icon is therefore a reduction of a reduction, and its size is cut to whole pixels twice:
    // 640 x 400 gives 300 x 187, then 96 x 59, where a direct reduction would give 96 x 60.
    TPolyDib dib;
    if (!dib.LoadThumbnail(path, k_ThumbnailBox, k_ThumbnailBox))
        return {};
    return {MakeThumbnailStream(dib, k_IconBox, TThumbnailFormat::Bitmap),
            MakeThumbnailStream(dib, k_ThumbnailBox, TThumbnailFormat::Jpeg)};
}

Streams Importer(const QString &path)
{
    TThumbnailStreams streams;
    if (!CreateThumbnailStreams(path, streams))
        return {};
    return {streams.Small, streams.Large};
}

TEST(ThumbnailStreams, SizesAndFormatsInBothPrograms)
{
    const QString folder = MakeTempFolder(QStringLiteral("thumbs"));
    // The two routes differ only for pictures smaller than the box. For 50 x 40 the main route
    // keeps the size, while the importer enlarges six times to 300 x 240 and then takes 96 x 76
    // from that, with 76.8 cut down.
    struct Case
    {
        QSize picture;
        bool importer;
        QSize icon, thumbnail;
    } cases[] = {
        {{50, 40}, false, {50, 40}, {50, 40}}, // the main program keeps a small picture's size
        {{50, 40}, true, {96, 76}, {300, 240}},   {{600, 300}, false, {96, 48}, {300, 150}},
        {{600, 300}, true, {96, 48}, {300, 150}}, {{4000, 3000}, false, {96, 72}, {300, 225}},
    };
    for (const Case &c : cases) {
        const QString path = folder + QStringLiteral("/p%1x%2.jpg").arg(c.picture.width()).arg(c.picture.height());
        ASSERT_TRUE(WriteFile(path, MakeJpeg(c.picture.width(), c.picture.height())));
        const Streams s = c.importer ? Importer(path) : MainProgram(path);
        // The leading bytes are checked on the raw streams because the image decoder detects the
        // format by itself and would accept either kind in either place.
        ASSERT_TRUE(s.Icon.startsWith("BM"));
        ASSERT_TRUE(s.Thumbnail.startsWith("\xFF\xD8"));
        const QImage icon = Decode(s.Icon), thumbnail = Decode(s.Thumbnail);
        EXPECT_EQ(icon.size(), c.icon) << c.picture.width() << (c.importer ? " importer" : " main");
        EXPECT_EQ(thumbnail.size(), c.thumbnail) << c.picture.width() << (c.importer ? " importer" : " main");
        // The letters name the corner colours clockwise from the top left: red, green, white,
        // blue. A turned or mirrored picture gives another order even when its size is right.
        EXPECT_EQ(Quadrants(icon).toStdString(), "RGWB");
        EXPECT_EQ(Quadrants(thumbnail).toStdString(), "RGWB");
    }
}

TEST(ThumbnailStreams, BothProgramsMakeTheSameUprightPicture)
{
    const QString folder = MakeTempFolder(QStringLiteral("thumbs"));
    // These four codes are the pure rotations, without mirroring. At 800 x 600 the picture exceeds
    // both boxes, so the importer's enlarging plays no part and the two routes can be compared
    // byte for byte.
    for (int orientation : {1, 3, 6, 8}) {
        const QString path = folder + QStringLiteral("/o%1.jpg").arg(orientation);
        ASSERT_TRUE(WriteFile(path, MakeJpeg(800, 600, orientation)));
        const Streams main = MainProgram(path), importer = Importer(path);
        EXPECT_EQ(main.Icon, importer.Icon) << orientation;
        EXPECT_EQ(main.Thumbnail, importer.Thumbnail) << orientation;
        // Two empty streams would also compare equal, so the decoded size and corners show that
        // there is a real, upright picture behind the match.
        const QImage thumbnail = Decode(main.Thumbnail);
        EXPECT_EQ(thumbnail.size(), QSize(300, 225)) << orientation;
        EXPECT_EQ(Quadrants(thumbnail).toStdString(), "RGWB") << orientation;
    }
}

// The stored pixels written out from what each orientation code says its
// first stored row and column are, independently of the reader's transforms.
QImage StoredFromDefinition(const QImage &upright, int orientation)
{
    const int w = upright.width(), h = upright.height();
    // Codes 5 to 8 exchange rows and columns, so the stored image is as wide as the upright one is
    // high.
    const bool swapped = orientation >= 5;
    QImage stored(swapped ? h : w, swapped ? w : h, QImage::Format_RGB32);
    for (int sy = 0; sy < stored.height(); ++sy)
        for (int sx = 0; sx < stored.width(); ++sx) {
            // The loop runs over stored pixels and looks up the upright pixel for each, so no
            // stored pixel stays unset. With code 6 and an upright 640 x 400 picture the stored
            // image is 400 x 640: stored (0, 0) takes upright (639, 0), the top right corner, and
            // stored (0, 639) takes (0, 0).
            QPoint u;
            switch (orientation) {
            case 2:
                u = {w - 1 - sx, sy};
                break; // row 0 top, column 0 right
            case 3:
                u = {w - 1 - sx, h - 1 - sy};
                break; // bottom, right
            case 4:
                u = {sx, h - 1 - sy};
                break; // bottom, left
            case 5:
                u = {sy, sx};
                break; // left, top
            case 6:
                u = {w - 1 - sy, sx};
                break; // right, top
            case 7:
                u = {w - 1 - sy, h - 1 - sx};
                break; // right, bottom
            case 8:
                u = {sy, h - 1 - sx};
                break; // left, bottom
            default:
                u = {sx, sy};
                break;
            }
            stored.setPixel(sx, sy, upright.pixel(u));
        }
    return stored;
}

TEST(ThumbnailStreams, EveryOrientationComesOutUpright)
{
    const QString folder = MakeTempFolder(QStringLiteral("thumbs"));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path = folder + QStringLiteral("/e%1.jpg").arg(orientation);
        const QByteArray body = TJpegCodec::Encode(StoredFromDefinition(UprightPattern(640, 400), orientation), 90);
        // A JPEG begins with a two-byte start marker and the EXIF segment has to come after it, so
        // the body is split there and the block put in between. The pixels were turned beforehand,
        // and the tag tells the reader how to undo that.
        ASSERT_TRUE(WriteFile(path, body.left(2) + ExifBlock(orientation) + body.mid(2)));
        for (const bool importer : {false, true}) {
            const Streams s = importer ? Importer(path) : MainProgram(path);
            const QImage icon = Decode(s.Icon), thumbnail = Decode(s.Thumbnail);
            EXPECT_EQ(icon.size(), QSize(96, 59)) << orientation << importer; // from the 300 x 187 picture
            EXPECT_EQ(thumbnail.size(), QSize(300, 187)) << orientation << importer;
            EXPECT_EQ(Quadrants(icon).toStdString(), "RGWB") << orientation << importer;
            EXPECT_EQ(Quadrants(thumbnail).toStdString(), "RGWB") << orientation << importer;
        }
    }
}

// The ICON stream is read back by both programs from the catalogue: a ".bmp"
// file image of 24-bit pixels, rows bottom-up, each padded to four bytes.
TEST(ThumbnailStreams, IconIsABottomUpTwentyFourBitBitmapFile)
{
    const QString folder = MakeTempFolder(QStringLiteral("thumbs"));
    // Bytes are made unsigned before they are widened, since a plain char may be negative and
    // would fill the upper bits with ones. The low byte comes first, as in the bitmap format.
    const auto u16 = [](const QByteArray &b, int at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
    };
    const auto u32 = [&](const QByteArray &b, int at) { return u16(b, at) | u16(b, at + 2) << 16; };
    struct Case
    {
        QSize picture, icon;
        // Width times three, rounded up to a multiple of four: 75 pixels take 225 bytes, stored as
        // 228.
        int rowBytes;
    } cases[] = {
        {{50, 40}, {50, 40}, 152}, // 150 bytes of pixels, padded
        {{600, 300}, {96, 48}, 288},
        {{75, 75}, {75, 75}, 228},
    };
    for (const Case &c : cases) {
        const QString path = folder + QStringLiteral("/b%1x%2.png").arg(c.picture.width()).arg(c.picture.height());
        // PNG is lossless, so the exact colour values checked at the end of the loop survive the
        // way through the file.
        ASSERT_TRUE(WriteFile(path, QtEncode(UprightPattern(c.picture.width(), c.picture.height()), "png")));
        const QByteArray icon = MainProgram(path).Icon;
        // The reads below use fixed offsets inside the 14-byte file header and the 40-byte
        // information header, so a shorter stream has to stop the test here.
        ASSERT_GE(icon.size(), 54);
        EXPECT_TRUE(icon.startsWith("BM"));
        EXPECT_EQ(u32(icon, 2), quint32(icon.size())); // file size
        EXPECT_EQ(u32(icon, 10), 54u);                 // pixels right after the headers
        EXPECT_EQ(u32(icon, 14), 40u);                 // the plain information header
        EXPECT_EQ(qint32(u32(icon, 18)), c.icon.width());
        EXPECT_EQ(qint32(u32(icon, 22)), c.icon.height()); // positive: bottom-up
        EXPECT_EQ(u16(icon, 26), 1u);                      // planes
        EXPECT_EQ(u16(icon, 28), 24u);                     // bits per pixel
        EXPECT_EQ(u32(icon, 30), 0u);                      // uncompressed
        // Together with the row lengths this rules out trailing bytes as well as missing padding.
        EXPECT_EQ(icon.size(), 54 + c.rowBytes * c.icon.height());
        // The first stored row is the picture's bottom row: blue on the left.
        const int first = 54;
        // Each pixel is stored blue, green, red, so the pattern's blue appears as 220, 0, 0.
        EXPECT_EQ(quint8(icon[first]), 220) << "blue";
        EXPECT_EQ(quint8(icon[first + 1]), 0);
        EXPECT_EQ(quint8(icon[first + 2]), 0);
    }
}

// THUMBNAIL is saved at quality 70: its luminance table is the standard one
// scaled by 200 - 2 x 70 percent, which any reader of the catalogue can check.
TEST(ThumbnailStreams, ThumbnailIsSavedAtQualitySeventy)
{
    // This table is in row order, eight values to a row, not in the order in which a JPEG stores
    // them.
    static const int k_Luminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // Position i in the file holds the table value at index k_ZigZag[i]; the third stored value,
    // for instance, is the one at index 8, which is 12.
    static const int k_ZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    const QString folder = MakeTempFolder(QStringLiteral("thumbs"));
    const QString path = folder + QStringLiteral("/q.jpg");
    ASSERT_TRUE(WriteFile(path, MakeJpeg(400, 300)));
    for (const bool importer : {false, true}) {
        const QByteArray jpeg = (importer ? Importer(path) : MainProgram(path)).Thumbnail;
        // After the two marker bytes come two length bytes, then one byte with precision and table
        // number, then the 64 values. That is why the table starts at offset 5.
        const int dqt = int(jpeg.indexOf(QByteArray("\xFF\xDB", 2)));
        ASSERT_GE(dqt, 0);
        ASSERT_EQ(quint8(jpeg[dqt + 4]), 0) << "8-bit table 0 first";
        ASSERT_GE(jpeg.size(), dqt + 5 + 64);
        // At 60 percent the first value is (16 * 60 + 50) / 100 = 10, the 50 rounding to nearest
        // in integer arithmetic. The limits keep each divisor between 1 and 255, the range of an
        // 8-bit table.
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(quint8(jpeg[dqt + 5 + i]), qBound(1, (k_Luminance[k_ZigZag[i]] * 60 + 50) / 100, 255))
                << i << (importer ? " importer" : " main");
    }
}

TEST(ThumbnailStreams, PreviewAndFailures)
{
    const QString folder = MakeTempFolder(QStringLiteral("thumbs"));
    const QString good = folder + QStringLiteral("/good.png");
    ASSERT_TRUE(WriteFile(good, QtEncode(UprightPattern(400, 200), "png")));
    TPolyDib dib;
    ASSERT_TRUE(dib.LoadThumbnail(good, 300, 300));
    QImage preview;
    // The returned stream is ignored here; only the picture handed back through the last argument
    // matters.
    MakeThumbnailStream(dib, 300, TThumbnailFormat::Jpeg, &preview);
    EXPECT_EQ(preview.size(), QSize(300, 150));

    TPolyDib empty;
    EXPECT_TRUE(MakeThumbnailStream(empty, 96, TThumbnailFormat::Bitmap).isEmpty());
    EXPECT_TRUE(RenderThumbnailStream(empty, 96, TThumbnailFormat::Bitmap).isEmpty());

    const QString bad = folder + QStringLiteral("/bad.jpg");
    // Cutting the file to 500 bytes leaves a valid beginning but not a complete picture, so the
    // failure comes from reading the content, not from a missing file.
    ASSERT_TRUE(WriteFile(bad, MakeJpeg(400, 300).left(500)));
    TThumbnailStreams streams;
    // A failed call must clear what the caller's structure held before, or an old icon could pass
    // for the new file's.
    streams.Small = "stale";
    EXPECT_FALSE(CreateThumbnailStreams(bad, streams));
    EXPECT_TRUE(streams.Small.isEmpty());
    EXPECT_TRUE(streams.Large.isEmpty());
}

TEST(ThumbnailStreams, ImageFileSizeIsTheStoredSize)
{
    const QString folder = MakeTempFolder(QStringLiteral("sizes"));
    int width = 0, height = 0;
    // The arguments give the upright size. Code 6 stores that picture turned, so the file itself
    // holds 640 x 480, and that is what the size query reports, without applying the orientation.
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/a.jpg"), MakeJpeg(480, 640, 6)));
    ASSERT_TRUE(GetImageFileSize(folder + QStringLiteral("/a.jpg"), width, height));
    EXPECT_EQ(QSize(width, height), QSize(640, 480));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/b.psd"), MakePsd(30, 20, true)));
    ASSERT_TRUE(GetImageFileSize(folder + QStringLiteral("/b.psd"), width, height));
    EXPECT_EQ(QSize(width, height), QSize(30, 20));
    EXPECT_FALSE(GetImageFileSize(folder + QStringLiteral("/missing.jpg"), width, height));
    // Both variables still held 30 and 20 from the call before, so the zero sum shows that a
    // failure resets them.
    EXPECT_EQ(width + height, 0);
}

} // namespace
