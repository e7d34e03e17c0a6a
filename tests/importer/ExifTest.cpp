/*
 * Checks the EXIF reader TExif and the date look-up GetImageDate against blocks whose content is
 * known byte by byte. Most tests fill a TExifBuilder, turn it into a JPEG in memory and pass that
 * to ParseBuffer, then compare the decoded values with what went in. The disk tests go through
 * Parse and GetImageDate instead, and there Exiv2 writes some of the blocks, so the reader is also
 * held against a writer other than the fixture. Damaged input has to end in an error text, an
 * empty value or a date of 0, depending on how much of the block can still be read.
 */
#include "importer/Exif.h"

#include "ExifFixture.h"
#include "support/TestEnvironment.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

using namespace korvane;
using namespace korvane::test;

namespace {

TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    return DateTime::Encode(y, mo, d, h, mi, s);
}

// Qt encodes the picture straight into the byte array through the buffer, which must be open for
// writing before the save. The result carries no EXIF block, so it serves both as a negative case
// and as a clean base for SetExifDates.
QByteArray PlainJpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Rewrites the metadata of a picture that must already exist on disk, since Exiv2 opens it and
// puts the block into it. The 2011 DateTime is a decoy: a reader that prefers it to the original
// date returns the wrong year and fails the comparison.
void SetExifDates(const QString &path, const char *original, Exiv2::ByteOrder order = Exiv2::littleEndian)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    exif["Exif.Image.Model"] = "LX-7";
    exif["Exif.Image.DateTime"] = "2011:01:01 00:00:00";
    exif["Exif.Photo.DateTimeOriginal"] = original;
    // The order has to be set after readMetadata, which may take over the order found in the file,
    // and before writeMetadata, which encodes the block with it.
    image->setByteOrder(order);
    image->writeMetadata();
}

} // namespace

// The parameter is the byte order given to TExifBuilder: true writes an "MM" block, false an "II"
// block.
class ExifByteOrder : public ::testing::TestWithParam<bool>
{
};

// Every decoded value of a camera's block, the same in both byte orders.
TEST_P(ExifByteOrder, ReadsCameraValues)
{
    TExifBuilder builder(GetParam());
    builder.Camera();
    TExif exif;
    ASSERT_TRUE(exif.ParseBuffer(builder.Jpeg())) << exif.ErrorText().toStdString();
    EXPECT_EQ(exif.Motorola(), GetParam());
    EXPECT_EQ(exif.Make(), "Lumenar");
    EXPECT_EQ(exif.Model(), "LX-7 Mark II");
    EXPECT_EQ(exif.Orientation(), 6);
    EXPECT_EQ(exif.OrientationText(), "Rotated 90 right");
    EXPECT_EQ(exif.XResolution(), 300u);
    EXPECT_EQ(exif.DateTime(), "2009:06:03 12:42:56");
    EXPECT_EQ(exif.ExposureTime(), "1/250 seconds");
    // Stored as the rational 28/10.
    EXPECT_EQ(exif.FNumber(), "2.8");
    EXPECT_EQ(exif.ExposureProgramText(), "Aperture Priority");
    EXPECT_EQ(exif.ISOSpeed(), 400);
    EXPECT_EQ(exif.DateTimeOriginal(), "2009:06:01 08:15:00");
    EXPECT_EQ(exif.DateTimeDigitized(), "2009:06:02 09:00:00");
    // The shutter speed is stored as a power of two: 8/1 stands for 1/2^8, so 1/256. The exposure
    // time is stored directly as 1/250, and the two differ enough to show if one were read for the
    // other.
    EXPECT_EQ(exif.ShutterSpeed(), "1/256 seconds");
    EXPECT_EQ(exif.MeteringModeText(), "Pattern");
    EXPECT_EQ(exif.LightSourceText(), "Other");
    EXPECT_EQ(exif.FlashText(), "Flash (Auto)");
    // A SHORT pixel size keeps all its 16 bits.
    EXPECT_EQ(exif.PixelXDimension(), 4000u);
    // The height is written as a LONG and the width as a SHORT, so the pair covers both types a
    // pixel size may have.
    EXPECT_EQ(exif.PixelYDimension(), 3000u);
    EXPECT_DOUBLE_EQ(exif.ShootingDate(), At(2009, 6, 1, 8, 15, 0));
}

