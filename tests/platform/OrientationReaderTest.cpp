/*
 * Feeds hand-built JPEG byte strings to the orientation reader and checks the value it returns. A
 * tag from 1 to 8 comes back as it is, while a missing, damaged or out-of-range one gives 1,
 * upright. Small helpers put together the start marker and the EXIF blocks in either byte order.
 */
#include "platform/image/OrientationReader.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

int Read(const QByteArray &bytes)
{
    return ReadJpegOrientation(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

// A byte string with its embedded zeros, its length taken from the literal.
template <size_t N> QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's closing zero as well: four written bytes give N = 5, hence the minus
    // one.
    return QByteArray(text, qsizetype(N - 1));
}

QByteArray Soi()
{
    return QByteArray("\xFF\xD8", 2);
}

QByteArray BigEndianExif(int orientation)
{
    QByteArray tiff("MM");
    PutBe16(tiff, 42);
    PutBe32(tiff, 8);
    PutBe16(tiff, 2);
    PutBe16(tiff, 0x010F); // Make, before the orientation
    // Type 2 is ASCII text; its four bytes fit into the entry's value field, so no offset is
    // needed.
    PutBe16(tiff, 2);
    PutBe32(tiff, 4);
    tiff += QByteArray("Kv\0\0", 4);
    PutBe16(tiff, 0x0112);
    PutBe16(tiff, 3);
    PutBe32(tiff, 1);
    // A 16-bit value sits at the front of the four-byte field in big-endian order, and two zero
    // bytes fill the rest.
    PutBe16(tiff, orientation);
    PutBe16(tiff, 0);
    PutBe32(tiff, 0);
    QByteArray app1("\xFF\xE1", 2);
    // The segment length counts its own two bytes and the six of "Exif\0\0", hence 8: a 38-byte
    // TIFF part gives 46.
    PutBe16(app1, int(tiff.size()) + 8);
    return app1 + QByteArray("Exif\0\0", 6) + tiff;
}

TEST(OrientationReader, ReadsTheTagOrFallsBackToUpright)
{
    const QByteArray xmp = Bytes("\xFF\xE1\x00\x08"
                                 "http:/");
    const QByteArray exif6 = ExifBlock(6);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int expected;
    } cases[] = {
        {"little-endian tag", Soi() + ExifBlock(6), 6},
        {"each value", Soi() + ExifBlock(8), 8},
        {"big-endian tag after another", Soi() + BigEndianExif(3), 3},
        {"EXIF after an XMP block", Soi() + xmp + ExifBlock(5), 5},
        {"no EXIF block", TJpegCodec::Encode(UprightPattern(16, 16), 80), 1},
        {"value zero", Soi() + ExifBlock(0), 1},
        {"value nine", Soi() + ExifBlock(9), 1},
        {"block cut short", Soi() + exif6.left(exif6.size() - 6), 1},
        {"block length past the end",
         Soi() + Bytes("\xFF\xE1\xFF\xF0"
                       "Exif\0\0II*\0"),
         1},
        {"directory offset past the end",
         Soi() + Bytes("\xFF\xE1\x00\x10"
                       "Exif\0\0II*\0\xF0\xFF\xFF\xFF"),
         1},
        {"not a JPEG", ExifBlock(6), 1},
        {"empty", QByteArray(), 1},
        {"image data before EXIF", Soi() + Bytes("\xFF\xDA\x00\x02") + ExifBlock(6), 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Read(c.bytes), c.expected) << c.name;
}

TEST(OrientationReader, FullJpegCarriesItsOrientation)
{
    for (int orientation = 1; orientation <= 8; ++orientation)
        EXPECT_EQ(Read(MakeJpeg(64, 48, orientation)), orientation);
}

} // namespace
