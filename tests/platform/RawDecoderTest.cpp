#include "platform/image/RawDecoder.h"
#include "platform/ImageFixtures.h"
#include "platform/image/ImageFileInfo.h"
#include "platform/image/ImageSession.h"
#include "platform/image/RawDecodeChild.h"
#include "platform/rawdecode/LibRawReader.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The crafted DNG that made LibRaw overrun a heap buffer while it unpacked
// the thumbnail, and the file it was made from, both kept in the fuzz corpus.
const QString k_Corpus = QStringLiteral(KV_RAW_CORPUS);
const QString k_Crafted = k_Corpus + QStringLiteral("/raw-thumbnail-overflow.bin");
const QString k_Source = k_Corpus + QStringLiteral("/preview.dng");

// Runs one test with other helper options and puts the previous ones back.
class ScopedHelperOptions
{
public:
    explicit ScopedHelperOptions(const TRawHelperOptions &options) : m_saved(TRawDecodeChild::Options())
    {
        TRawDecodeChild::SetOptions(options);
    }
    ~ScopedHelperOptions() { TRawDecodeChild::SetOptions(m_saved); }

private:
    TRawHelperOptions m_saved;
};

TRawHelperOptions ScriptHelper(const QString &script, int timeoutMs = 60000)
{
    TRawHelperOptions options;
    options.Program = script;
    options.TimeoutMs = timeoutMs;
    return options;
}

QString WriteScript(const QString &folder, const QString &body)
{
    const QString path = folder + QStringLiteral("/helper.sh");
    WriteTestFile(path, "#!/bin/sh\n" + body.toUtf8() + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray Frame(const TRawFrameHeader &header, const QByteArray &payload)
{
    uint8_t bytes[k_RawFrameHeaderSize];
    WriteRawFrameHeader(header, bytes);
    return QByteArray(reinterpret_cast<const char *>(bytes), int(sizeof(bytes))) + payload;
}

// A 2 x 2 picture as the helper sends developed pixels: red, green / blue, white.
QByteArray PixelsFrame()
{
    TRawFrameHeader h;
    h.Kind = TRawFrameKind::Pixels;
    h.StoredWidth = 4;
    h.StoredHeight = 4;
    h.Orientation = 8;
    h.PixelWidth = 2;
    h.PixelHeight = 2;
    h.Channels = 3;
    h.PayloadSize = 12;
    return Frame(h, QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12));
}

QByteArray JpegFrame(const QByteArray &jpeg)
{
    TRawFrameHeader h;
    h.Kind = TRawFrameKind::Jpeg;
    h.StoredWidth = 640;
    h.StoredHeight = 480;
    h.PayloadSize = uint64_t(jpeg.size());
    return Frame(h, jpeg);
}

QString CopyAsDng(const QString &from, const QString &name)
{
    const QString path = MakeTempFolder(QStringLiteral("raw")) + QLatin1Char('/') + name;
    WriteTestFile(path, ReadTestFile(from));
    return path;
}

} // namespace

TEST(RawDecoder, CraftedThumbnailCostsTheFileNotTheProgram)
{
    const QString path = CopyAsDng(k_Crafted, QStringLiteral("crafted.dng"));
    const QByteArray bytes = ReadTestFile(path);
    ASSERT_EQ(bytes.size(), 3078);
    TDecodedImage out;
    EXPECT_FALSE(TRawDecoder::DecodeFile(path, QSize(8, 8), out));
    EXPECT_FALSE(TRawDecoder::DecodeFile(path, QSize(), out));
    EXPECT_FALSE(TRawDecoder::Decode(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                     QSize(160, 160), out));
    EXPECT_TRUE(out.Image.isNull());
    EXPECT_FALSE(TRawDecoder::CanOpen(path));
    TImageSession session;
    EXPECT_FALSE(session.LoadThumbnail(path, 160, 160, 1));
    EXPECT_TRUE(session.IsEmpty());
}

