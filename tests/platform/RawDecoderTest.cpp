/*
 * Exercises RAW decoding, which runs LibRaw in a helper process so that a damaged file costs that
 * file and not the program. Some tests use the real helper with written DNG files; others install
 * a shell script in its place through ScopedHelperOptions. Such a script reads requests from its
 * standard input and answers with prepared frames, a header followed by a payload. Each thread
 * keeps one helper across files, so several tests compare process ids to see whether it was kept,
 * replaced or ended.
 */
#include "platform/image/RawDecoder.h"
#include "platform/ImageFixtures.h"
#include "platform/image/ImageFileInfo.h"
#include "platform/image/ImageSession.h"
#include "platform/image/RawDecodeChild.h"
#include "platform/rawdecode/LibRawReader.h"
#include "support/ScopedHelperOptions.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The crafted DNG that made LibRaw overrun a heap buffer while it unpacked
// the thumbnail, and the file it was made from, both kept in the fuzz corpus.
const QString k_Corpus = QStringLiteral(KV_RAW_CORPUS);
const QString k_Crafted = k_Corpus + QStringLiteral("/raw-thumbnail-overflow.bin");
const QString k_Source = k_Corpus + QStringLiteral("/preview.dng");

// The default timeout is long, so that a case fails through the fault it stages and not through a
// slow machine; cases that hang pass a short one.
TRawHelperOptions ScriptHelper(const QString &script, int timeoutMs = 60000)
{
    TRawHelperOptions options;
    options.Program = script;
    options.TimeoutMs = timeoutMs;
    return options;
}