// The lambda supplies the suffix of each test name, which GoogleTest wants unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Orders, ExifByteOrder, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Motorola" : "Intel"; });

// The shooting date follows the shared rule, and a damaged text is a missing one.
TEST(Exif, ShootingDateRule)
{
    struct TCase
    {
        const char *name;
        QByteArray original, digitized, dateTime;
        TDateTime expected;
    };
    // An expected 0 means that no usable date was found. In the damaged case month 13, day 45 and
    // hour 99 rule out the capture date, and with no digitized date present the result falls
    // through to tag 306.
    const TCase cases[] = {
        {"capture first", "2009:06:01 08:15:00", "2009:06:02 09:00:00", "2009:06:03 12:42:56",
         At(2009, 6, 1, 8, 15, 0)},
        {"then digitized", "", "2009:06:02 09:00:00", "2009:06:03 12:42:56", At(2009, 6, 2, 9, 0, 0)},
        {"then first directory", "", "", "2009:06:03 12:42:56", At(2009, 6, 3, 12, 42, 56)},
        {"damaged capture date", "2009:13:45 99:00:00", "", "2009:06:03 12:42:56", At(2009, 6, 3, 12, 42, 56)},
        {"zero date", "0000:00:00 00:00:00", "", "", 0},
        {"nothing", "", "", "", 0},
    };
    for (const TCase &c : cases) {
        TExifBuilder builder;
        // An empty string leaves the entry out of the directory altogether instead of writing an
        // empty text.
        if (!c.dateTime.isEmpty())
            builder.Ascii(builder.Ifd0, 306, c.dateTime);
        // The make is always there, so IFD0 has an entry and the block parses even in the case
        // without dates.
        builder.Ascii(builder.Ifd0, 271, "Lumenar");
        if (!c.original.isEmpty())
            builder.Ascii(builder.Sub, 36867, c.original);
        if (!c.digitized.isEmpty())
            builder.Ascii(builder.Sub, 36868, c.digitized);
        TExif exif;
        ASSERT_TRUE(exif.ParseBuffer(builder.Jpeg())) << c.name;
        EXPECT_DOUBLE_EQ(exif.ShootingDate(), c.expected) << c.name;
    }
}

// Each case bends the layout of one otherwise complete camera block. Parsing has to succeed in all
// of them, and a sub-directory that can't be reached costs only the capture date, not the date in
// IFD0.
TEST(Exif, LayoutCases)
{
    struct TCase
    {
        const char *name;
        std::function<void(TExifBuilder &)> shape;
        bool withApp0;
        bool parsed;
        QString dateTime;
        QString original;
    };
    // IFD0 really holds six entries, five from Camera plus the sub-directory pointer. With a count
    // of 0 the reader finds its end at the zero link that follows them; a count of 5000 claims
    // 60000 bytes, far more than the block has. The offset 0x7FFFFFF0 lies 15 below the largest
    // signed 32-bit value, so adding an entry's size to it in that type would overflow.
    const TCase cases[] = {
        {"APP1 right after SOI", [](TExifBuilder &) {}, false, true, "2009:06:03 12:42:56", "2009:06:01 08:15:00"},
        {"IFD0 at another offset", [](TExifBuilder &b) { b.Ifd0Offset = 40; }, true, true, "2009:06:03 12:42:56",
         "2009:06:01 08:15:00"},
        {"count 0 read as 100 up to a zero tag", [](TExifBuilder &b) { b.Ifd0CountOverride = 0; }, true, true,
         "2009:06:03 12:42:56", "2009:06:01 08:15:00"},
        {"no sub-directory", [](TExifBuilder &b) { b.OmitSubPointer = true; }, true, true, "2009:06:03 12:42:56", ""},
        {"sub-directory past the end", [](TExifBuilder &b) { b.SubOffsetOverride = 0x7FFFFFF0; }, true, true,
         "2009:06:03 12:42:56", ""},
        {"entry count beyond the directory", [](TExifBuilder &b) { b.Ifd0CountOverride = 5000; }, true, true,
         "2009:06:03 12:42:56", "2009:06:01 08:15:00"},
    };
    for (const TCase &c : cases) {
        TExifBuilder builder;
        builder.Camera();
        // Runs after Camera so that it changes only the layout and leaves the entries as they are.
        c.shape(builder);
        TExif exif;
        EXPECT_EQ(exif.ParseBuffer(builder.Jpeg(c.withApp0)), c.parsed)
            << c.name << ": " << exif.ErrorText().toStdString();
        EXPECT_EQ(exif.DateTime(), c.dateTime) << c.name;
        EXPECT_EQ(exif.DateTimeOriginal(), c.original) << c.name;
    }
}

