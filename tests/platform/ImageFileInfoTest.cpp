/*
 * Checks the facts read from image files: format code, size, bit depth and page count, plus the
 * texts drawn from metadata and the description of an embedded colour profile. Most input is made
 * on the spot by helpers, some of it written byte by byte where a header is enough. Damaged input
 * is made by cutting good files or filling them with one value; a probe of it may fail, but where
 * truncated JPEGs still give a result it must be the right one. The last tests push the metadata
 * deep into the file to show that reading does not depend on where it lies.
 */
#include "platform/image/ImageFileInfo.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A 3 x 2 GIF89a with a four-colour table and one interlaced frame.
QByteArray TinyGif(bool interlaced, int frames)
{
    QByteArray gif("GIF89a");
    // The lengths are spelled out because the data holds zero bytes, and an append without a
    // length would stop at the first one.
    gif.append("\x03\x00\x02\x00", 4); // 3 x 2
    gif.append("\x81\x00\x00", 3);     // global table of 4 colours
    // Four table entries of three bytes each.
    gif.append(QByteArray(12, '\x40'));
    // Each round adds one complete frame, so the expected page count is simply the frames
    // argument.
    for (int i = 0; i < frames; ++i) {
        gif.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // graphic control extension
        gif.append("\x2C\x00\x00\x00\x00\x03\x00\x02\x00", 9);
        gif.append(interlaced ? '\x40' : '\x00');
        gif.append("\x02\x02\x44\x01\x00", 5); // LZW data
    }
    gif.append('\x3B');
    return gif;
}

} // namespace

// Writes one file per format or compression and compares the probe's answer with a table.
TEST(ImageFileInfo, FactsOfEachFormat)
{
    const QString dir = MakeTempFolder("fileinfo");
    // A greyscale source gives a JPEG with a single channel, which is what the 8 bits per pixel in
    // the table rest on.
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(128);
    grey.save(dir + "/grey.jpg", "JPG");
    // The alpha channel has to be there when the PNG is saved, as it makes the difference between
    // 24 and 32 bits per pixel.
    QImage rgba = TestPicture(33, 17).convertToFormat(QImage::Format_ARGB32);
    rgba.save(dir + "/alpha.png", "PNG");
    WriteFile(dir + "/anim.gif", TinyGif(true, 3));
    // Headers alone: the facts need no pixel data.
    WriteFile(dir + "/layers.psd",
              QByteArray("8BPS\x00\x01\0\0\0\0\0\0\x00\x04\x00\x00\x00\x10\x00\x00\x00\x20\x00\x08\x00\x03", 26));
    QByteArray jp2("\x00\x00\x00\x0CjP  \r\n\x87\n", 12);
    // The literal is split after \x14 because the f of "ftyp" is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    jp2 += QByteArray("\x00\x00\x00\x14"
                      "ftypjp2 \x00\x00\x00\x00jp2 ",
                      20);
    jp2 += QByteArray("\x00\x00\x00\x1D"
                      "jp2h"
                      "\x00\x00\x00\x15"
                      "ihdr"
                      "\x00\x00\x00\x10\x00\x00\x00\x20\x00\x03\x07\x07\x00\x00",
                      29);
    WriteFile(dir + "/header.jp2", jp2);

    // bits counts a whole pixel over all channels, so a colour JPEG has 24; for the GIF it is the
    // width of a colour index, 2 bits for four colours. pages counts TIFF pages and GIF frames
    // alike.
    struct Case
    {
        QString path;
        int format;
        quint32 width, height;
        int bits;
        quint32 pages;
    } cases[] = {
        {MakeImage(dir + "/photo.jpg", "JPG", 120, 80), ifJPG, 120, 80, 24, 1},
        {dir + "/grey.jpg", ifJPG, 40, 30, 8, 1},
        {MakeImage(dir + "/plain.png", "PNG", 64, 48), ifPNG, 64, 48, 24, 1},
        {dir + "/alpha.png", ifPNG, 33, 17, 32, 1},
        {MakeImage(dir + "/plain.bmp", "BMP", 21, 9), ifBMP_Uncompressed, 21, 9, 24, 1},
        {MakeTiff(dir + "/none.tif", 50, 20, COMPRESSION_NONE), ifTIFF_Uncompressed, 50, 20, 24, 1},
        {MakeTiff(dir + "/lzw.tif", 50, 20, COMPRESSION_LZW), ifTIFF_LZW, 50, 20, 24, 1},
        {MakeTiff(dir + "/zip.tiff", 10, 12, COMPRESSION_ADOBE_DEFLATE, 1, 1), ifTIFF_ZIP, 10, 12, 8, 1},
        {MakeTiff(dir + "/pages.tif", 8, 8, COMPRESSION_PACKBITS, 3), ifTIFF_PACKBITS, 8, 8, 24, 3},
        {dir + "/anim.gif", ifGIF_Interlaced, 3, 2, 2, 3},
        {dir + "/layers.psd", ifPSD, 32, 16, 32, 1},
        {dir + "/header.jp2", ifJP2, 32, 16, 24, 1},
    };
    for (const Case &c : cases) {
        TImageFileInfo info;
        // Stops the test at a failed probe, since comparing facts that were not filled in would
        // only add noise.
        ASSERT_TRUE(GetImageFileInfo(c.path, info)) << c.path.toStdString();
        EXPECT_EQ(info.Format, c.format) << c.path.toStdString() << " " << ImageFormatName(info.Format).toStdString();
        EXPECT_EQ(info.Width, c.width) << c.path.toStdString();
        EXPECT_EQ(info.Height, c.height) << c.path.toStdString();
        EXPECT_EQ(info.BitsPerPixel, c.bits) << c.path.toStdString();
        EXPECT_EQ(info.PageCount, c.pages) << c.path.toStdString();
    }
}