QString WriteScript(const QString &folder, const QString &body)
{
    QString path = folder + QStringLiteral("/helper.sh");
    WriteTestFile(path, "#!/bin/sh\n" + body.toUtf8() + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A stand-in helper that takes requests as the real one does and runs body
// for each: $request is info, decode or develop, $4 and $5 the box, and the
// payload (the path) is in "$0.payload".
QString WriteServingScript(const QString &folder, const QString &body)
{
    // A request starts with 32 bytes, which od prints as eight numbers that become $1 to $8; the
    // seventh is the payload length. Reading with bs=1 keeps dd from taking payload bytes along,
    // and -v stops od from folding repeated lines into a star. At the end of input od prints
    // nothing, the count is 0 instead of 8, and the loop ends.
    return WriteScript(folder, QStringLiteral("while set -- $(dd bs=1 count=32 2>/dev/null | od -An -tu4 -v) && "
                                              "[ $# -eq 8 ]; do\n"
                                              "case $3 in 1) request=info ;; 2) request=decode ;; "
                                              "*) request=develop ;; esac\n"
                                              "dd bs=1 count=$7 of=\"$0.payload\" 2>/dev/null\n") +
                                   body + QStringLiteral("\ndone"));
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
    // The stored size of 4 x 4 differs from the 2 x 2 pixels sent, and the orientation is not
    // upright, so tests can tell which header field a result came from. The payload size must
    // equal width x height x channels, here 2 x 2 x 3 = 12.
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

// Wraps an encoded preview, with its length as the payload size. The pixel size and channel fields
// keep their defaults, since the JPEG carries its own.
QByteArray JpegFrame(const QByteArray &jpeg)
{
    TRawFrameHeader h;
    h.Kind = TRawFrameKind::Jpeg;
    h.StoredWidth = 640;
    h.StoredHeight = 480;
    h.PayloadSize = uint64_t(jpeg.size());
    return Frame(h, jpeg);
}

// Gives the copy a RAW file name in a new temporary folder, as the crafted corpus file ends in
// ".bin".
QString CopyAsDng(const QString &from, const QString &name)
{
    QString path = MakeTempFolder(QStringLiteral("raw")) + QLatin1Char('/') + name;
    WriteTestFile(path, ReadTestFile(from));
    return path;
}

} // namespace

TEST(RawDecoder, CraftedThumbnailCostsTheFileNotTheProgram)
{
    const QString path = CopyAsDng(k_Crafted, QStringLiteral("crafted.dng"));
    const QByteArray bytes = ReadTestFile(path);
    // Pins the corpus file by its size, so that a replaced or shortened one is noticed instead of
    // being refused for some other reason.
    ASSERT_EQ(bytes.size(), 3078);
    TDecodedImage out;
    EXPECT_FALSE(TRawDecoder::DecodeFile(path, QSize(8, 8), out));
    EXPECT_FALSE(TRawDecoder::DecodeFile(path, QSize(), out));
    EXPECT_FALSE(TRawDecoder::Decode(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                     QSize(160, 160), out));
    EXPECT_TRUE(out.Image.isNull());
    EXPECT_FALSE(TRawDecoder::CanOpen(path));
    // The refusal has to carry through the session as well, which stays empty instead of holding
    // half an image.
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
    // Even a request for facts alone must refuse the file, so the check cannot depend on the kind
    // of request.
    for (TRawRequest request : {TRawRequest::Info, TRawRequest::Decode, TRawRequest::Develop}) {
        TRawResult result;
        EXPECT_FALSE(TLibRawReader::ReadBuffer(data, size_t(crafted.size()), request, 8, 8, result));
    }
    // The file it was made from keeps its plain thumbnail, averaged down by
    // a whole factor to what the box needs.
    const QByteArray source = ReadTestFile(k_Source);
    TRawResult result;
    ASSERT_TRUE(TLibRawReader::ReadBuffer(reinterpret_cast<const uint8_t *>(source.constData()), size_t(source.size()),
                                          TRawRequest::Decode, 8, 8, result));
    EXPECT_EQ(result.Header.Kind, TRawFrameKind::Pixels);
    // A picture of these proportions needs about 6.4 x 8 pixels to fit the 8 x 8 box. The result
    // may be larger than that, since whole factors seldom hit the box exactly, but not smaller.
    EXPECT_EQ(result.Header.PixelWidth, 8);
    EXPECT_EQ(result.Header.PixelHeight, 10);
}

TEST(RawDecoder, DngDecodesThroughTheHelperWithSizeAndOrientation)
{
    // Shown 480 x 640; stored 640 x 480 with orientation 6 and a 240 x 180 preview.
    const QString path = MakeTempFolder(QStringLiteral("dng")) + QStringLiteral("/turned.dng");
    ASSERT_TRUE(WriteDng(path, 480, 640, 6, 240));

    TRawInfo info;
    // The RAW facts keep the size as stored plus the orientation, while GetImageFileInfo gives the
    // size as shown. Orientation 6 is a quarter turn, so 640 x 480 becomes 480 x 640.
    ASSERT_TRUE(TRawDecoder::ReadInfo(path, info));
    EXPECT_EQ(info.StoredSize, QSize(640, 480));
    EXPECT_EQ(info.Orientation, 6);
    TImageFileInfo fileInfo;
    ASSERT_TRUE(GetImageFileInfo(path, fileInfo));
    EXPECT_EQ(fileInfo.Format, ifDNG);
    EXPECT_EQ(fileInfo.Width, 480u);
    EXPECT_EQ(fileInfo.Height, 640u);

    TDecodedImage full;
    // An empty box asks for the full picture. The image comes back unturned, and the quadrants
    // match the upright pattern after OrientImage has applied the orientation.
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
    // The 240 x 180 preview is twice what the box needs: half of it travels.
    EXPECT_EQ(fromBytes.Image.size(), QSize(120, 90));
    EXPECT_EQ(Quadrants(OrientImage(fromBytes.Image, 6)).toStdString(), "RGWB");
}

TEST(RawDecoder, HelperAnswerIsTakenOnlyWhenWholeAndWellFormed)
{
    const QString folder = MakeTempFolder(QStringLiteral("answers"));
    // The leading dash and the space would break a path that was passed as an option or split by a
    // shell.
    const QString path = folder + QStringLiteral("/-odd name.dng");
    WriteTestFile(path, "not read by the stand-in helper");
    WriteTestFile(folder + QStringLiteral("/good.frame"), PixelsFrame());
    // The script notes the request, the box and the payload next to itself before it answers, so
    // the test can compare what the helper really received.
    const QString script = WriteServingScript(
        folder, QStringLiteral("{ printf '%s\\n' $request $4 $5; cat \"$0.payload\"; } > \"$0.args\"\n"
                               "cat \"%1/good.frame\"")
                    .arg(folder));
    ScopedHelperOptions helper(ScriptHelper(script));
    TDecodedImage out;
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(100, 50), out));
    EXPECT_EQ(out.StoredSize, QSize(4, 4));
    EXPECT_EQ(out.Orientation, 8);
    ASSERT_EQ(out.Image.size(), QSize(2, 2));
    // The pixels are read row by row in the order they were sent. Orientation 8 is reported beside
    // the image and not applied to it.
    const std::string colours = {ColorName(out.Image.pixel(0, 0)), ColorName(out.Image.pixel(1, 0)),
                                 ColorName(out.Image.pixel(0, 1)), ColorName(out.Image.pixel(1, 1))};
    EXPECT_EQ(colours, "RGBW");
    // The path arrives whole, whatever it looks like.
    EXPECT_EQ(ReadTestFile(script + QStringLiteral(".args")), "decode\n100\n50\n" + QFile::encodeName(path));
}