TEST(Exif, FailsClearlyOnWhatIsNoExif)
{
    TExifBuilder camera;
    camera.Camera();
    // A bare 8-byte TIFF header whose IFD0 offset points about 16 MB further on. The "II" matches
    // the builder, which writes little-endian by default.
    QByteArray offsetPastEnd =
        QByteArray("\xFF\xD8", 2) +
        TExifBuilder::Segment(0xE1, QByteArray("Exif\0\0", 6) + "II" + camera.U16(42) + camera.U32(0x00FFFFFF));
    QByteArray xmpOnly = QByteArray("\xFF\xD8", 2) + TExifBuilder::Segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>") +
                         QByteArray("\xFF\xDA\x00\x02\xFF\xD9", 6);
    // Of the 40 bytes, 12 go to SOI, the APP1 header and the Exif signature. The 28 left hold the
    // TIFF header, the entry count and one and a half entries, while the segment length still
    // announces the whole block.
    QByteArray lengthPastEnd = camera.Jpeg(false).left(40);
    struct TCase
    {
        const char *name;
        QByteArray bytes;
    };
    // A segment length counts its own two bytes, so the value 1 can't be valid and must not lead
    // to a negative body size.
    const TCase cases[] = {
        {"empty", {}},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"a JPEG without metadata", PlainJpeg()},
        {"only XMP in APP1", xmpOnly},
        {"IFD0 offset past the block", offsetPastEnd},
        {"APP1 longer than the file", lengthPastEnd},
        {"segment length below 2", QByteArray("\xFF\xD8\xFF\xE1\x00\x01Exif", 10)},
        {"no marker where a segment starts", QByteArray("\xFF\xD8\x12\x34\x00\x10", 6)},
    };
    for (const TCase &c : cases) {
        // A new reader for each case, so that the error text can't be left over from the one
        // before.
        TExif exif;
        EXPECT_FALSE(exif.ParseBuffer(c.bytes)) << c.name;
        EXPECT_FALSE(exif.ErrorText().isEmpty()) << c.name;
        EXPECT_EQ(exif.ShootingDate(), 0) << c.name;
    }
}

// A file cut at any byte is read without a fault: either a clean failure or
// the values that lie before the cut.
TEST(Exif, TruncatedAtEveryPosition)
{
    for (const bool motorola : {false, true}) {
        TExifBuilder builder(motorola);
        builder.Camera();
        const QByteArray full = builder.Jpeg();
        // Stops one byte short of the full size, so each input really is cut.
        for (qsizetype n = 0; n < full.size(); ++n) {
            TExif exif;
            const bool parsed = exif.ParseBuffer(full.left(n));
            // A late cut may still parse, so an error text is required only when the reader
            // reports failure.
            if (!parsed) {
                EXPECT_FALSE(exif.ErrorText().isEmpty()) << n;
            }
            // A text is never read past the cut.
            EXPECT_TRUE(exif.DateTime().isEmpty() || exif.DateTime() == "2009:06:03 12:42:56") << n;
        }
    }
}

// Offsets of texts and rationals that point outside the block give empty values.
TEST(Exif, ValuesOutsideTheBlockAreEmpty)
{
    // The raw entries carry exactly four value bytes, which the builder writes into the directory
    // unchanged, so they act as offsets of its caller's choosing.
    TExifBuilder builder(true);
    builder.Ifd0.append({306, 2, 20, builder.U32(0xFFFFFF00)});
    // Offset 8 plus this count wraps to 7 in 32 bits, so an end check done in that width would
    // accept it.
    builder.Ifd0.append({271, 2, 0xFFFFFFFF, builder.U32(8)});
    builder.Sub.append({33437, 5, 1, builder.U32(0x7FFFFFFF)});
    // This rational lies inside the block, but its denominator is 0; the value must come out empty
    // instead of being divided.
    builder.Rational(builder.Sub, 37378, 5, 0);
    TExif exif;
    ASSERT_TRUE(exif.ParseBuffer(builder.Jpeg()));
    EXPECT_EQ(exif.DateTime(), "");
    EXPECT_EQ(exif.Make(), "");
    EXPECT_EQ(exif.FNumber(), "");
    EXPECT_EQ(exif.ApertureValue(), "");
}

