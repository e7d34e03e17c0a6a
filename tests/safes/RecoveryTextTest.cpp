/*
 * Checks recovery texts by deciphering them with a private key the tests own. A key pair made at
 * run time gives its public half to EncryptForRecovery as text and keeps the other half to turn
 * the 32-byte blocks back into padded data. Unpad then strips the padding, and the joined pieces
 * are compared with the input. The record test takes the same route through a file, and the last
 * test covers the setting that supplies the key.
 */
#include "safes/RecoveryText.h"
#include "platform/RegistryStore.h"
#include "safes/EncHelper.h"
#include "shared/IniRegistry.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <openssl/bn.h>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A throwaway 256-bit key pair made for the test, so that the recovery texts
// can be deciphered and their blocks inspected.
class TTestKey
{
public:
    // The members are created where they are declared, so they exist before this body fills them.
    TTestKey()
    {
        BN_CTX *ctx = BN_CTX_new();
        BIGNUM *p = BN_new(), *q = BN_new(), *p1 = BN_new(), *q1 = BN_new(), *phi = BN_new(), *gcd = BN_new();
        BN_set_word(m_e, 17);
        for (;;) {
            BN_generate_prime_ex(p, 128, 0, nullptr, nullptr, nullptr);
            BN_generate_prime_ex(q, 128, 0, nullptr, nullptr, nullptr);
            BN_mul(m_n, p, q, ctx);
            // With all 256 bits in use the modulus is at least 2^255, so a block whose top byte is
            // 0x00 is a smaller number and survives the arithmetic unchanged.
            if (BN_num_bits(m_n) != 256)
                continue;
            BN_sub(p1, p, BN_value_one());
            BN_sub(q1, q, BN_value_one());
            BN_mul(phi, p1, q1, ctx);
            // 17 has an inverse modulo phi just when the two share no factor, so new primes are
            // drawn until that holds.
            BN_gcd(gcd, m_e, phi, ctx);
            if (BN_is_one(gcd))
                break;
        }
        BN_mod_inverse(m_d, m_e, phi, ctx);
        for (BIGNUM *n : {p, q, p1, q1, phi, gcd})
            BN_free(n);
        BN_CTX_free(ctx);
    }
    ~TTestKey()
    {
        BN_free(m_n);
        BN_free(m_e);
        BN_free(m_d);
    }

    QString KeyText() const
    {
        // Both halves are hex of little-endian bytes: the exponent 17 is 0x0011, written 11 00,
        // hence the fixed ending.
        unsigned char bytes[32];
        BN_bn2lebinpad(m_n, bytes, 32);
        return QString::fromLatin1(QByteArray(reinterpret_cast<char *>(bytes), 32).toHex()) + ":1100";
    }

    // The padded block, least significant byte first.
    QByteArray Decipher(const QByteArray &block) const
    {
        // Raises the cipher number to the private exponent modulo m_n. It reads 32 bytes whatever
        // the block's length, so callers must pass whole blocks.
        BN_CTX *ctx = BN_CTX_new();
        BIGNUM *c = BN_lebin2bn(reinterpret_cast<const unsigned char *>(block.constData()), 32, nullptr);
        BIGNUM *m = BN_new();
        BN_mod_exp(m, c, m_d, m_n, ctx);
        unsigned char bytes[32];
        // Filling up to 32 bytes keeps the leading 0x00 at index 31; a plain number would drop it.
        BN_bn2lebinpad(m, bytes, 32);
        BN_free(c);
        BN_free(m);
        BN_CTX_free(ctx);
        return QByteArray(reinterpret_cast<char *>(bytes), 32);
    }

private:
    BIGNUM *m_n = BN_new();
    BIGNUM *m_e = BN_new();
    BIGNUM *m_d = BN_new();
};

// The data bytes of one deciphered block, checking its padding on the way.
QByteArray Unpad(const QByteArray &block)
{
    EXPECT_EQ(static_cast<uint8_t>(block.at(31)), 0x00);
    EXPECT_EQ(static_cast<uint8_t>(block.at(30)), 0x02);
    int zero = -1;
    // Scanning down from the top, the first zero is the separator. A full block of 21 data bytes
    // has it at index 21, which leaves eight padding bytes at 22 to 29.
    for (int i = 29; i >= 0; --i) {
        const auto b = static_cast<uint8_t>(block.at(i));
        if (b == 0) {
            zero = i;
            break;
        }
        EXPECT_LE(b, 253);
    }
    EXPECT_GE(zero, 0);
    return block.left(std::max(zero, 0));
}

} // namespace