TEST(RawDecoder, PixelsArriveAsSentWithEitherChannelCount)
{
    // 3 x 2, an odd width: rows packed without padding.
    TRawFrameHeader h;
    h.Kind = TRawFrameKind::Pixels;
    h.StoredWidth = 3;
    h.StoredHeight = 2;
    h.PixelWidth = 3;
    h.PixelHeight = 2;
    struct Case
    {
        int Channels;
        QByteArray Samples;
        QList<QRgb> Expected;
    };
    // One channel is grey, so a sample of 0x40 becomes red, green and blue of 64. With three
    // channels a row takes 9 bytes, while QImage aligns its rows to four bytes. Copying the
    // payload in one piece instead of row by row could therefore shift the second row.
    const Case cases[] = {
        {1,
         QByteArray("\x00\x40\x80\xC0\xFF\x10", 6),
         {qRgb(0, 0, 0), qRgb(64, 64, 64), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 255, 255),
          qRgb(16, 16, 16)}},
        {3,
         QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12", 18),
         {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12), qRgb(13, 14, 15), qRgb(16, 17, 18)}},
    };
    const QString folder = MakeTempFolder(QStringLiteral("channels"));
    const QString path = folder + QStringLiteral("/camera.dng");
    WriteTestFile(path, "not read by the stand-in helper");
    // The payload size follows from the samples, 6 or 18 bytes, and must agree with the channel
    // count. The answer file is rewritten before the decode, because the script reads it when the
    // request arrives.
    for (const Case &c : cases) {
        h.Channels = c.Channels;
        h.PayloadSize = uint64_t(c.Samples.size());
        WriteTestFile(folder + QStringLiteral("/answer.frame"), Frame(h, c.Samples));
        ScopedHelperOptions helper(
            ScriptHelper(WriteServingScript(folder, QStringLiteral("cat \"%1/answer.frame\"").arg(folder))));
        TDecodedImage out;
        ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(), out)) << c.Channels;
        ASSERT_EQ(out.Image.size(), QSize(3, 2)) << c.Channels;
        // Index i runs along the rows: pixel 4 is column 1 of row 1.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out.Image.pixel(i % 3, i / 3), c.Expected[i]) << c.Channels << " pixel " << i;
    }
}

