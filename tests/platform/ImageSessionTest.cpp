/*
 * One table of picture formats drives three tests: a full load, a thumbnail load and loads of
 * truncated copies. Each row carries a function that writes its file, the upright size to expect
 * and flags for what the format cannot show or can survive. The fixture writes the file for the
 * current row, and the tests compare what TImageSession reports with that row. A new format is
 * covered by all three tests once it has a row.
 */
#include "platform/image/ImageSession.h"
#include "platform/image/DecodedImage.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

struct FormatCase
{
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    const char *Name;
    const char *Suffix;
    std::function<bool(const QString &)> Write;
    QSize Upright;       // the picture as it is shown
    bool Colours = true; // greyscale files cannot show the pattern's colours
    // The decoder shows a file cut off inside its picture data, grey where
    // the data stops, as every viewer does.
    bool CutDataDecodes = false;
};

std::vector<FormatCase> FormatCases()
{
    // Turns a function that makes bytes into one that writes them to a path. make is captured by
    // value because the returned writer outlives this call, and no picture is built until a test
    // runs the writer.
    auto bytes = [](std::function<QByteArray()> make) {
        return [make](const QString &path) { return WriteFile(path, make()); };
    };
    // Sizes are upright even for turned files: jpeg_turned_right stores 640 x 480 with orientation
    // 6 and is expected as 480 x 640. Rows that stop after the size can show the colours and must
    // fail when cut.
    return {
        {"jpeg", "jpg", bytes([] { return MakeJpeg(640, 480); }), {640, 480}, true, true},
        {"jpeg_turned_right", "jpg", bytes([] { return MakeJpeg(480, 640, 6); }), {480, 640}, true, true},
        {"jpeg_upside_down", "jpeg", bytes([] { return MakeJpeg(640, 480, 3); }), {640, 480}, true, true},
        {"jpeg_turned_left", "JPG", bytes([] { return MakeJpeg(640, 480, 8); }), {640, 480}, true, true},
        {"jpeg_transposed", "jpg", bytes([] { return MakeJpeg(320, 480, 5); }), {320, 480}, true, true},
        {"tiff", "tif", [](const QString &p) { return WriteTiff(p, 400, 300); }, {400, 300}},
        {"tiff_turned_right", "tiff", [](const QString &p) { return WriteTiff(p, 300, 400, 6); }, {300, 400}},
        {"png", "png", bytes([] { return QtEncode(UprightPattern(400, 300), "png"); }), {400, 300}},
        {"png_alpha",
         "png",
         bytes([] { return QtEncode(UprightPattern(400, 300).convertToFormat(QImage::Format_ARGB32), "png"); }),
         {400, 300}},
        {"bmp", "bmp", bytes([] { return QtEncode(UprightPattern(400, 300), "bmp"); }), {400, 300}},
        {"gif", "gif", bytes([] { return MakeGif(240, 180); }), {240, 180}},
        {"psd_raw", "psd", bytes([] { return MakePsd(400, 300, false); }), {400, 300}},
        {"psd_packed", "psd", bytes([] { return MakePsd(400, 300, true); }), {400, 300}},
        {"psd_grey", "psd", bytes([] { return MakePsd(400, 300, true, 1); }), {400, 300}, false},
        {"psd_cmyk", "psd", bytes([] { return MakePsd(400, 300, false, 4); }), {400, 300}},
        {"jp2", "jp2", [](const QString &p) { return WriteJpeg2000(p, 400, 300); }, {400, 300}},
        {"j2k_codestream", "jp2", [](const QString &p) { return WriteJpeg2000(p, 400, 300, true); }, {400, 300}},
        {"dng_with_preview", "dng", [](const QString &p) { return WriteDng(p, 480, 640, 6, 240); }, {480, 640}},
        {"dng_raw_only", "dng", [](const QString &p) { return WriteDng(p, 320, 240, 1, 0); }, {320, 240}},
    };
}