TEST(RawDecoder, CraftedThumbnailIsRefusedBeforeLibRawUnpacksIt)
{
    // In this process, as the libFuzzer build runs it: the check alone keeps
    // LibRaw from writing past its thumbnail buffer.
    const QByteArray crafted = ReadTestFile(k_Crafted);
    const auto *data = reinterpret_cast<const uint8_t *>(crafted.constData());
    for (TRawRequest request : {TRawRequest::Info, TRawRequest::Decode, TRawRequest::Develop}) {
        TRawResult result;
        EXPECT_FALSE(TLibRawReader::ReadBuffer(data, size_t(crafted.size()), request, 8, 8, result));
    }
    // The file it was made from keeps its plain thumbnail.
    const QByteArray source = ReadTestFile(k_Source);
    TRawResult result;
    ASSERT_TRUE(TLibRawReader::ReadBuffer(reinterpret_cast<const uint8_t *>(source.constData()), size_t(source.size()),
                                          TRawRequest::Decode, 8, 8, result));
    EXPECT_EQ(result.Header.Kind, TRawFrameKind::Pixels);
    EXPECT_EQ(result.Header.PixelWidth, 16);
    EXPECT_EQ(result.Header.PixelHeight, 21);
}

TEST(RawDecoder, DngDecodesThroughTheHelperWithSizeAndOrientation)
{
    // Shown 480 x 640; stored 640 x 480 with orientation 6 and a 240 x 180 preview.
    const QString path = MakeTempFolder(QStringLiteral("dng")) + QStringLiteral("/turned.dng");
    ASSERT_TRUE(WriteDng(path, 480, 640, 6, 240));

    TRawInfo info;
    ASSERT_TRUE(TRawDecoder::ReadInfo(path, info));
    EXPECT_EQ(info.StoredSize, QSize(640, 480));
    EXPECT_EQ(info.Orientation, 6);
    TImageFileInfo fileInfo;
    ASSERT_TRUE(GetImageFileInfo(path, fileInfo));
    EXPECT_EQ(fileInfo.Format, ifDNG);
    EXPECT_EQ(fileInfo.Width, 480u);
    EXPECT_EQ(fileInfo.Height, 640u);

    TDecodedImage full;
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(), full));
    EXPECT_EQ(full.StoredSize, QSize(640, 480));
    EXPECT_EQ(full.Orientation, 6);
    EXPECT_EQ(full.Image.size(), QSize(640, 480));
    EXPECT_EQ(Quadrants(OrientImage(full.Image, full.Orientation)).toStdString(), "RGWB");

    const QByteArray bytes = ReadTestFile(path);
    TDecodedImage fromBytes;
    ASSERT_TRUE(TRawDecoder::Decode(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                    QSize(100, 100), fromBytes));
    EXPECT_EQ(fromBytes.StoredSize, QSize(640, 480));
    EXPECT_EQ(fromBytes.Orientation, 6);
    EXPECT_EQ(fromBytes.Image.size(), QSize(240, 180)); // the preview covers the box
    EXPECT_EQ(Quadrants(OrientImage(fromBytes.Image, 6)).toStdString(), "RGWB");
}

TEST(RawDecoder, HelperAnswerIsTakenOnlyWhenWholeAndWellFormed)
{
    const QString folder = MakeTempFolder(QStringLiteral("answers"));
    const QString path = folder + QStringLiteral("/-odd name.dng");
    WriteTestFile(path, "not read by the stand-in helper");
    WriteTestFile(folder + QStringLiteral("/good.frame"), PixelsFrame());
    const QString script =
        WriteScript(folder, QStringLiteral("printf '%s\\n' \"$@\" > \"$0.args\"\ncat \"%1/good.frame\"").arg(folder));
    ScopedHelperOptions helper(ScriptHelper(script));
    TDecodedImage out;
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(100, 50), out));
    EXPECT_EQ(out.StoredSize, QSize(4, 4));
    EXPECT_EQ(out.Orientation, 8);
    ASSERT_EQ(out.Image.size(), QSize(2, 2));
    const std::string colours = {ColorName(out.Image.pixel(0, 0)), ColorName(out.Image.pixel(1, 0)),
                                 ColorName(out.Image.pixel(0, 1)), ColorName(out.Image.pixel(1, 1))};
    EXPECT_EQ(colours, "RGBW");
    // The path is one argument, whatever it looks like.
    EXPECT_EQ(ReadTestFile(script + QStringLiteral(".args")), "decode\n100\n50\n" + QFile::encodeName(path) + "\n");
}

