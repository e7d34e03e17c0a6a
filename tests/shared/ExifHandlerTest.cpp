/*
 * Checks how Exif date texts become TDateTime values and how TExifHandler reads camera data from a
 * picture and writes the orientation back. The file tests share one path: make a JPEG, put
 * metadata into it, name it to a TImageInfo, load it, then read through the handler that the info
 * holds. The metadata must be in the file before LoadFromFile runs. The plain date conversion
 * throws on bad text, whereas the handler turns damaged or absent values into zero or empty text.
 */
#include "shared/ImageInfo.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

TEST(ExifStrToDateTime, Texts)
{
    // An empty or all-zero date means no date and gives 0. A missing time, or missing seconds,
    // counts as zero.
    struct Case
    {
        const char *text;
        TDateTime expected;
    } cases[] = {
        {"", 0},
        {"0000:00:00 00:00:00", 0},
        {"2009:06:03 12:42:56", DateTime::Encode(2009, 6, 3, 12, 42, 56)},
        {"2009:06:03 00:00:00", DateTime::Encode(2009, 6, 3)},
        {"1999:12:31 23:59", DateTime::Encode(1999, 12, 31, 23, 59)},
        {"2009:06:03", DateTime::Encode(2009, 6, 3)},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ExifStrToDateTime(c.text), c.expected) << c.text;
    // The fields are checked against the calendar and the clock, so 30 February and hour 25 fail
    // although their form is right. A date of blanks is an error too, unlike one of zeros.
    for (const char *bad : {"2009-06-03 12:42:56", "2009:13:03 12:00:00", "2009:02:30 12:00:00", "2009:06:03 25:00:00",
                            "    :  :     :  :  ", "yesterday"}) {
        EXPECT_THROW(ExifStrToDateTime(bad), EConvertError) << bad;
        TDateTime value = 0;
        EXPECT_FALSE(TryExifStrToDateTime(bad, value)) << bad;
    }
}