TEST(RawDecoder, FactsOfTheRawJustDecodedCostNoSecondRun)
{
    const QString folder = MakeTempFolder(QStringLiteral("memo"));
    WriteTestFile(folder + QStringLiteral("/pixels.frame"), PixelsFrame());
    // The kind is left at its default, which marks an answer that holds facts and no picture.
    TRawFrameHeader info;
    info.StoredWidth = 4;
    info.StoredHeight = 4;
    info.Orientation = 8;
    WriteTestFile(folder + QStringLiteral("/info.frame"), Frame(info, {}));
    // Each request adds a line to the ".runs" file, so its content shows how often the helper was
    // asked and for what.
    const QString script =
        WriteServingScript(folder, QStringLiteral("echo $request >> \"$0.runs\"\n"
                                                  "if [ $request = info ]; then cat \"%1/info.frame\"; "
                                                  "else cat \"%1/pixels.frame\"; fi")
                                       .arg(folder));
    ScopedHelperOptions helper(ScriptHelper(script));
    const QString path = folder + QStringLiteral("/camera.dng");
    WriteTestFile(path, "first");
    TDecodedImage out;
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(100, 100), out));
    TImageFileInfo facts;
    // The facts come from the header of the decode just made, so the log below still holds a
    // single line. The memory has to be tied to the state of the file: after the rewrite, which
    // changes its length from 5 to 14 bytes, an info request appears.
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
    // The frame itself is well formed, with a payload size that matches. The JPEG inside breaks
    // off after 200 bytes and goes on as filler, so the fault shows up when the program decodes it
    // and not when it reads the frame.
    WriteTestFile(folder + QStringLiteral("/broken.jpeg.frame"), JpegFrame(preview.left(200) + QByteArray(4000, 'x')));
    WriteTestFile(folder + QStringLiteral("/pixels.frame"), PixelsFrame());
    const QString path = folder + QStringLiteral("/camera.nef");
    WriteTestFile(path, "not read by the stand-in helper");

    // The preview is decoded in the program, at the scale the box needs.
    QString script = WriteServingScript(folder, QStringLiteral("cat \"%1/good.jpeg.frame\"").arg(folder));
    {
        // The block limits these options to the first half, so the second half starts with its
        // own.
        ScopedHelperOptions helper(ScriptHelper(script));
        TDecodedImage out;
        ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(160, 160), out));
        EXPECT_EQ(out.StoredSize, QSize(640, 480));
        // 640 x 480 scaled down by four just fits the box of 160.
        EXPECT_EQ(out.Image.size(), QSize(160, 120));
        EXPECT_EQ(Quadrants(out.Image).toStdString(), "RGWB");
    }
    // A preview that does not decode makes the program ask for the developed image.
    script = WriteServingScript(folder, QStringLiteral("if [ $request = develop ]; then cat \"%1/pixels.frame\"; "
                                                       "else cat \"%1/broken.jpeg.frame\"; fi")
                                            .arg(folder));
    ScopedHelperOptions helper(ScriptHelper(script));
    TDecodedImage out;
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(160, 160), out));
    // Both sizes belong to the second answer. The stored size of 640 x 480 from the broken
    // preview's header must not be left over in the result.
    EXPECT_EQ(out.Image.size(), QSize(2, 2));
    EXPECT_EQ(out.StoredSize, QSize(4, 4));
}