TEST(RawDecoder, FactsOfTheRawJustDecodedCostNoSecondRun)
{
    const QString folder = MakeTempFolder(QStringLiteral("memo"));
    WriteTestFile(folder + QStringLiteral("/pixels.frame"), PixelsFrame());
    TRawFrameHeader info;
    info.StoredWidth = 4;
    info.StoredHeight = 4;
    info.Orientation = 8;
    WriteTestFile(folder + QStringLiteral("/info.frame"), Frame(info, {}));
    const QString script = WriteScript(folder, QStringLiteral("echo \"$1\" >> \"$0.runs\"\n"
                                                              "if [ \"$1\" = info ]; then cat \"%1/info.frame\"; "
                                                              "else cat \"%1/pixels.frame\"; fi")
                                                   .arg(folder));
    ScopedHelperOptions helper(ScriptHelper(script));
    const QString path = folder + QStringLiteral("/camera.dng");
    WriteTestFile(path, "first");
    TDecodedImage out;
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(100, 100), out));
    TImageFileInfo facts;
    ASSERT_TRUE(GetImageFileInfo(path, facts));
    EXPECT_EQ(facts.Width, 4u);
    EXPECT_EQ(ReadTestFile(script + QStringLiteral(".runs")), "decode\n");

    // A file written since is asked again.
    WriteTestFile(path, "second, longer");
    ASSERT_TRUE(GetImageFileInfo(path, facts));
    EXPECT_EQ(ReadTestFile(script + QStringLiteral(".runs")), "decode\ninfo\n");
}

TEST(RawDecoder, BrokenPreviewIsDevelopedInstead)
{
    const QString folder = MakeTempFolder(QStringLiteral("preview"));
    const QByteArray preview = TJpegCodec::Encode(UprightPattern(640, 480), 80);
    WriteTestFile(folder + QStringLiteral("/good.jpeg.frame"), JpegFrame(preview));
    WriteTestFile(folder + QStringLiteral("/broken.jpeg.frame"), JpegFrame(preview.left(200) + QByteArray(4000, 'x')));
    WriteTestFile(folder + QStringLiteral("/pixels.frame"), PixelsFrame());
    const QString path = folder + QStringLiteral("/camera.nef");
    WriteTestFile(path, "not read by the stand-in helper");

    // The preview is decoded in the program, at the scale the box needs.
    QString script = WriteScript(folder, QStringLiteral("cat \"%1/good.jpeg.frame\"").arg(folder));
    {
        ScopedHelperOptions helper(ScriptHelper(script));
        TDecodedImage out;
        ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(160, 160), out));
        EXPECT_EQ(out.StoredSize, QSize(640, 480));
        EXPECT_EQ(out.Image.size(), QSize(160, 120));
        EXPECT_EQ(Quadrants(out.Image).toStdString(), "RGWB");
    }
    // A preview that does not decode makes the program ask for the developed image.
    script = WriteScript(folder, QStringLiteral("if [ \"$1\" = develop ]; then cat \"%1/pixels.frame\"; "
                                                "else cat \"%1/broken.jpeg.frame\"; fi")
                                     .arg(folder));
    ScopedHelperOptions helper(ScriptHelper(script));
    TDecodedImage out;
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(160, 160), out));
    EXPECT_EQ(out.Image.size(), QSize(2, 2));
    EXPECT_EQ(out.StoredSize, QSize(4, 4));
}