class FormatMatrix : public ::testing::TestWithParam<FormatCase>
{
protected:
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. The path is
    // returned even when writing failed.
    QString Write(const QString &stem)
    {
        const FormatCase &c = GetParam();
        const QString path = m_folder + QLatin1Char('/') + stem + QLatin1Char('.') + QLatin1String(c.Suffix);
        EXPECT_TRUE(c.Write(path)) << path.toStdString();
        return path;
    }
    // gtest builds a new fixture for each test and row, so MakeTempFolder is called again each
    // time.
    QString m_folder = MakeTempFolder(QStringLiteral("formats"));
};

TEST_P(FormatMatrix, LoadsInFullUprightWithItsSizes)
{
    const FormatCase &c = GetParam();
    const QString path = Write(QStringLiteral("full"));
    EXPECT_TRUE(TImageSession::IsSupportedImageFile(path));
    TImageSession session;
    ASSERT_TRUE(session.LoadImage(path));
    const TSessionImageInfo info = session.GetImageInfo();
    EXPECT_EQ(QSize(info.Width, info.Height), c.Upright);
    // The file sizes describe the whole picture, turned upright like the loaded one, so after a
    // full load both pairs agree.
    EXPECT_EQ(QSize(info.FileWidth, info.FileHeight), c.Upright);
    if (c.Colours) {
        EXPECT_EQ(Quadrants(session.Picture()).toStdString(), "RGWB");
    }
}

TEST_P(FormatMatrix, LoadsAsThumbnailFittedIntoTheBox)
{
    const FormatCase &c = GetParam();
    const QString path = Write(QStringLiteral("thumb"));
    TImageSession session;
    ASSERT_TRUE(session.LoadThumbnail(path, 100, 100, 6));
    const TSessionImageInfo info = session.GetImageInfo();
    // For the 640 x 480 JPEG the loaded picture is 100 x 75, while the file sizes below stay 640 x
    // 480.
    EXPECT_EQ(QSize(info.Width, info.Height), FitSize(c.Upright, QSize(100, 100)));
    // Every row has a side longer than 100, so the thumbnail must fill the box in one direction
    // and not stop at a smaller reduction.
    EXPECT_EQ(qMax(info.Width, info.Height), 100);
    EXPECT_EQ(QSize(info.FileWidth, info.FileHeight), c.Upright);
    if (c.Colours) {
        EXPECT_EQ(Quadrants(session.Picture()).toStdString(), "RGWB");
    }
}

TEST_P(FormatMatrix, ATruncatedCopyGivesItsPictureOrFailsCleanly)
{
    const FormatCase &c = GetParam();
    const QString path = Write(QStringLiteral("whole"));
    const QByteArray bytes = ReadFile(path);
    // Makes sure that keeping 40 bytes really cuts something off.
    ASSERT_GT(bytes.size(), 64);
    // A file of 1000 bytes is cut to 500, 900 and 40. The cast gives all three values one type,
    // which the braced list needs.
    for (const qsizetype keep : {bytes.size() / 2, bytes.size() * 9 / 10, qsizetype(40)}) {
        const QString cut = m_folder + QStringLiteral("/cut.") + QLatin1String(c.Suffix);
        ASSERT_TRUE(WriteFile(cut, bytes.left(keep)));
        const bool decodes = c.CutDataDecodes && keep > 40; // 40 bytes end inside the headers
        TImageSession session;
        EXPECT_EQ(session.LoadImage(cut), decodes) << "kept " << keep << " of " << bytes.size();
        EXPECT_EQ(session.LoadThumbnail(cut, 100, 100, 6), decodes) << "kept " << keep << " of " << bytes.size();
        // Reflects the thumbnail load, the later of the two: a failure leaves the session empty, a
        // partial decode does not.
        EXPECT_EQ(session.IsEmpty(), !decodes);
        if (decodes) {
            const TSessionImageInfo info = session.GetImageInfo();
            // The headers survive these cuts, so the full size is still known although picture
            // data is missing.
            EXPECT_EQ(QSize(info.FileWidth, info.FileHeight), c.Upright);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Image, FormatMatrix, ::testing::ValuesIn(FormatCases()),
                         [](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.Name); });

} // namespace