TEST(RawDecoder, HelperThatFailsCostsOnlyThatFile)
{
    const QString folder = MakeTempFolder(QStringLiteral("faults"));
    const QString frame = folder + QStringLiteral("/good.frame");
    WriteTestFile(frame, PixelsFrame());
    // Its frame and one byte more in a single write, so that the byte is there
    // when the frame has been read.
    WriteTestFile(folder + QStringLiteral("/long.frame"), PixelsFrame() + "x");
    QByteArray lying = PixelsFrame();
    // Byte 36 is the lowest byte of the payload size, which grows from 12 to 13 while 2 x 2 x 3
    // stays 12.
    lying[36] = 13; // payload size no longer width x height x channels
    WriteTestFile(folder + QStringLiteral("/lying.frame"), lying);
    // A valid frame without a picture: correct in form, but not an answer to a decode request.
    TRawFrameHeader info;
    info.StoredWidth = info.StoredHeight = 4;
    WriteTestFile(folder + QStringLiteral("/info.frame"), Frame(info, {}));
    TRawFrameHeader refused;
    // This is the orderly way to say no, with a complete frame instead of a crash or silence.
    refused.Kind = TRawFrameKind::NotDecodable;
    WriteTestFile(folder + QStringLiteral("/refused.frame"), Frame(refused, {}));
    const QString path = folder + QStringLiteral("/camera.dng");
    WriteTestFile(path, "not read by the stand-in helpers");

    struct Case
    {
        const char *Name;
        QString Body;
        int TimeoutMs;
    };
    const QString f = QLatin1Char('"') + frame + QLatin1Char('"');
    // A frame here is 44 bytes of header and 12 of pixels, so "head -c 50" stops six bytes into
    // the payload and "head -c 44" right after the header. The two cases that hang have 500 ms, as
    // nothing but the timeout can end them. Their "exec" puts sleep in the shell's place, so that
    // ending the helper's process ends the sleep too.
    const Case cases[] = {
        {"crashes", QStringLiteral("kill -SEGV $$"), 60000},
        {"aborts halfway through its answer", QStringLiteral("head -c 50 %1\nkill -ABRT $$").arg(f), 60000},
        {"hangs", QStringLiteral("exec sleep 60"), 500},
        {"hangs after its header", QStringLiteral("head -c 44 %1\nexec sleep 60").arg(f), 500},
        {"writes garbage", QStringLiteral("printf 'this is no frame, it only has the length of one.....'"), 60000},
        {"writes half a frame and ends", QStringLiteral("head -c 50 %1\nexit 0").arg(f), 60000},
        {"writes more than its frame", QStringLiteral("cat \"%1/long.frame\"").arg(folder), 60000},
        {"writes a frame that does not add up", QStringLiteral("cat \"%1/lying.frame\"").arg(folder), 60000},
        {"answers another question", QStringLiteral("cat \"%1/info.frame\"").arg(folder), 60000},
        {"writes nothing and ends", QStringLiteral("exit 0"), 60000},
        {"cannot decode the file", QStringLiteral("cat \"%1/refused.frame\"").arg(folder), 60000},
    };
    for (const Case &c : cases) {
        // The options last for one round of the loop, so each case meets a helper that runs its
        // own script.
        ScopedHelperOptions helper(ScriptHelper(WriteServingScript(folder, c.Body), c.TimeoutMs));
        TDecodedImage out;
        EXPECT_FALSE(TRawDecoder::DecodeFile(path, QSize(100, 100), out)) << c.Name;
        // Pixels that arrived before the fault must not be handed out as an image.
        EXPECT_TRUE(out.Image.isNull()) << c.Name;
    }
    // The same program goes on decoding with a helper that works.
    ScopedHelperOptions helper(ScriptHelper(WriteServingScript(folder, QStringLiteral("cat %1").arg(f))));
    TDecodedImage out;
    EXPECT_TRUE(TRawDecoder::DecodeFile(path, QSize(100, 100), out));
}

TEST(RawDecoder, ThreadKeepsOneHelperForManyFiles)
{
    const QString folder = MakeTempFolder(QStringLiteral("many"));
    QStringList files;
    // Odd indexes get orientation 6, so file 1 is stored turned as 64 x 48 and files 0 and 2 as 48
    // x 64. An answer that belongs to the wrong file is then noticed by its size.
    for (int i = 0; i < 3; ++i) {
        files << folder + QStringLiteral("/camera%1.dng").arg(i);
        ASSERT_TRUE(WriteDng(files.last(), 48, 64, i % 2 ? 6 : 1, 24));
    }
    const QString crafted = CopyAsDng(k_Crafted, QStringLiteral("crafted.dng"));
    TRawDecodeChild &helper = TRawDecodeChild::ForThisThread();
    TDecodedImage out;
    // The first decode makes sure that a helper is running; its pid is the one that has to be
    // unchanged at the end.
    ASSERT_TRUE(TRawDecoder::DecodeFile(files[0], QSize(16, 16), out));
    const pid_t pid = helper.Pid();
    ASSERT_GT(pid, 0);
    // Files, bytes, facts, a file LibRaw refuses and a path too long to send
    // all leave the same helper serving.
    EXPECT_FALSE(TRawDecoder::DecodeFile(crafted, QSize(16, 16), out));
    // A name of 5000 characters is beyond the path length Linux accepts. It has to be refused
    // without disturbing the exchange with the helper.
    EXPECT_FALSE(TRawDecoder::DecodeFile(folder + QLatin1Char('/') + QString(5000, QLatin1Char('x')), QSize(), out));
    // Shown 48 x 64; stored turned when the orientation is 6.
    const auto stored = [](int i) { return i % 2 ? QSize(64, 48) : QSize(48, 64); };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(TRawDecoder::DecodeFile(files[i], QSize(), out)) << i;
        EXPECT_EQ(out.Image.size(), stored(i)) << i;
        // Facts of another file than the one just decoded take a run of their own.
        TRawInfo info;
        ASSERT_TRUE(TRawDecoder::ReadInfo(files[(i + 1) % 3], info)) << i;
        EXPECT_EQ(info.StoredSize, stored((i + 1) % 3)) << i;
    }
    const QByteArray bytes = ReadTestFile(files[1]);
    EXPECT_TRUE(TRawDecoder::Decode(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                    QSize(16, 16), out));
    // The same pid after successes and refusals shows that a refused file is an ordinary answer
    // and no reason for a restart.
    EXPECT_EQ(helper.Pid(), pid);
}