TEST(RawDecoder, HelperThatFailsCostsOnlyThatFile)
{
    const QString folder = MakeTempFolder(QStringLiteral("faults"));
    const QString frame = folder + QStringLiteral("/good.frame");
    WriteTestFile(frame, PixelsFrame());
    QByteArray lying = PixelsFrame();
    lying[36] = 13; // payload size no longer width x height x channels
    WriteTestFile(folder + QStringLiteral("/lying.frame"), lying);
    TRawFrameHeader info;
    info.StoredWidth = info.StoredHeight = 4;
    WriteTestFile(folder + QStringLiteral("/info.frame"), Frame(info, {}));
    const QString path = folder + QStringLiteral("/camera.dng");
    WriteTestFile(path, "not read by the stand-in helpers");

    struct Case
    {
        const char *Name;
        QString Body;
        int TimeoutMs;
    };
    const QString f = QLatin1Char('"') + frame + QLatin1Char('"');
    const Case cases[] = {
        {"crashes", QStringLiteral("kill -SEGV $$"), 60000},
        {"aborts halfway through its answer", QStringLiteral("head -c 50 %1\nkill -ABRT $$").arg(f), 60000},
        {"hangs", QStringLiteral("exec sleep 60"), 500},
        {"hangs after its header", QStringLiteral("head -c 44 %1\nexec sleep 60").arg(f), 500},
        {"writes garbage", QStringLiteral("printf 'this is no frame, it only has the length of one.....'"), 60000},
        {"writes half a frame", QStringLiteral("head -c 50 %1").arg(f), 60000},
        {"writes more than its frame", QStringLiteral("cat %1\nprintf x").arg(f), 60000},
        {"writes a frame that does not add up", QStringLiteral("cat \"%1/lying.frame\"").arg(folder), 60000},
        {"answers another question", QStringLiteral("cat \"%1/info.frame\"").arg(folder), 60000},
        {"writes its frame but fails", QStringLiteral("cat %1\nexit 3").arg(f), 60000},
        {"writes nothing and succeeds", QStringLiteral("exit 0"), 60000},
        {"cannot decode the file", QStringLiteral("exit 1"), 60000},
    };
    for (const Case &c : cases) {
        ScopedHelperOptions helper(ScriptHelper(WriteScript(folder, c.Body), c.TimeoutMs));
        TDecodedImage out;
        EXPECT_FALSE(TRawDecoder::DecodeFile(path, QSize(100, 100), out)) << c.Name;
        EXPECT_TRUE(out.Image.isNull()) << c.Name;
    }
    // The same program goes on decoding with a helper that works.
    ScopedHelperOptions helper(ScriptHelper(WriteScript(folder, QStringLiteral("cat %1").arg(f))));
    TDecodedImage out;
    EXPECT_TRUE(TRawDecoder::DecodeFile(path, QSize(100, 100), out));
}

TEST(RawDecoder, MissingHelperFailsCleanly)
{
    const QString folder = MakeTempFolder(QStringLiteral("missing"));
    const QString path = folder + QStringLiteral("/turned.dng");
    ASSERT_TRUE(WriteDng(path, 48, 64, 6, 24));
    WriteTestFile(folder + QStringLiteral("/not-executable"), "#!/bin/sh\nexit 0\n");
    for (const QString &program : {folder + QStringLiteral("/absent"), folder + QStringLiteral("/not-executable")}) {
        TRawHelperOptions options;
        options.Program = program;
        ScopedHelperOptions helper(options);
        TDecodedImage out;
        EXPECT_FALSE(TRawDecoder::DecodeFile(path, QSize(), out)) << program.toStdString();
        TRawInfo info;
        EXPECT_FALSE(TRawDecoder::ReadInfo(path, info)) << program.toStdString();
        TImageSession session;
        EXPECT_FALSE(session.LoadImage(path)) << program.toStdString();
    }
}

TEST(RawDecoder, HelperRunsUnderMemoryLimitAndLeavesNoCoreFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build runs the helper without an address-space limit";
#endif
    const QString folder = MakeTempFolder(QStringLiteral("limits"));
    const QString script = WriteScript(folder, QStringLiteral("ulimit -v > \"$0.limits\"\nulimit -c >> \"$0.limits\""));
    TRawHelperOptions options = ScriptHelper(script);
    options.MemoryLimit = qint64(512) << 20;
    ScopedHelperOptions helper(options);
    TRawInfo info;
    EXPECT_FALSE(TRawDecoder::ReadInfo(folder + QStringLiteral("/any.dng"), info));
    EXPECT_EQ(ReadTestFile(script + QStringLiteral(".limits")), "524288\n0\n");
}
