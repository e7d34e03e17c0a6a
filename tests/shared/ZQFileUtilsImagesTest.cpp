/*
 * Small real and fake picture files are put into temporary folders to pin down which ones count as
 * images. One test varies only the name, the other fills a folder step by step and asks after each
 * stage whether it holds a picture.
 */
#include "shared/ZQFileUtils.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

TEST(FileUtilsImages, SupportedFileNeedsAUsableName)
{
    const QString folder = MakeTempFolder(QStringLiteral("names"));
    // All four files get the same valid JPEG bytes, so a refusal can only come from the name.
    const QByteArray jpeg = MakeJpeg(16, 16);
    for (const char *name : {"photo.jpg", "Thumbs.db", "photo.thb", "photo.JPG"})
        ASSERT_TRUE(WriteFile(folder + QLatin1Char('/') + QLatin1String(name), jpeg));
    EXPECT_TRUE(IsSupportedImageFile(folder + QStringLiteral("/photo.jpg")));
    EXPECT_TRUE(IsSupportedImageFile(folder + QStringLiteral("/photo.JPG")));
    EXPECT_FALSE(IsSupportedImageFile(folder + QStringLiteral("/Thumbs.db")));
    EXPECT_FALSE(IsSupportedImageFile(folder + QStringLiteral("/photo.thb")));
}

TEST(FileUtilsImages, FolderHasImagesLooksOnlyAtItsOwnFiles)
{
    const QString folder = MakeTempFolder(QStringLiteral("folder"));
    EXPECT_FALSE(FolderHasImages(folder));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/notes.txt"), "text"));
    // None of these entries may count: text, a picture name without picture content, and a folder
    // named like a picture whose real JPEG lies one level down.
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/fake.jpg"), "not a picture"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub.jpg")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/sub.jpg/inner.jpg"), MakeJpeg(8, 8)));
    EXPECT_FALSE(FolderHasImages(folder));
    // Hidden files do count, and this one alone turns the answer to true.
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/.hidden.png"), QtEncode(UprightPattern(4, 4), "png")));
    EXPECT_TRUE(FolderHasImages(folder));
    EXPECT_FALSE(FolderHasImages(folder + QStringLiteral("/missing")));
}

} // namespace
