/*
 * Passes headers through a fixed-size byte block and back: a valid one must return with its fields
 * intact, a broken one must be refused. Two kinds are covered, the request asking for a raw image
 * to be handled and the frame header that answers it. Both refusal tables start from a header that
 * the round-trip tests prove valid and break it for one reason, so a refusal points at that rule.
 * The last checks feed each reader the other kind's bytes.
 */
#include "platform/rawdecode/RawFrame.h"
#include "platform/image/ImageLimits.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The valid starting point for the frame refusals. It must satisfy every rule itself, or the
// broken variants would be refused for the wrong reason.
TRawFrameHeader PixelsHeader()
{
    TRawFrameHeader h;
    h.Kind = TRawFrameKind::Pixels;
    h.StoredWidth = 6000;
    h.StoredHeight = 4000;
    h.Orientation = 6;
    h.PixelWidth = 3000;
    h.PixelHeight = 2000;
    h.Channels = 3;
    // Width times height times channels, one byte per sample: 3000 * 2000 * 3 = 18,000,000. The
    // reader demands exactly this product for pixels.
    h.PayloadSize = 3000ull * 2000 * 3;
    return h;
}

// The result is the reader's verdict alone; the writer is expected to put down even a broken
// header as given.
bool Reads(const TRawFrameHeader &h, TRawFrameHeader &back)
{
    uint8_t bytes[k_RawFrameHeaderSize];
    WriteRawFrameHeader(h, bytes);
    return ReadRawFrameHeader(bytes, back);
}

TRawRequestHeader PathRequest()
{
    TRawRequestHeader h;
    h.Request = TRawRequest::Decode;
    h.BoxWidth = 300;
    h.BoxHeight = 200;
    h.Source = TRawSourceKind::Path;
    // Stands for the length of a path that would follow the header; no path is needed, as the
    // header is read on its own.
    h.PayloadSize = 42;
    return h;
}

bool Reads(const TRawRequestHeader &h, TRawRequestHeader &back)
{
    uint8_t bytes[k_RawRequestHeaderSize];
    WriteRawRequestHeader(h, bytes);
    return ReadRawRequestHeader(bytes, back);
}

} // namespace

TEST(RawFrame, HeadersOfEveryKindRoundTrip)
{
    TRawFrameHeader info;
    info.StoredWidth = 24;
    info.StoredHeight = 32;
    info.Orientation = 8;
    TRawFrameHeader jpeg = info;
    jpeg.Kind = TRawFrameKind::Jpeg;
    jpeg.PayloadSize = 123456;
    // All but the kind stays at its default, since a refusal may carry neither sizes nor an
    // orientation.
    TRawFrameHeader refused;
    refused.Kind = TRawFrameKind::NotDecodable;
    for (const TRawFrameHeader &h : {info, jpeg, PixelsHeader(), refused}) {
        TRawFrameHeader back;
        // Stops the test here, because comparing the fields of a header that was not read would
        // only add noise.
        ASSERT_TRUE(Reads(h, back));
        EXPECT_EQ(back.Kind, h.Kind);
        EXPECT_EQ(back.StoredWidth, h.StoredWidth);
        EXPECT_EQ(back.StoredHeight, h.StoredHeight);
        EXPECT_EQ(back.Orientation, h.Orientation);
        EXPECT_EQ(back.PixelWidth, h.PixelWidth);
        EXPECT_EQ(back.PixelHeight, h.PixelHeight);
        EXPECT_EQ(back.Channels, h.Channels);
        EXPECT_EQ(back.PayloadSize, h.PayloadSize);
    }
}