// Files read from disk: the own reader for JPEGs, whatever wrote their block
// and in which order; the image library for other files.
TEST(Exif, FileDatesOfJpegAndOtherFiles)
{
    const QString folder = MakeTempFolder(QStringLiteral("exif"));
    const QString intel = folder + QStringLiteral("/intel.jpg");
    const QString motorola = folder + QStringLiteral("/motorola.JPEG");
    WriteTestFile(intel, PlainJpeg());
    WriteTestFile(motorola, PlainJpeg());
    SetExifDates(intel, "2010:02:03 04:05:06");
    SetExifDates(motorola, "2010:02:03 04:05:07", Exiv2::bigEndian);

    TExif exif;
    ASSERT_TRUE(exif.Parse(intel)) << exif.ErrorText().toStdString();
    EXPECT_FALSE(exif.Motorola());
    // The same object parses a second file, so the byte order and values of the first must be
    // replaced.
    ASSERT_TRUE(exif.Parse(motorola)) << exif.ErrorText().toStdString();
    EXPECT_TRUE(exif.Motorola());
    EXPECT_EQ(exif.Model(), "LX-7");
    EXPECT_DOUBLE_EQ(GetImageDate(intel), At(2010, 2, 3, 4, 5, 6));
    EXPECT_DOUBLE_EQ(GetImageDate(motorola), At(2010, 2, 3, 4, 5, 7));

    const QString png = folder + QStringLiteral("/shot.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(png, "PNG"));
    SetExifDates(png, "2012:07:08 09:10:11");
    TExif own;
    // The own reader refuses a PNG, so the date found next can't have come from it.
    EXPECT_FALSE(own.Parse(png));
    EXPECT_DOUBLE_EQ(GetImageDate(png), At(2012, 7, 8, 9, 10, 11));

    // A damaged date, an unreadable file and a missing one all give 0, so the
    // caller keeps the file's own time.
    const QString damaged = folder + QStringLiteral("/damaged.jpg");
    TExifBuilder builder;
    builder.Ascii(builder.Ifd0, 306, "yesterday");
    WriteTestFile(damaged, builder.Jpeg());
    EXPECT_EQ(GetImageDate(damaged), 0);
    EXPECT_EQ(GetImageDate(folder + QStringLiteral("/missing.jpg")), 0);
    WriteTestFile(folder + QStringLiteral("/text.tif"), "no picture");
    EXPECT_EQ(GetImageDate(folder + QStringLiteral("/text.tif")), 0);
}

// A segment bigger than the first read of a file is read where it lies.
TEST(Exif, FindsExifBehindLargeSegments)
{
    TExifBuilder builder;
    builder.Camera();
    const QByteArray jpeg = builder.Jpeg(false);
    // The length field has 16 bits, so one segment can't exceed 65535 bytes. Two of 60004 bytes
    // each put APP1 at offset 120010. The mid(2) drops the second SOI, as one is already in front.
    const QByteArray big = QByteArray("\xFF\xD8", 2) + TExifBuilder::Segment(0xE2, QByteArray(60000, 'p')) +
                           TExifBuilder::Segment(0xE2, QByteArray(60000, 'q')) + jpeg.mid(2);
    const QString path = MakeTempFolder(QStringLiteral("exif")) + QStringLiteral("/big.jpg");
    WriteTestFile(path, big);
    TExif exif;
    ASSERT_TRUE(exif.Parse(path)) << exif.ErrorText().toStdString();
    EXPECT_EQ(exif.DateTimeOriginal(), "2009:06:01 08:15:00");
}

// A file found by fuzzing whose IFD0 repeats the orientation tag, one entry
// holding the smallest 32-bit value: the table look-up must not overflow (the
// sanitizer build sees it), every value reads as unknown, and the last entry
// stands.
TEST(Exif, AnOrientationOfTheSmallestIntegerReadsAsUnknown)
{
    TExif exif;
    EXPECT_TRUE(exif.Parse(QStringLiteral(KV_IMPORTER_FIXTURES "/importer-exif-orientation-int-min.jpg")));
    EXPECT_EQ(exif.Orientation(), 0);
    EXPECT_EQ(exif.OrientationText(), QStringLiteral("Unknown"));
}
