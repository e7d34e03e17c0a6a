#include "shared/ThumbnailStreams.h"
#include "platform/ImageFixtures.h"
#include "shared/ZQPolyDib.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

QImage Decode(const QByteArray &stream)
{
    return QImage::fromData(stream);
}

struct Streams
{
    QByteArray Icon, Thumbnail;
};

Streams MainProgram(const QString &path)
{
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
        ASSERT_TRUE(s.Icon.startsWith("BM"));
        ASSERT_TRUE(s.Thumbnail.startsWith("\xFF\xD8"));
        const QImage icon = Decode(s.Icon), thumbnail = Decode(s.Thumbnail);
        EXPECT_EQ(icon.size(), c.icon) << c.picture.width() << (c.importer ? " importer" : " main");
        EXPECT_EQ(thumbnail.size(), c.thumbnail) << c.picture.width() << (c.importer ? " importer" : " main");
        EXPECT_EQ(Quadrants(icon).toStdString(), "RGWB");
        EXPECT_EQ(Quadrants(thumbnail).toStdString(), "RGWB");
    }
}

TEST(ThumbnailStreams, BothProgramsMakeTheSameUprightPicture)
{
    const QString folder = MakeTempFolder(QStringLiteral("thumbs"));
    for (int orientation : {1, 3, 6, 8}) {
        const QString path = folder + QStringLiteral("/o%1.jpg").arg(orientation);
        ASSERT_TRUE(WriteFile(path, MakeJpeg(800, 600, orientation)));
        const Streams main = MainProgram(path), importer = Importer(path);
        EXPECT_EQ(main.Icon, importer.Icon) << orientation;
        EXPECT_EQ(main.Thumbnail, importer.Thumbnail) << orientation;
        const QImage thumbnail = Decode(main.Thumbnail);
        EXPECT_EQ(thumbnail.size(), QSize(300, 225)) << orientation;
        EXPECT_EQ(Quadrants(thumbnail).toStdString(), "RGWB") << orientation;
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
    MakeThumbnailStream(dib, 300, TThumbnailFormat::Jpeg, &preview);
    EXPECT_EQ(preview.size(), QSize(300, 150));

    TPolyDib empty;
    EXPECT_TRUE(MakeThumbnailStream(empty, 96, TThumbnailFormat::Bitmap).isEmpty());
    EXPECT_TRUE(RenderThumbnailStream(empty, 96, TThumbnailFormat::Bitmap).isEmpty());

    const QString bad = folder + QStringLiteral("/bad.jpg");
    ASSERT_TRUE(WriteFile(bad, MakeJpeg(400, 300).left(500)));
    TThumbnailStreams streams;
    streams.Small = "stale";
    EXPECT_FALSE(CreateThumbnailStreams(bad, streams));
    EXPECT_TRUE(streams.Small.isEmpty());
    EXPECT_TRUE(streams.Large.isEmpty());
}

TEST(ThumbnailStreams, ImageFileSizeIsTheStoredSize)
{
    const QString folder = MakeTempFolder(QStringLiteral("sizes"));
    int width = 0, height = 0;
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/a.jpg"), MakeJpeg(480, 640, 6)));
    ASSERT_TRUE(GetImageFileSize(folder + QStringLiteral("/a.jpg"), width, height));
    EXPECT_EQ(QSize(width, height), QSize(640, 480));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/b.psd"), MakePsd(30, 20, true)));
    ASSERT_TRUE(GetImageFileSize(folder + QStringLiteral("/b.psd"), width, height));
    EXPECT_EQ(QSize(width, height), QSize(30, 20));
    EXPECT_FALSE(GetImageFileSize(folder + QStringLiteral("/missing.jpg"), width, height));
    EXPECT_EQ(width + height, 0);
}

} // namespace