TEST(RecoveryText, LengthsAndContentsDecipher)
{
    const TTestKey key;
    for (int length : {0, 1, 20, 21, 22, 42, 43, 100}) {
        const QByteArray text = PatternBytes(length).replace('\0', 'z');
        QByteArray recovery;
        ASSERT_TRUE(EncryptForRecovery(text, key.KeyText(), recovery)) << length;
        // Rounds up to blocks of 21 bytes, with one block even for no text: 21 gives 41 / 21 = 1,
        // 22 gives 2, 43 gives 3. One block makes 4 * 11 = 44 Base64 characters, two make 88.
        const int blocks = std::max(1, (length + 20) / 21);
        EXPECT_EQ(recovery.size(), 4 * ((32 * blocks + 2) / 3)) << length;

        const QByteArray raw = QByteArray::fromBase64(recovery);
        ASSERT_EQ(raw.size(), 32 * blocks);
        QByteArray plain;
        for (int b = 0; b < blocks; ++b)
            plain += Unpad(key.Decipher(raw.mid(32 * b, 32)));
        EXPECT_EQ(plain, text) << length;
    }
}

TEST(RecoveryText, RandomPaddingMakesEveryTextDifferent)
{
    const TTestKey key;
    QByteArray first, second;
    ASSERT_TRUE(EncryptForRecovery("Password:secret E-Mail:a@b.c", key.KeyText(), first));
    ASSERT_TRUE(EncryptForRecovery("Password:secret E-Mail:a@b.c", key.KeyText(), second));
    // Key and text are the same in both calls, so fixed padding would give equal results.
    EXPECT_NE(first, second);
}

TEST(RecoveryText, DefaultKeyAndBadKeys)
{
    QByteArray recovery;
    ASSERT_TRUE(EncryptForRecovery(QByteArray(), DefaultRecoveryKey(), recovery));
    EXPECT_EQ(recovery.size(), 44);

    const QString modulus = DefaultRecoveryKey().section(QLatin1Char(':'), 0, 0);
    // In turn: no key, no exponent, an exponent of zero, a modulus one byte too long, one whose
    // most significant byte is zero, and an exponent of three bytes.
    for (const QString &bad : {QString(), modulus, modulus + ":0000", QStringLiteral("00") + modulus + ":1100",
                               modulus.left(62) + "00:1100", modulus + ":123456"}) {
        EXPECT_FALSE(EncryptForRecovery("x", bad, recovery)) << bad.toStdString();
        // On the first pass the 44 characters from the call above are still there, so a failure
        // has to clear them.
        EXPECT_TRUE(recovery.isEmpty());
    }
}

TEST(RecoveryText, RecoveryFileRecords)
{
    const TTestKey key;
    const QString file = MakeTempFolder() + "/safe.enc";
    TEncHelper helper;
    helper.SetRecoveryKey(key.KeyText());
    ASSERT_TRUE(helper.AppendRecoveryRecord(file, QStringLiteral("Password:one E-Mail:a@b.c")));
    ASSERT_TRUE(helper.AppendRecoveryRecord(file, QStringLiteral("Password:two E-Mail:")));

    const QByteArray bytes = ReadFile(file);
    qsizetype pos = 0;
    QStringList texts;
    // A record is a four-byte little-endian count of UTF-16 units, then the units. The first text
    // has 25 bytes, so two blocks, 88 characters and 4 + 176 bytes; the second has 20 bytes and
    // takes 4 + 88.
    while (pos + 4 <= bytes.size()) {
        const auto *u = reinterpret_cast<const uint8_t *>(bytes.constData() + pos);
        const int units = u[0] | (u[1] << 8) | (u[2] << 16) | (u[3] << 24);
        pos += 4;
        ASSERT_LE(pos + 2 * units, bytes.size());
        const QString base64 = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + pos), units);
        pos += 2 * units;
        const QByteArray raw = QByteArray::fromBase64(base64.toLatin1());
        QByteArray plain;
        for (qsizetype b = 0; b + 32 <= raw.size(); b += 32)
            plain += Unpad(key.Decipher(raw.mid(b, 32)));
        texts << QString::fromLatin1(plain);
    }
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(texts, QStringList({"Password:one E-Mail:a@b.c", "Password:two E-Mail:"}));
    EXPECT_TRUE(TEncHelper::RecoveryFilePath().endsWith("/Korvane/Common/safe.enc"));
}

TEST(RecoveryText, KeyIsASettingWithTheBuiltInDefault)
{
    test::ScopedEnvironment env;
    // This read must come before the key is opened below, because it is what writes the default
    // there.
    EXPECT_EQ(RecoveryKeySetting(), DefaultRecoveryKey());
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + "\\RecoveryKey", false))
        << "the default is written on first read";
    EXPECT_EQ(registry.ReadString(QString()), DefaultRecoveryKey());

    const QString ownKey = QString(64, QLatin1Char('7')) + QStringLiteral(":1100");
    registry.WriteString(QString(), ownKey);
    EXPECT_EQ(RecoveryKeySetting(), ownKey);
}