TEST(RawFrame, HeadersThatClaimTooMuchOrDoNotAddUpAreRefused)
{
    struct Case
    {
        const char *Name;
        // Edits the valid header in place, so a case names just the fields it spoils.
        std::function<void(TRawFrameHeader &)> Break;
    };
    // The case that adds 1 << 32 leaves the low 32 bits at 18,000,000, so a reader that cut the
    // size to 32 bits would wrongly accept it.
    const Case cases[] = {
        {"unknown kind", [](TRawFrameHeader &h) { h.Kind = TRawFrameKind(7); }},
        {"orientation 0", [](TRawFrameHeader &h) { h.Orientation = 0; }},
        {"orientation 9", [](TRawFrameHeader &h) { h.Orientation = 9; }},
        {"negative stored width", [](TRawFrameHeader &h) { h.StoredWidth = -1; }},
        {"stored side beyond the limit", [](TRawFrameHeader &h) { h.StoredHeight = k_MaxImageSide + 1; }},
        {"pixels beyond the limit",
         [](TRawFrameHeader &h) {
             h.PixelWidth = h.PixelHeight = 60000;
             // Kept in step with the sides, 10,800,000,000 bytes, so the mismatch rule can't be
             // what refuses it. The ull matters: the product doesn't fit in 32 bits.
             h.PayloadSize = 60000ull * 60000 * 3;
         }},
        {"four channels",
         [](TRawFrameHeader &h) {
             h.Channels = 4;
             // 24,000,000 bytes agree with four channels, which leaves the channel count as the
             // ground for refusal.
             h.PayloadSize = 3000ull * 2000 * 4;
         }},
        {"payload one byte short", [](TRawFrameHeader &h) { h.PayloadSize -= 1; }},
        {"payload one byte long", [](TRawFrameHeader &h) { h.PayloadSize += 1; }},
        {"payload size wrapping 32 bits", [](TRawFrameHeader &h) { h.PayloadSize += 1ull << 32; }},
        {"info with a payload",
         [](TRawFrameHeader &h) {
             h.Kind = TRawFrameKind::Info;
             // Clears the pixel fields first, so that the single payload byte is what remains
             // wrong.
             h.PixelWidth = h.PixelHeight = h.Channels = 0;
             h.PayloadSize = 1;
         }},
        {"empty preview",
         [](TRawFrameHeader &h) {
             h.Kind = TRawFrameKind::Jpeg;
             h.PixelWidth = h.PixelHeight = h.Channels = 0;
             h.PayloadSize = 0;
         }},
        {"refusal that carries sizes", [](TRawFrameHeader &h) { h.Kind = TRawFrameKind::NotDecodable; }},
        {"refusal that carries an orientation",
         [](TRawFrameHeader &h) {
             // Starts again from defaults to drop the sizes, which the case before already covers;
             // the orientation is then the sole leftover.
             h = TRawFrameHeader();
             h.Kind = TRawFrameKind::NotDecodable;
             h.Orientation = 6;
         }},
        {"preview larger than any file we read",
         [](TRawFrameHeader &h) {
             h.Kind = TRawFrameKind::Jpeg;
             h.PixelWidth = h.PixelHeight = h.Channels = 0;
             // One byte past the limit. The cast comes before the addition so that the sum is made
             // in 64 bits.
             h.PayloadSize = uint64_t(k_MaxImageFileSize) + 1;
         }},
    };
    for (const Case &c : cases) {
        // A fresh header for each case, so one case's damage can't leak into the next.
        TRawFrameHeader h = PixelsHeader(), back;
        c.Break(h);
        EXPECT_FALSE(Reads(h, back)) << c.Name;
        // After a refusal no claimed size may remain that a caller could go on to allocate or
        // read.
        EXPECT_EQ(back.PayloadSize, 0u) << c.Name;
    }
}

TEST(RawFrame, ForeignBytesAreRefused)
{
    uint8_t bytes[k_RawFrameHeaderSize];
    WriteRawFrameHeader(PixelsHeader(), bytes);
    TRawFrameHeader back;
    uint8_t wrongMagic[k_RawFrameHeaderSize];
    std::memcpy(wrongMagic, bytes, sizeof(bytes));
    // The rest of the block is still a valid header, so the refusal has to come from this byte.
    wrongMagic[0] = 'X';
    EXPECT_FALSE(ReadRawFrameHeader(wrongMagic, back));
    uint8_t wrongVersion[k_RawFrameHeaderSize];
    std::memcpy(wrongVersion, bytes, sizeof(bytes));
    wrongVersion[4] = 2;
    EXPECT_FALSE(ReadRawFrameHeader(wrongVersion, back));
    // A block that was never filled in must not pass for a header.
    uint8_t zeros[k_RawFrameHeaderSize] = {};
    EXPECT_FALSE(ReadRawFrameHeader(zeros, back));
}