TEST(RawDecoder, HelperIsReplacedAfterAFaultAndTheNextFileDecodes)
{
    const QString folder = MakeTempFolder(QStringLiteral("restart"));
    WriteTestFile(folder + QStringLiteral("/good.frame"), PixelsFrame());
    // The script picks its fault by looking for a word anywhere in the received path, so the
    // folder's name must contain none of these words. The greedy branch doubles a string until it
    // reaches 268435456 characters, 256 MiB, far more than the limit set below.
    const QString script =
        WriteServingScript(folder, QStringLiteral("case \"$(cat \"$0.payload\")\" in\n"
                                                  "*crash*) kill -SEGV $$ ;;\n"
                                                  "*greedy*) s=x; while [ ${#s} -lt 268435456 ]; do s=$s$s; done ;;\n"
                                                  "*hang*) exec sleep 60 ;;\n"
                                                  "*last*) cat \"%1/good.frame\"; exit 3 ;;\n"
                                                  "esac\n"
                                                  "cat \"%1/good.frame\"")
                                       .arg(folder));
    struct Case
    {
        const char *Name; // what the file makes the helper do
        bool Decodes;
    };
    const Case cases[] = {
        {"crash", false},
#if !defined(__SANITIZE_ADDRESS__) // no memory limit there to stop it
        {"greedy", false},
#endif
        {"hang", false},
        // Its answer was whole before it ended, so the file keeps it.
        {"last", true},
    };
    for (const Case &c : cases) {
        // One second ends the "hang" case, and 64 << 20 is a limit of 64 MiB, which stops the
        // "greedy" one. Both apply to the healthy files as well.
        TRawHelperOptions options = ScriptHelper(script, 1000);
        options.MemoryLimit = qint64(64) << 20;
        ScopedHelperOptions helper(options);
        // The reference stays good across restarts, because the object belongs to the thread and
        // not to one helper process. Its Pid is therefore read again after each step.
        const TRawDecodeChild &child = TRawDecodeChild::ForThisThread();
        const auto decodes = [&](const QString &name) {
            const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".dng");
            WriteTestFile(path, "not read by the stand-in helper");
            TDecodedImage out;
            return TRawDecoder::DecodeFile(path, QSize(100, 100), out);
        };
        // The file before the fault gets a helper running, so that the fault hits one that has
        // already served.
        ASSERT_TRUE(decodes(QStringLiteral("before"))) << c.Name;
        const pid_t first = child.Pid();
        EXPECT_EQ(decodes(QString::fromLatin1(c.Name)), c.Decodes) << c.Name;
        EXPECT_TRUE(decodes(QStringLiteral("after"))) << c.Name;
        const pid_t second = child.Pid();
        // The file after the fault gets a new process, even in the "last" case, where the decode
        // succeeded but the helper then ended. The "later" file must stay with that second
        // process, which shows that the restart happens once and not per file.
        EXPECT_NE(second, first) << c.Name;
        EXPECT_TRUE(decodes(QStringLiteral("later"))) << c.Name;
        EXPECT_EQ(child.Pid(), second) << c.Name;
    }
}