// The codes have gaps: 73 has a name while 30 has none. 74 and -1 try values on either side of the
// valid ones, which must give "unknown" too.
TEST(ImageFileInfo, FormatNamesFollowTheirCodes)
{
    EXPECT_EQ(ImageFormatName(ifJPG), "JPG");
    EXPECT_EQ(ImageFormatName(ifTIFF_ZIP), "TIFF_ZIP");
    EXPECT_EQ(ImageFormatName(ifJP2), "JP2");
    EXPECT_EQ(ImageFormatName(73), "RAD");
    EXPECT_EQ(ImageFormatName(30), "unknown");
    EXPECT_EQ(ImageFormatName(74), "unknown");
    EXPECT_EQ(ImageFormatName(-1), "unknown");
}

TEST(ImageFileInfo, TextsComeFromTheMetadata)
{
    const QString dir = MakeTempFolder("fileinfo-texts");
    const QString path = MakeImage(dir + "/camera.jpg", "JPG");
    WriteCameraExif(path);
    // The comment is added after the EXIF block, and the checks below expect both to be present.
    // Its line break must come through unchanged.
    EditMetadata(path, [](Exiv2::Image &image) { image.setComment("first line\nsecond line"); });

    TImageFileInfoEx info;
    ASSERT_TRUE(GetImageFileInfoEx(path, info));
    EXPECT_EQ(info.Description, "Harbour at dawn");
    EXPECT_EQ(info.Comments, "first line\nsecond line");
    // Make and model are joined by a line break.
    EXPECT_EQ(info.CameraInfo, "Lumenar\nLX-7 Mark II");
    EXPECT_EQ(info.CameraDate, "2009:06:01 08:15:00");
    EXPECT_TRUE(info.MetadataRead);
    ASSERT_TRUE(info.Exif);
    // No IPTC record was written to this file, so the pointer stays null.
    EXPECT_FALSE(info.Iptc);
    EXPECT_TRUE(info.ExifText.contains("Make: Lumenar"));
    EXPECT_TRUE(info.ExifText.contains("ISO Speed: 400"));
    EXPECT_TRUE(info.ExifText.contains("Flash Fired: Yes"));
    // 23 is the number of characters in "Left the tripod at home".
    EXPECT_TRUE(info.ExifText.contains("User Comment Size: 23"));
    EXPECT_TRUE(info.ExifText.contains("User Comment: Left the tripod at home"));
}

