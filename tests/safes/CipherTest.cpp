/*
 * Pins down the bytes that the passphrase digest, the Feistel block cipher, the AES stream format
 * and the XOR stream produce, and checks that deciphering gives the plain data back. Small helpers
 * feed in known data: one wraps the digest, one makes a predictable byte pattern, and one runs a
 * whole stream from memory to memory with a key made from a passphrase. The last test goes one
 * level up and uses the same ciphers through TEncHelper.
 */
#include "safes/EncHelper.h"
#include "safes/LbRijndael.h"
#include "safes/LbXor.h"
#include "safes/PassphraseDigest.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The output is allocated at the wanted length first, because PassphraseDigest writes straight
// into the buffer it is given.
QByteArray Digest(const QByteArray &data, int length = 32)
{
    QByteArray out(length, '\0');
    PassphraseDigest(reinterpret_cast<uint8_t *>(out.data()), length,
                     reinterpret_cast<const uint8_t *>(data.constData()), static_cast<size_t>(data.size()));
    return out;
}

// Byte i is (i * 7 + 3) & 0xFF: 3, 10, 17 and so on up to 255 at i = 36, then 6 at i = 37. The
// golden values depend on this pattern, so it must stay as it is.
QByteArray Counting(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return data;
}

// Makes a new cipher and key for each call, so nothing carries over from an earlier one. After a
// failure, out holds just what this call wrote. The two arrays must be different objects, since
// out is cleared before in is read.
bool Cipher(bool encrypt, const QByteArray &passphrase, const QByteArray &in, QByteArray &out, QString *error = nullptr)
{
    TLbRijndael cipher;
    cipher.SetKeySize(TLbRijndael::ks256);
    cipher.GenerateKey(passphrase);
    out.clear();
    TMemorySource source(in);
    TMemorySink sink(out);
    return encrypt ? cipher.EncryptStream(source, sink, error) : cipher.DecryptStream(source, sink, error);
}

} // namespace