TEST(RawDecoder, EachThreadHasItsOwnHelperWhichEndsWithIt)
{
    const QString path = MakeTempFolder(QStringLiteral("threads")) + QStringLiteral("/camera.dng");
    ASSERT_TRUE(WriteDng(path, 48, 64, 1, 24));
    // Holds both threads until each has decoded and noted its pid. Without it the first could end,
    // and its helper with it, before the second starts one, and the two pids would not prove
    // separate helpers.
    std::latch bothDecoded(2);
    bool decoded[2] = {};
    pid_t pids[2] = {-1, -1};
    const auto work = [&](int i) {
        TDecodedImage out;
        decoded[i] = TRawDecoder::DecodeFile(path, QSize(16, 16), out);
        pids[i] = TRawDecodeChild::ForThisThread().Pid();
        bothDecoded.arrive_and_wait();
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    // Joining comes before the checks: it makes the arrays written by the threads readable here,
    // and the helpers are expected to be gone once their threads have ended.
    first.join();
    second.join();
    EXPECT_TRUE(decoded[0]);
    EXPECT_TRUE(decoded[1]);
    // The check must stop the test, because kill takes 0 or -1 to mean a group of processes and
    // not a single one.
    ASSERT_GT(pids[0], 0);
    ASSERT_GT(pids[1], 0);
    EXPECT_NE(pids[0], pids[1]);
    // Each helper ended with its thread and was collected: not even a zombie is left.
    for (const pid_t pid : pids) {
        // Signal 0 sends nothing and merely asks whether the pid exists. A zombie would still
        // count as existing, so ESRCH proves that the helper was also waited for.
        errno = 0;
        EXPECT_EQ(kill(pid, 0), -1) << pid;
        EXPECT_EQ(errno, ESRCH) << pid;
    }
}

TEST(RawDecoder, IdleHelperEndsAndTheNextFileStartsAnother)
{
    const QString path = MakeTempFolder(QStringLiteral("idle")) + QStringLiteral("/camera.dng");
    ASSERT_TRUE(WriteDng(path, 48, 64, 1, 24));
    TRawHelperOptions options;
    // The program is left at its default, so this is the real helper, told to end after 100 ms
    // without a request.
    options.IdleMs = 100;
    ScopedHelperOptions helper(options);
    const TRawDecodeChild &child = TRawDecodeChild::ForThisThread();
    TDecodedImage out;
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(16, 16), out));
    const pid_t idle = child.Pid();
    ASSERT_GT(idle, 0);
    // It has ended once it waits to be collected.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(idle);
    bool ended = false;
    // Looks every 10 ms, for about five seconds at the longest.
    for (int i = 0; i < 500 && !ended; ++i) {
        const QByteArray fields = ReadTestFile(stat);
        // In a line such as "123 (name) Z 1" the state follows the name. The name may contain
        // brackets itself, so the last one is searched, and 2 skips it and the space. "Z" is a
        // process that has ended but has not been collected.
        ended = fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
    // This decode finds the old helper gone, starts another and still succeeds. The checks after
    // it show that the old process was collected on the way.
    ASSERT_TRUE(TRawDecoder::DecodeFile(path, QSize(16, 16), out));
    EXPECT_NE(child.Pid(), idle);
    errno = 0;
    EXPECT_EQ(kill(idle, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(RawDecoder, MissingHelperFailsCleanly)
{
    const QString folder = MakeTempFolder(QStringLiteral("missing"));
    const QString path = folder + QStringLiteral("/turned.dng");
    ASSERT_TRUE(WriteDng(path, 48, 64, 6, 24));
    WriteTestFile(folder + QStringLiteral("/not-executable"), "#!/bin/sh\nexit 0\n");
    // One program does not exist, the other does but was written without the right to execute it.
    // Both have to end in a plain failure for decoding, facts and the session alike.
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
    // The address sanitizer reserves a huge range of addresses for its own records, which such a
    // limit would forbid.
    GTEST_SKIP() << "a sanitizer build runs the helper without an address-space limit";
#endif
    const QString folder = MakeTempFolder(QStringLiteral("limits"));
    // This script serves no requests: it writes down its limits and ends, so ReadInfo has to fail.
    // The helper has evidently run when the file with the limits is there.
    const QString script = WriteScript(folder, QStringLiteral("ulimit -v > \"$0.limits\"\nulimit -c >> \"$0.limits\""));
    TRawHelperOptions options = ScriptHelper(script);
    options.MemoryLimit = qint64(512) << 20;
    ScopedHelperOptions helper(options);
    TRawInfo info;
    EXPECT_FALSE(TRawDecoder::ReadInfo(folder + QStringLiteral("/any.dng"), info));
    // The shell gives the limit in units of 1024 bytes: 512 << 20 is 536870912 bytes, or 524288.
    // The 0 is the size allowed for a core file.
    EXPECT_EQ(ReadTestFile(script + QStringLiteral(".limits")), "524288\n0\n");
}