TEST(ImageFileInfo, BrokenFilesFailCleanly)
{
    const QString dir = MakeTempFolder("fileinfo-broken");
    const QByteArray jpeg = ReadFile(MakeImage(dir + "/good.jpg", "JPG"));
    const QByteArray png = ReadFile(MakeImage(dir + "/good.png", "PNG"));
    const QByteArray tiff = ReadFile(MakeTiff(dir + "/good.tif", 16, 16, COMPRESSION_LZW));
    // The rows range from an empty file over plain garbage to real headers cut short. bad-ifd.tif
    // has a valid TIFF start, but its directory offset points far beyond the 72 bytes of the file.
    struct Case
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty.jpg", QByteArray()},
        {"garbage.jpg", QByteArray(4096, '\x5A')},
        {"soi-only.jpg", jpeg.left(2)},
        {"no-frame.jpg", jpeg.left(20)},
        {"short.png", png.left(20)},
        {"short.tif", tiff.left(10)},
        {"bad-ifd.tif", QByteArray("II*\0\xFF\xFF\xFF\x7F", 8) + QByteArray(64, '\0')},
        {"garbage.nef", QByteArray(1000, '\x11')},
        {"garbage.pcx", QByteArray(1000, '\x0A')},
        {"text.txt", QByteArray("just some words")},
    };
    for (const Case &c : cases) {
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(WriteFile(path, c.bytes));
        TImageFileInfoEx info;
        EXPECT_FALSE(GetImageFileInfoEx(path, info)) << c.name;
        // After a failure the caller must find the unset values, and not a size or format picked
        // up halfway through the header.
        EXPECT_EQ(info.Width, 0u) << c.name;
        EXPECT_EQ(info.Format, ifUnknown) << c.name;
    }
    TImageFileInfo info;
    EXPECT_FALSE(GetImageFileInfo(dir + "/missing.jpg", info));
}

TEST(ImageFileInfo, EveryTruncationOfAJpegIsSafe)
{
    const QString dir = MakeTempFolder("fileinfo-cut");
    const QString source = MakeImage(dir + "/whole.jpg", "JPG", 32, 32);
    WriteCameraExif(source);
    const QByteArray bytes = ReadFile(source);
    // Starts with an empty buffer and grows by 7 bytes, so the cuts fall at varying places inside
    // the segments. The complete file is not part of the loop.
    for (qsizetype n = 0; n < bytes.size(); n += 7) {
        QBuffer buffer;
        buffer.setData(bytes.left(n));
        buffer.open(QIODevice::ReadOnly);
        TImageFileInfo info;
        // Either result is fine for a cut file. A success, however, must carry the real width, so
        // a half-read frame header may not pass.
        const bool ok = ProbeImageHeader(buffer, "jpg", info);
        if (ok) {
            EXPECT_EQ(info.Width, 32u) << n;
        }
    }
}

TEST(ImageFileInfo, ColourProfileDescription)
{
    const QString dir = MakeTempFolder("fileinfo-icc");
    QImage image = TestPicture(16, 16);
    // Setting a colour space makes Qt embed an ICC profile when it saves the image.
    image.setColorSpace(QColorSpace::SRgb);
    ASSERT_TRUE(image.save(dir + "/srgb.png", "PNG"));
    ASSERT_TRUE(image.save(dir + "/srgb.jpg", "JPG"));
    for (const char *name : {"srgb.png", "srgb.jpg"}) {
        QString description;
        QByteArray data;
        EXPECT_TRUE(GetImageICCProfileInfo(dir + "/" + name, description, &data)) << name;
        EXPECT_TRUE(description.contains("sRGB", Qt::CaseInsensitive)) << name << " " << description.toStdString();
        // An ICC profile begins with a 128-byte header, so a larger size shows that more than the
        // header was returned.
        EXPECT_GT(data.size(), 128) << name;
    }
    QString description;
    // The data argument is optional and left out here. An image without a profile reports failure
    // and leaves the description empty.
    EXPECT_FALSE(GetImageICCProfileInfo(MakeImage(dir + "/plain.png", "PNG"), description));
    EXPECT_TRUE(description.isEmpty());
    EXPECT_FALSE(GetImageICCProfileInfo(dir + "/missing.png", description));
}