TEST(ExifHandler, CameraValuesFromAJpeg)
{
    const QString dir = MakeTempFolder("exif-handler");
    const QString path = MakeImage(dir + "/camera.jpg", "JPG");
    WriteCameraExif(path);
    TImageInfo info;
    info.SetFileName(path);
    ASSERT_TRUE(info.LoadFromFile());
    // The handler is held by reference and belongs to info, so it must not be used after info is
    // gone.
    const TExifHandler &exif = info.ExifHandler();

    // The four GPS version bytes are joined with dots, while the Exif version stays the stored
    // text 0230. Software is a field the picture does not have, and it reads as empty.
    struct TextCase
    {
        const char *name;
        QString value;
        const char *expected;
    } texts[] = {
        {"Make", exif.Make(), "Lumenar"},
        {"Model", exif.Model(), "LX-7 Mark II"},
        {"ImageDescription", exif.ImageDescription(), "Harbour at dawn"},
        {"Artist", exif.Artist(), "Ines Varga"},
        {"Version", exif.Version(), "0230"},
        {"GPSVersion", exif.GPSVersion(), "2.2.0.0"},
        {"GPSLatitudeRef", exif.GPSLatitudeRef(), "N"},
        {"Software", exif.Software(), ""},
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(c.value, c.expected) << c.name;

    // Whole numbers, fractions and dates share one table as double, which holds each 32-bit
    // integer exactly.
    struct NumberCase
    {
        const char *name;
        double value;
        double expected;
    } numbers[] = {
        {"Orientation", double(exif.Orientation()), 6},
        {"ISOSpeed", double(exif.ISOSpeed()), 400},
        {"Flash", double(exif.Flash()), 25},
        {"ExposureProgram", double(exif.ExposureProgram()), 3},
        {"MeteringMode", double(exif.MeteringMode()), 5},
        {"FocalLengthIn35mmFilm", double(exif.FocalLengthIn35mmFilm()), 52},
        {"ResolutionUnit", double(exif.ResolutionUnit()), 2},
        {"ColorSpace", double(exif.ColorSpace()), 1},
        {"PixelXDimension", double(exif.PixelXDimension()), 4000},
        {"PixelYDimension (absent)", double(exif.PixelYDimension()), 0},
        {"SubjectAreaX", double(exif.SubjectAreaX()), 100},
        {"SubjectAreaY", double(exif.SubjectAreaY()), 80},
        {"SubjectAreaWidth", double(exif.SubjectAreaWidth()), 40},
        {"SubjectAreaHeight", double(exif.SubjectAreaHeight()), 30},
        {"SubjectAreaDiameter (a rectangle has none)", double(exif.SubjectAreaDiameter()), 0},
        {"ExposureTime", double(exif.ExposureTime()), 0.004},
        {"FNumber", double(exif.FNumber()), 2.8},
        {"FocalLength", double(exif.FocalLength()), 35},
        {"FocalXResolution", double(exif.FocalXResolution()), 300},
        {"ExposureBiasValue", double(exif.ExposureBiasValue()), -2.0 / 3.0},
        {"GPSAltitude", double(exif.GPSAltitude()), 123.4},
        {"SubjectDistanceMax", double(exif.SubjectDistanceMax()), 0},
        {"DateTime", double(exif.DateTime()), DateTime::Encode(2009, 6, 3, 12, 42, 56)},
        {"DateTimeOriginal", double(exif.DateTimeOriginal()), DateTime::Encode(2009, 6, 1, 8, 15)},
        {"DateTimeDigitized (zero date)", double(exif.DateTimeDigitized()), 0},
    };
    // The comparison allows a few steps of rounding, which quotients such as -2/3 need.
    for (const NumberCase &c : numbers)
        EXPECT_DOUBLE_EQ(c.value, c.expected) << c.name;
}

TEST(ExifHandler, WithoutABlockEveryReaderIsEmpty)
{
    TExifHandler exif;
    EXPECT_TRUE(exif.Make().isEmpty());
    EXPECT_EQ(exif.ISOSpeed(), 0);
    EXPECT_EQ(exif.ExposureTime(), 0.0);
    EXPECT_EQ(exif.DateTime(), 0.0);
    // With no block behind the handler the setter has nowhere to store the value, so it does
    // nothing and Modified stays false.
    exif.SetOrientation(3);
    EXPECT_EQ(exif.Orientation(), 0);
    EXPECT_FALSE(exif.Modified());
}

TEST(ExifHandler, DamagedDateReadsAsNoDate)
{
    const QString dir = MakeTempFolder("exif-baddate");
    const QString path = MakeImage(dir + "/bad.jpg", "JPG");
    // Month 99 would make the plain conversion throw, and 1/0 has no value. The handler has to
    // give 0 for both, and the file must still load.
    EditMetadata(path, [](Exiv2::Image &image) {
        image.exifData()["Exif.Image.DateTime"] = "2009:99:99 99:99:99";
        image.exifData()["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 0);
    });
    TImageInfo info;
    info.SetFileName(path);
    ASSERT_TRUE(info.LoadFromFile());
    EXPECT_EQ(info.ExifHandler().DateTime(), 0.0);
    EXPECT_EQ(info.ExifHandler().ExposureTime(), 0.0);
}

// Whole-number fields that a file stores as fractions: read as the whole part
// of the quotient, unsigned fractions as unsigned, and no quotient of a hostile
// file may trap the reader.
TEST(ExifHandler, WholeNumbersStoredAsFractions)
{
    const QString dir = MakeTempFolder("exif-fractions");
    struct Case
    {
        const char *name;
        bool isSigned;
        // Both numbers are kept as 32-bit patterns, and isSigned tells how to read them. The pair
        // 0x80000000 and 0xFFFFFFFF is 2147483648 / 4294967295 when unsigned, so 0; read as signed
        // it would be the smallest int over -1, whose quotient 2147483648 does not fit and can
        // trap. The signed row with that very quotient expects INT32_MIN.
        int32_t numerator, denominator;
        qint32 expected;
    } cases[] = {
        {"plain", false, 400, 1, 400},
        {"truncated", false, 7, 2, 3},
        {"negative", true, -7, 2, -3},
        {"zero denominator", false, 5, 0, 0},
        {"smallest over minus one", true, INT32_MIN, -1, INT32_MIN},
        {"unsigned beyond 31 bits", false, int32_t(0x80000000u), int32_t(0xFFFFFFFFu), 0},
        {"unsigned large over one", false, int32_t(3000000000u), 1000, 3000000},
    };
    for (const Case &c : cases) {
        const QString path = MakeImage(dir + QStringLiteral("/%1.jpg").arg(c.name), "JPG");
        EditMetadata(path, [&c](Exiv2::Image &image) {
            Exiv2::Value::AutoPtr value =
                Exiv2::Value::create(c.isSigned ? Exiv2::signedRational : Exiv2::unsignedRational);
            // The step through uint32_t keeps the top bit from being taken as a sign when the
            // number is widened. Without it 3000000000 would be written as -1294967296.
            value->read(std::to_string(c.isSigned ? int64_t(c.numerator) : int64_t(uint32_t(c.numerator))) + "/" +
                        std::to_string(c.isSigned ? int64_t(c.denominator) : int64_t(uint32_t(c.denominator))));
            // Exiv2 clones the value it is given, so the local pointer may free its own copy when
            // the lambda ends.
            image.exifData().add(Exiv2::ExifKey("Exif.Photo.PixelXDimension"), value.get());
        });
        TImageInfo info;
        info.SetFileName(path);
        ASSERT_TRUE(info.LoadFromFile()) << c.name;
        EXPECT_EQ(info.ExifHandler().PixelXDimension(), c.expected) << c.name;
    }
}

TEST(ExifHandler, OrientationIsWrittenIntoTheFile)
{
    const QString dir = MakeTempFolder("exif-orientation");
    const QString path = MakeImage(dir + "/turn.jpg", "JPG");
    // The camera data holds orientation 6, so setting 1 is a real change.
    WriteCameraExif(path);
    TImageInfo info;
    info.SetFileName(path);
    ASSERT_TRUE(info.LoadFromFile());
    info.ExifHandler().SetOrientation(1);
    // The new value can be read at once, before it has been saved.
    EXPECT_EQ(info.ExifHandler().Orientation(), 1);
    ASSERT_TRUE(info.SaveToFile());

    // A second object reads from the disk, so it cannot be answered from the memory of the first.
    // The model shows that saving the orientation left another field in place.
    TImageInfo again;
    again.SetFileName(path);
    ASSERT_TRUE(again.LoadFromFile());
    EXPECT_EQ(again.ExifHandler().Orientation(), 1);
    EXPECT_EQ(again.ExifHandler().Model(), "LX-7 Mark II");
}
