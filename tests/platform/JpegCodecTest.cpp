#include "platform/image/JpegCodec.h"
#include "platform/image/ImageFileInfo.h"
#include "platform/image/OrientationReader.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <functional>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const uint8_t *Bytes(const QByteArray &bytes)
{
    return reinterpret_cast<const uint8_t *>(bytes.constData());
}

struct DamageCase
{
    const char *Name;
    // The damaged file; shift moves the damage by that many bytes, so twins
    // of the same damage can be compared.
    std::function<QByteArray(const QByteArray &jpeg, int shift)> Damage;
    bool Decodes;
};

std::vector<DamageCase> DamageCases()
{
    return {
        {"stray bytes before the quantisation table",
         [](const QByteArray &j, int shift) { return WithStrayBytesBefore(j, 0xDB, 2 + shift); }, true},
        {"stray bytes before the Huffman table",
         [](const QByteArray &j, int shift) { return WithStrayBytesBefore(j, 0xC4, 2 + shift); }, true},
        {"stray bytes before the scan",
         [](const QByteArray &j, int shift) { return WithStrayBytesBefore(j, 0xDA, 2 + shift); }, true},
        {"cut off in the picture data", [](const QByteArray &j, int shift) { return CutInScan(j, shift); }, true},
        {"cut off near the end", [](const QByteArray &j, int shift) { return j.left(j.size() - 40 + shift); }, true},
        {"stray bytes and cut off",
         [](const QByteArray &j, int shift) { return CutInScan(WithStrayBytesBefore(j, 0xDB, 2), shift); }, true},
        {"cut off before the frame header", [](const QByteArray &j, int shift) { return j.left(40 + shift); }, false},
        {"a broken table after stray bytes",
         [](const QByteArray &j, int shift) { return WithStrayBytesBefore(WithBrokenQuantTable(j), 0xDB, 2 + shift); },
         false},
    };
}

// A picture the decoder reads with warnings is a picture; only a hard error
// fails, and two files whose damage lies two bytes apart fare alike.
TEST(JpegCodec, WarningsGiveThePictureAndOnlyHardErrorsFail)
{
    const QByteArray jpeg = MakeJpeg(320, 240, 6);
    const QString folder = MakeTempFolder(QStringLiteral("damaged"));
    for (const DamageCase &c : DamageCases()) {
        for (const int shift : {0, 2}) {
            SCOPED_TRACE(std::string(c.Name) + ", shifted by " + std::to_string(shift));
            const QByteArray damaged = c.Damage(jpeg, shift);
            QSize stored;
            EXPECT_EQ(TJpegCodec::ReadSize(Bytes(damaged), size_t(damaged.size()), stored), c.Decodes);
            TDecodedImage full, thumb;
            EXPECT_EQ(TJpegCodec::Decode(Bytes(damaged), size_t(damaged.size()), QSize(), full), c.Decodes);
            EXPECT_EQ(TJpegCodec::Decode(Bytes(damaged), size_t(damaged.size()), QSize(100, 100), thumb), c.Decodes);
            if (!c.Decodes)
                continue;
            // The file facts come from the headers alone, past the same stray bytes.
            const QString path = folder + QStringLiteral("/damaged.jpg");
            ASSERT_TRUE(WriteFile(path, damaged));
            TImageFileInfo info;
            EXPECT_TRUE(GetImageFileInfo(path, info));
            EXPECT_EQ(stored, QSize(240, 320));
            EXPECT_EQ(full.StoredSize, QSize(240, 320));
            EXPECT_EQ(full.Image.size(), QSize(240, 320));
            EXPECT_EQ(full.Orientation, 6);
            EXPECT_FALSE(thumb.Image.isNull());
            EXPECT_EQ(QSize(info.Width, info.Height), QSize(240, 320));
        }
    }
}

// Turning rewrites the user's file: a file that ends before its picture does
// is refused, whatever the decoder said last, while stray bytes do not stop
// the turn.
TEST(JpegCodec, TransformRefusesACutOffFileButNotStrayBytes)
{
    const QByteArray jpeg = MakeJpeg(64, 48);
    for (const int shift : {0, 2}) {
        QByteArray turned;
        QString error;
        const QByteArray cut = jpeg.left(jpeg.size() * 3 / 4 + shift);
        EXPECT_FALSE(
            TJpegCodec::Transform(Bytes(cut), size_t(cut.size()), TJpegCodec::TTransform::Rotate90, turned, &error));
        EXPECT_FALSE(error.isEmpty());
        const QByteArray stray = WithStrayBytesBefore(jpeg, 0xDB, 2 + shift);
        ASSERT_TRUE(
            TJpegCodec::Transform(Bytes(stray), size_t(stray.size()), TJpegCodec::TTransform::Rotate90, turned, &error))
            << error.toStdString();
        QSize size;
        ASSERT_TRUE(TJpegCodec::ReadSize(Bytes(turned), size_t(turned.size()), size));
        EXPECT_EQ(size, QSize(48, 64));
    }
}

} // namespace