namespace {

// A JPEG with application segments of the given sizes put in front of its
// own, so that the frame header and the metadata lie that far into the file.
QByteArray WithLeadingSegments(const QByteArray &jpeg, const std::vector<int> &sizes)
{
    // The two bytes that open a JPEG must stay in front; the new segments go between them and the
    // rest.
    QByteArray out = jpeg.left(2);
    for (const int size : sizes) {
        // The stored length counts its own two bytes but not the marker. A size of 20000 gives
        // 20002, written as 0x4E and 0x22. The field has 16 bits, so a size may be at most 65533.
        const int length = size + 2;
        out += '\xFF';
        out += '\xEF';
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xFF);
        out += QByteArray(size, '\x21');
    }
    return out + jpeg.mid(2);
}

} // namespace

TEST(ImageFileInfo, MetadataFarIntoTheFileIsRead)
{
    const QString dir = MakeTempFolder("fileinfo-far");
    const QString source = MakeImage(dir + "/camera.jpg", "JPG", 40, 30);
    WriteCameraExif(source);
    AddRawIptc(source, "Iptc.Application2.City", "Porto");
    // EXIF and IPTC are already in these bytes, so the wrapping below moves both along with the
    // frame header. Three segments of 65000 shift everything by 3 x 65004 = 195012 bytes.
    const QByteArray bytes = ReadFile(source);
    // Nothing in front; past the first read; past several reads.
    for (const std::vector<int> &sizes : {std::vector<int>{}, {20000}, {65000, 65000, 65000}}) {
        // Named after the number of segments, 0, 1 or 3, so each variant has a file of its own.
        const QString path = dir + QStringLiteral("/lead-%1.jpg").arg(sizes.size());
        ASSERT_TRUE(WriteFile(path, WithLeadingSegments(bytes, sizes)));
        TImageFileInfoEx info;
        ASSERT_TRUE(GetImageFileInfoEx(path, info)) << sizes.size();
        EXPECT_EQ(info.Width, 40u);
        EXPECT_EQ(info.Height, 30u);
        EXPECT_EQ(info.CameraInfo, "Lumenar\nLX-7 Mark II");
        // Asserted because the pointer is dereferenced just below.
        ASSERT_TRUE(info.Iptc);
        QString city;
        EXPECT_TRUE(info.Iptc->GetText(TIptcField::City, city));
        EXPECT_EQ(city, "Porto");
        EXPECT_TRUE(info.ExifText.contains("Make: Lumenar"));
    }
}

// Does for files on disk, with EXIF and IPTC behind a long leading segment, what the buffer test
// above does for the bare header probe.
TEST(ImageFileInfo, EveryTruncatedJpegFileIsSafe)
{
    const QString dir = MakeTempFolder("fileinfo-cutfile");
    const QString source = MakeImage(dir + "/whole.jpg", "JPG", 32, 32);
    WriteCameraExif(source);
    AddRawIptc(source, "Iptc.Application2.City", "Porto");
    // The leading segment adds 17004 bytes, so cuts fall inside it as well as in the metadata
    // after it.
    const QByteArray bytes = WithLeadingSegments(ReadFile(source), {17000});
    const QString path = dir + "/cut.jpg";
    for (qsizetype n = 0; n < bytes.size(); n += 211) {
        ASSERT_TRUE(WriteFile(path, bytes.left(n)));
        TImageFileInfoEx info;
        if (GetImageFileInfoEx(path, info)) {
            EXPECT_EQ(info.Width, 32u) << n;
        }
    }
}