// These values are frozen: every AES safe file and enciphered thumbnail
// depends on them. A change here means files already written cannot be read.
TEST(PassphraseDigest, GoldenValues)
{
    // 300 bytes: 0 to 255, then 0 to 43 again.
    QByteArray wrapping;
    for (int i = 0; i < 256; ++i)
        wrapping.append(static_cast<char>(i));
    for (int i = 0; i < 44; ++i)
        wrapping.append(static_cast<char>(i));
    const struct
    {
        QByteArray data;
        const char *digest;
    } cases[] = {
        {QByteArray(), "EC5B9D2E8647DB05379FD410DFD7D30ED4B3FDACEDB082DCF7CE76B1EACF562F"},
        {"a", "67DE826F697F5CA78CEA967C2A45A24C30A66E28CE77D974699ADF499B48CF5D"},
        {"password", "2211A7A2D4B4078E6CE01D5A3A38BC3159CF7DDD4372A4EA7BB6A5EE801BF547"},
        {"12345678", "5BBE620EB0B0B1DDC686EEA5353C004B59E01BA6FA9EFEF56B5F6F1C5EA25E14"}, // a whole pad follows
        {wrapping, "448266508F7F84D3B006ADA2B4AEF53383212151111373BF05A24C6EC1729C0E"},   // index wraps at 256
        {"Gr\xFC\xDF\x65", "45179F9D0C3C1A5A7C662D22A9AABADA6A151E6A8F4CC3A4BFD1FF1821956B94"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Digest(c.data).toHex().toUpper(), QByteArray(c.digest)) << c.data.size();
}

TEST(PassphraseDigest, ShorterDigestIsAPrefix)
{
    // The requested length must not influence the bytes themselves, just how many of them are
    // given out.
    EXPECT_EQ(Digest("secret", 16), Digest("secret", 32).left(16));
    EXPECT_EQ(Digest("secret", 256).left(32), Digest("secret", 32));
}

TEST(Feistel128, DecipheringUndoesEnciphering)
{
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t block[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0};
    uint8_t original[16];
    std::copy(block, block + 16, original);
    TFeistel128Context enc, dec;
    // Both contexts come from the same key; the last argument chooses the direction.
    Feistel128Setup(enc, key, 8, true);
    Feistel128Setup(dec, key, 8, false);
    Feistel128(enc, block);
    // Without this check, a cipher that changed nothing would pass the round trip.
    EXPECT_FALSE(std::equal(block, block + 16, original));
    Feistel128(dec, block);
    EXPECT_TRUE(std::equal(block, block + 16, original));
}

TEST(StreamFraming, GoldenValues)
{
    // Key of "secret"; plain bytes (i * 7 + 3) & 0xFF.
    const struct
    {
        int size;
        const char *cipher;
    } cases[] = {
        {0, "597CF873ABAC8F1E85A854246D78B668"},
        {1, "A7D15F6D7D3ADE533F9085E68DC44564"},
        {15, "4C8FBAD424349FF23755235F48BF87A8"},
        {16, "78F607E77CA89C6C23F531D3501BD595597CF873ABAC8F1E85A854246D78B668"},
        {17, "78F607E77CA89C6C23F531D3501BD59535EDE4D6EBB7F6FF24AD0F23725529E6"},
        {33, "78F607E77CA89C6C23F531D3501BD595B60E1F903A4482ECD6C2141231E8BEB8DE615EB2090942B54C4548E46BAF5CB4"},
    };
    // A final block follows the full ones even when no bytes are left over, so 0 bytes become 16,
    // 16 become 32 and 33 become 48. Blocks are not chained: the result for 16 bytes ends with the
    // very block that 0 bytes give.
    for (const auto &c : cases) {
        QByteArray enciphered, deciphered;
        ASSERT_TRUE(Cipher(true, "secret", Counting(c.size), enciphered));
        EXPECT_EQ(enciphered.toHex().toUpper(), QByteArray(c.cipher)) << c.size;
        EXPECT_EQ(enciphered.size(), TLbRijndael::EncryptedSize(c.size));
        ASSERT_TRUE(Cipher(false, "secret", enciphered, deciphered));
        EXPECT_EQ(deciphered, Counting(c.size)) << c.size;
    }
}

TEST(StreamFraming, MalformedStreamsFail)
{
    QByteArray out;
    QString error;
    // Even empty data enciphers to one block of 16 bytes, so a shorter stream, the empty one
    // included, cannot be valid.
    for (int size = 0; size < 16; ++size) {
        EXPECT_FALSE(Cipher(false, "secret", Counting(size), out, &error)) << size;
        EXPECT_EQ(error, QStringLiteral("Invalid file format"));
    }
    // 17 bytes: the first 16 are the final block, the 17th is not read.
    QByteArray one;
    ASSERT_TRUE(Cipher(true, "secret", "x", one));
    ASSERT_TRUE(Cipher(false, "secret", one + "!", out));
    EXPECT_EQ(out, QByteArray("x"));

    // A final block whose count byte deciphers above 15 is refused, and
    // nothing of it is written.
    QByteArray big;
    // 40 bytes make two full blocks and a final one with the remaining 8, 48 bytes in all.
    ASSERT_TRUE(Cipher(true, "secret", Counting(40), big));
    int refused = 0;
    // A wrong key gives a more or less random count byte, and 16 of its 256 values are accepted.
    // About one key in 16 therefore gets through, so the test asks for more than 10 refusals out
    // of 20 instead of 20.
    for (int i = 0; i < 20; ++i) {
        const QByteArray wrongKey = "wrong" + QByteArray::number(i);
        if (!Cipher(false, wrongKey, big, out, &error)) {
            ++refused;
            EXPECT_EQ(error, QStringLiteral("Invalid file format"));
            EXPECT_EQ(out.size(), 32); // the two full blocks before the final one
        }
    }
    EXPECT_GT(refused, 10);
}

TEST(LbXor, KeyPositionRestartsInEveryBlock)
{
    QByteArray data(20000, '\0');
    QByteArray out;
    TMemorySource source(data);
    TMemorySink sink(out);
    // Zero bytes come out as the key bytes themselves. Position i takes key byte (i + 1) % 2, so 0
    // gives B, 1 gives A and 16383 gives A.
    ASSERT_TRUE(TLBXOR().XorStream(source, sink, "AB"));
    ASSERT_EQ(out.size(), data.size());
    EXPECT_EQ(out.left(4), QByteArray("BABA"));
    EXPECT_EQ(out.at(16383), 'A');
    EXPECT_EQ(out.at(16384), 'B'); // the second block starts with key byte 1 again
    EXPECT_EQ(out.at(16385), 'A');

    QByteArray one = "xyz";
    EXPECT_TRUE(TLBXOR::XorBlock(one.data(), one.size(), "k"));
    // The key is 0x6B, so x (0x78) becomes 0x13, y (0x79) 0x12 and z (0x7A) 0x11.
    EXPECT_EQ(one, QByteArray("\x13\x12\x11"));
    // An empty key is refused when there is data to change, but accepted for zero bytes, where no
    // key byte is needed.
    EXPECT_FALSE(TLBXOR::XorBlock(one.data(), one.size(), QByteArray()));
    EXPECT_TRUE(TLBXOR::XorBlock(one.data(), 0, QByteArray()));
}

TEST(EncHelperStreams, ThumbnailsAndMethods)
{
    TEncHelper helper;
    const QByteArray blob = Counting(5000);
    QByteArray enciphered, back;
    ASSERT_TRUE(helper.EncipherThumbnail(blob, QStringLiteral("pw"), enciphered));
    // 5000 bytes are 312 full blocks and 8 bytes more; the final block brings that to 313 * 16 =
    // 5008.
    EXPECT_EQ(enciphered.size(), 5008);
    EXPECT_NE(enciphered.left(16), blob.left(16));
    ASSERT_TRUE(helper.DecipherThumbnail(enciphered, QStringLiteral("pw"), back));
    EXPECT_EQ(back, blob);

    ASSERT_TRUE(helper.EncryptStream(blob, enciphered, QStringLiteral("pw"), 1));
    ASSERT_TRUE(helper.DecryptStream(enciphered, back, QStringLiteral("pw"), 1));
    EXPECT_EQ(back, blob);

    QByteArray untouched = "keep";
    // The stream functions refuse methods 3 and 0, although files can be encrypted with both, and
    // leave the output as it was.
    EXPECT_FALSE(helper.EncryptStream(blob, untouched, QStringLiteral("pw"), 3));
    EXPECT_FALSE(helper.DecryptStream(blob, untouched, QStringLiteral("pw"), 0));
    EXPECT_EQ(untouched, QByteArray("keep"));
}
