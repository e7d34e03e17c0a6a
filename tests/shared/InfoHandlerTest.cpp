/*
 * Tests the handler that reports a picture's size, depth, texts and file size, and the table that
 * decides which extensions count as camera raws. The picture facts are either assigned directly or
 * read from a file, and they stay until the next read replaces them. The file size is different:
 * it is asked from the disk at the time of the call.
 */
#include "shared/ImageInfo.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(InfoHandler, BitsPerChannel)
{
    struct Case
    {
        quint8 bits;
        double expected;
    } cases[] = {{24, 8}, {32, 10.67}, {8, 2.67}, {1, 0.33}, {48, 16}, {0, 0}};
    // The result is the bit depth divided by three and rounded to two places, whatever the real
    // number of channels: 32 / 3 gives 10.67, and 8 gives 2.67.
    for (const Case &c : cases) {
        TImageFileInfo facts;
        facts.BitsPerPixel = c.bits;
        TInfoHandler info;
        info.Assign("x.jpg", facts, true);
        EXPECT_DOUBLE_EQ(info.BitsPerChanal(), c.expected) << int(c.bits);
    }
}

TEST(InfoHandler, ReadsFactsAndTexts)
{
    const QString dir = MakeTempFolder("info-handler");
    const QString path = MakeImage(dir + "/camera.jpg", "JPG", 90, 60);
    WriteCameraExif(path);
    // Mixed line ends and a closing line break must still give two lines, without a stray carriage
    // return or an empty third line.
    EditMetadata(path, [](Exiv2::Image &image) { image.setComment("one\r\ntwo\n"); });
    TInfoHandler info;
    info.ReadFileInfo(path);
    EXPECT_EQ(info.Width(), 90u);
    EXPECT_EQ(info.Height(), 60u);
    EXPECT_EQ(info.BitsPerPixel(), 24);
    EXPECT_EQ(info.PageCount(), 1u);
    EXPECT_EQ(info.FileSize(), QFileInfo(path).size());
    EXPECT_EQ(info.Comments(), QStringList({"one", "two"}));
    EXPECT_EQ(info.Description(), QStringList({"Harbour at dawn"}));
    EXPECT_EQ(info.Camera_Info(), QStringList({"Lumenar", "LX-7 Mark II"}));
    EXPECT_EQ(info.Camera_Date(), "2009:06:01 08:15:00");
    EXPECT_FALSE(info.StrictJPEGCompliance());

    // The next file, unreadable, leaves nothing of the first behind.
    WriteFile(dir + "/broken.jpg", QByteArray(100, 'x'));
    info.ReadFileInfo(dir + "/broken.jpg");
    EXPECT_EQ(info.Width(), 0u);
    EXPECT_TRUE(info.Comments().isEmpty());
    // The size is known even though the content cannot be read as a picture.
    EXPECT_EQ(info.FileSize(), 100);
}

TEST(InfoHandler, FileSizeFollowsTheDisk)
{
    const QString dir = MakeTempFolder("info-size");
    const QString path = dir + "/big.jpg";
    TInfoHandler info;
    info.ReadFileInfo(path);
    EXPECT_EQ(info.FileSize(), 0);
    // A sparse file of 5 GB reports its full 64-bit size.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (!file.resize(5LL * 1024 * 1024 * 1024))
            GTEST_SKIP() << "no sparse files here";
    }
    // There is no second ReadFileInfo, so the new size shows that the disk is asked again.
    // 5368709120 does not fit into 32 bits.
    EXPECT_EQ(info.FileSize(), 5LL * 1024 * 1024 * 1024);
    QFile::remove(path);
    EXPECT_EQ(info.FileSize(), 0);
}

TEST(RawCameraTypes, TableAndExtensionTest)
{
    TRawParamsArray types;
    // An entry from before the call must be gone afterwards, or the count would be 16.
    types.append(TRawParams{"stale", {}, {}});
    GetRawCameraTypes(types);
    ASSERT_EQ(types.size(), 15);
    EXPECT_EQ(types.first().Name, "Adobe DigitalNeGative");
    EXPECT_EQ(types[1].Extensions, QStringList({"crw", "cr2", "tif", "tiff"}));
    EXPECT_EQ(types.last().Name, "Generic RAW");

    struct Case
    {
        const char *extension;
        bool raw;
    } cases[] = {
        {".CR2", true},   {".cr2", true},  {".nef", true}, {".NeF", true}, {".tif", true}, {".TIFF", true},
        {".dng", true},   {".x3f", true},  {".rw2", true}, {".arw", true}, {".mos", true}, {".jpg", false},
        {".JPEG", false}, {".png", false}, {"nef", false}, {"", false},    {".", false},
    };
    // Case is ignored but the leading dot is required, so "nef" alone is no raw. A .tif counts
    // because the second table entry lists it, which says nothing about the file's content.
    for (const Case &c : cases)
        EXPECT_EQ(IsRawExtension(c.extension), c.raw) << c.extension;
}