TEST(RawFrame, RequestsOfEveryKindRoundTrip)
{
    TRawRequestHeader info = PathRequest();
    info.Request = TRawRequest::Info;
    // An info request may leave the box at zero, and a path of exactly the maximum length still
    // passes.
    info.BoxWidth = info.BoxHeight = 0;
    info.PayloadSize = k_MaxRawPathSize;
    TRawRequestHeader bytes = PathRequest();
    bytes.Request = TRawRequest::Develop;
    bytes.Source = TRawSourceKind::Bytes;
    // Sits exactly on the limits, as does the payload below; together with the refusals at one
    // more, this pins them as inclusive.
    bytes.BoxWidth = bytes.BoxHeight = k_MaxImageSide;
    bytes.PayloadSize = uint64_t(k_MaxImageFileSize);
    for (const TRawRequestHeader &h : {PathRequest(), info, bytes}) {
        TRawRequestHeader back;
        ASSERT_TRUE(Reads(h, back));
        EXPECT_EQ(back.Request, h.Request);
        EXPECT_EQ(back.BoxWidth, h.BoxWidth);
        EXPECT_EQ(back.BoxHeight, h.BoxHeight);
        EXPECT_EQ(back.Source, h.Source);
        EXPECT_EQ(back.PayloadSize, h.PayloadSize);
    }
}

TEST(RawFrame, RequestsThatClaimTooMuchOrNothingAreRefused)
{
    struct Case
    {
        const char *Name;
        std::function<void(TRawRequestHeader &)> Break;
    };
    // Zero is refused for both enums, as are 4 for the request and 3 for the source. The wrapping
    // case turns 42 into 4,294,967,338, whose low 32 bits are still 42.
    const Case cases[] = {
        {"request 0", [](TRawRequestHeader &h) { h.Request = TRawRequest(0); }},
        {"unknown request", [](TRawRequestHeader &h) { h.Request = TRawRequest(4); }},
        {"source 0", [](TRawRequestHeader &h) { h.Source = TRawSourceKind(0); }},
        {"unknown source", [](TRawRequestHeader &h) { h.Source = TRawSourceKind(3); }},
        {"negative box", [](TRawRequestHeader &h) { h.BoxWidth = -1; }},
        {"box beyond the limit", [](TRawRequestHeader &h) { h.BoxHeight = k_MaxImageSide + 1; }},
        {"no path", [](TRawRequestHeader &h) { h.PayloadSize = 0; }},
        {"path longer than any", [](TRawRequestHeader &h) { h.PayloadSize = k_MaxRawPathSize + 1; }},
        {"payload size wrapping 32 bits", [](TRawRequestHeader &h) { h.PayloadSize += 1ull << 32; }},
        {"no bytes",
         [](TRawRequestHeader &h) {
             // Changes the source too, so the rule for bytes is tested and not the one for paths.
             h.Source = TRawSourceKind::Bytes;
             h.PayloadSize = 0;
         }},
        {"bytes beyond any file we read",
         [](TRawRequestHeader &h) {
             h.Source = TRawSourceKind::Bytes;
             h.PayloadSize = uint64_t(k_MaxImageFileSize) + 1;
         }},
    };
    for (const Case &c : cases) {
        TRawRequestHeader h = PathRequest(), back;
        c.Break(h);
        EXPECT_FALSE(Reads(h, back)) << c.Name;
        EXPECT_EQ(back.PayloadSize, 0u) << c.Name;
    }
    // An answer is no request, and a request no answer.
    uint8_t request[k_RawRequestHeaderSize];
    WriteRawRequestHeader(PathRequest(), request);
    uint8_t answer[k_RawFrameHeaderSize] = {};
    WriteRawFrameHeader(PixelsHeader(), answer);
    uint8_t answerStart[k_RawRequestHeaderSize];
    // Takes just the front of the answer, as much as a request reader looks at. Both copies here
    // rely on a request header being no longer than a frame header.
    std::memcpy(answerStart, answer, sizeof(answerStart));
    TRawRequestHeader back;
    EXPECT_FALSE(ReadRawRequestHeader(answerStart, back));
    // Zeroed because the request may not fill the block, and the reader must not see indeterminate
    // bytes.
    uint8_t requestAsAnswer[k_RawFrameHeaderSize] = {};
    std::memcpy(requestAsAnswer, request, sizeof(request));
    TRawFrameHeader frame;
    EXPECT_FALSE(ReadRawFrameHeader(requestAsAnswer, frame));
}
