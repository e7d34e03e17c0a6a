/*
 * Holds the encoders to byte sequences written out in hex and checks how the decoders treat
 * complete, cut-off and malformed input. Comparing with fixed bytes matters because a round trip
 * alone would still pass if encoder and decoder changed in the same way. A decoder reports a value
 * with the number of bytes it used, a need for more bytes, or an error.
 */
#include "platform/MessageWire.h"

#include <gtest/gtest.h>

using namespace korvane::MessageWire;

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A send of 0x391F with wParam 40, lParam -2 and the text "ab", as every
// program of the suite writes it.
const char *const k_SendFrame = "4b564d50"
                                "01000000"
                                "1f390000"
                                "2800000000000000"
                                "feffffffffffffff"
                                "02000000"
                                "6162";

} // namespace

TEST(MessageWire, EncodesTheBytesOtherProgramsExpectAndDecodesThemBack)
{
    const QByteArray bytes = EncodeMessage({TKind::Send, 0x391F, 40, -2, "ab"});
    EXPECT_EQ(bytes.toHex(), QByteArray(k_SendFrame));

    // The tail stands for whatever follows on the same stream. Used has to stop after the first
    // frame, 32 header bytes and 2 of text, so that a reader knows where the next one begins.
    QByteArray withMore = bytes + "tail";
    withMore[5] = 'x'; // reserved bytes are not looked at
    const TDecoded<TMessageFrame> decoded = DecodeMessage(withMore);
    ASSERT_TRUE(decoded.Value.has_value());
    EXPECT_EQ(decoded.Used, bytes.size());
    EXPECT_EQ(decoded.Value->Kind, TKind::Send);
    EXPECT_EQ(decoded.Value->Number, 0x391Fu);
    EXPECT_EQ(decoded.Value->WParam, 40);
    EXPECT_EQ(decoded.Value->LParam, -2);
    EXPECT_EQ(decoded.Value->Text, "ab");

    EXPECT_EQ(EncodeAnswer(-7).toHex(), "f9ffffffffffffff");
    EXPECT_EQ(DecodeAnswer(EncodeAnswer(-7)).Value, std::optional<qint64>(-7));
    const QByteArray identity = EncodeIdentity("TfmMain", QString::fromUtf8("Korvane \xc3\xa9"));
    // Each string follows its length in bytes, low byte first. The title has 9 characters, but the
    // last takes two bytes in UTF-8, which makes 0x0a.
    EXPECT_EQ(identity.toHex(), "07000000"
                                "54666d4d61696e"
                                "0a000000"
                                "4b6f7276616e6520c3a9");
    const TDecoded<TIdentity> who = DecodeIdentity(identity);
    ASSERT_TRUE(who.Value.has_value());
    EXPECT_EQ(who.Value->ClassName, "TfmMain");
    EXPECT_EQ(who.Value->Title, QString::fromUtf8("Korvane \xc3\xa9"));
}

TEST(MessageWire, EveryShortPrefixAsksForMoreBytes)
{
    const QByteArray frame = Hex(k_SendFrame);
    const QByteArray identity = EncodeIdentity("TfmMain", "Title");
    // Stops one byte before the full frame and starts at 0, so an empty buffer also counts as
    // unfinished and not as an error.
    for (qsizetype n = 0; n < frame.size(); ++n)
        EXPECT_TRUE(DecodeMessage(frame.first(n)).NeedsMore()) << n;
    for (qsizetype n = 0; n < identity.size(); ++n)
        EXPECT_TRUE(DecodeIdentity(identity.first(n)).NeedsMore()) << n;
    for (qsizetype n = 0; n < k_AnswerSize; ++n)
        EXPECT_TRUE(DecodeAnswer(QByteArray(n, '\1')).NeedsMore()) << n;
}

TEST(MessageWire, MalformedBytesAreRefusedWithTheirReason)
{
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
        TWireError Error;
    };
    QByteArray badKind = Hex(k_SendFrame);
    badKind[4] = 3;
    QByteArray tooLong = Hex(k_SendFrame).first(k_HeaderSize);
    // The text length starts at byte 28, low byte first, so 0x10 two bytes further on makes
    // 0x100000 and the next line raises it to 0x100001.
    tooLong[28 + 2] = 0x10; // 1 MiB
    tooLong[28] = 1;        // and a byte
    const TCase cases[] = {
        {"bad magic", QByteArray(k_HeaderSize, '\xff'), TWireError::BadMagic},
        {"zeros", QByteArray(k_HeaderSize, '\0'), TWireError::BadMagic},
        {"unknown kind", badKind, TWireError::BadKind},
        // Refused on the header alone: the announced megabyte never has to arrive.
        {"text over the limit", tooLong, TWireError::TextTooLong},
    };
    for (const TCase &c : cases) {
        const TDecoded<TMessageFrame> decoded = DecodeMessage(c.Bytes);
        EXPECT_FALSE(decoded.Value.has_value()) << c.Name;
        EXPECT_EQ(decoded.Error, c.Error) << c.Name << ": " << ErrorText(decoded.Error);
    }
    // The length read here is 0x100001 with no text behind it, and it is refused instead of asking
    // for more. The next case has an empty class name, so the error must come from the title's
    // length.
    EXPECT_EQ(DecodeIdentity(Hex("01001000")).Error, TWireError::TextTooLong);
    EXPECT_EQ(DecodeIdentity(Hex("00000000"
                                 "ffffffff"))
                  .Error,
              TWireError::TextTooLong);
    // The encoder signals a text over the limit by an empty result. A text of exactly the limit
    // still encodes, to the largest frame there is.
    EXPECT_TRUE(EncodeMessage({TKind::Post, 1, 0, 0, QByteArray(k_MaxTextBytes + 1, 'x')}).isEmpty());
    EXPECT_EQ(EncodeMessage({TKind::Post, 1, 0, 0, QByteArray(k_MaxTextBytes, 'x')}).size(), k_MaxFrameBytes);
}
