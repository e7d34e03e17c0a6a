#include "safes/RecoveryText.h"

#include "platform/RegistryStore.h"
#include "safes/SecretBytes.h"
#include "shared/IniRegistry.h"

#include <QStringList>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace korvane {

namespace {

// The private half of this key is kept outside the program. Deployments that
// hold their own key pair set the recovery key setting instead.
constexpr char k_DefaultRecoveryKey[] = "37FB0985E8A4BCB0E1D4D5006EE196F92DC1CABA4E00C724D970EC1918A20FC3:1100";

struct TBnFree
{
    void operator()(BIGNUM *n) const { BN_clear_free(n); }
};
struct TBnCtxFree
{
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using TBn = std::unique_ptr<BIGNUM, TBnFree>;

// Hexadecimal digit pairs into bytes 0, 1, 2 ... of a zeroed buffer of `size`
// bytes; characters that are no hexadecimal digits are passed over.
bool HexToLittleEndian(const QString &hex, int size, QByteArray &bytes)
{
    bytes = QByteArray(size, '\0');
    int digits = 0;
    int value = 0;
    for (const QChar ch : hex) {
        const char16_t c = ch.unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            continue;
        value = value * 16 + d;
        if (++digits % 2 == 0) {
            const int index = digits / 2 - 1;
            if (index >= size)
                return false;
            bytes[index] = static_cast<char>(value);
            value = 0;
        }
    }
    return digits % 2 == 0 && digits > 0;
}

bool RandomPadByte(uint8_t &byte)
{
    do {
        if (RAND_bytes(&byte, 1) != 1)
            return false;
    } while (byte == 0 || byte >= 254);
    return true;
}

} // namespace

QString DefaultRecoveryKey()
{
    return QString::fromLatin1(k_DefaultRecoveryKey);
}

QString RecoveryKeySetting()
{
    try {
        TRegistry registry;
        if (!registry.OpenKey(TRegestrySettings::SettingsKey() + QStringLiteral("\\RecoveryKey"), true))
            return DefaultRecoveryKey();
        QString stored = registry.ReadString(QString());
        if (!stored.trimmed().isEmpty())
            return stored;
        registry.WriteString(QString(), DefaultRecoveryKey());
    } catch (const ERegistryException &) {
        // A store that cannot be read must not stop a safe from being made.
    }
    return DefaultRecoveryKey();
}

bool EncryptForRecovery(const QByteArray &text, const QString &keyText, QByteArray &recoveryText)
{
    recoveryText.clear();
    const QStringList parts = keyText.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    QByteArray modulusBytes;
    QByteArray exponentBytes;
    if (!HexToLittleEndian(parts[0], k_RecoveryBlockSize, modulusBytes) ||
        !HexToLittleEndian(parts[1], 2, exponentBytes))
        return false;

    const auto *modulusData = reinterpret_cast<const unsigned char *>(modulusBytes.constData());
    const auto *exponentData = reinterpret_cast<const unsigned char *>(exponentBytes.constData());
    TBn modulus(BN_lebin2bn(modulusData, k_RecoveryBlockSize, nullptr));
    TBn exponent(BN_lebin2bn(exponentData, 2, nullptr));
    std::unique_ptr<BN_CTX, TBnCtxFree> ctx(BN_CTX_new());
    TBn message(BN_new());
    TBn cipher(BN_new());
    if (!modulus || !exponent || !ctx || !message || !cipher)
        return false;
    // Every padded block lies below 2^248, so a modulus of full 256 bits always
    // takes a block in one piece.
    if (BN_num_bytes(modulus.get()) != k_RecoveryBlockSize || BN_is_zero(exponent.get()))
        return false;

    const int blocks =
        std::max<int>(1, static_cast<int>((text.size() + k_RecoveryDataPerBlock - 1) / k_RecoveryDataPerBlock));
    QByteArray enciphered;
    enciphered.reserve(static_cast<qsizetype>(blocks) * k_RecoveryBlockSize);
    for (int b = 0; b < blocks; ++b) {
        // The block holds a piece of the password until it is enciphered.
        TSecretBytes block(k_RecoveryBlockSize);
        uint8_t *bytes = block.Data();
        const qsizetype from = static_cast<qsizetype>(b) * k_RecoveryDataPerBlock;
        const qsizetype count = std::min<qsizetype>(k_RecoveryDataPerBlock, std::max<qsizetype>(0, text.size() - from));
        std::memcpy(bytes, text.constData() + from, static_cast<size_t>(count));
        int i = static_cast<int>(count);
        bytes[i++] = 0x00;
        while (i < k_RecoveryBlockSize - 2) {
            if (!RandomPadByte(bytes[i++]))
                return false;
        }
        bytes[k_RecoveryBlockSize - 2] = 0x02;
        bytes[k_RecoveryBlockSize - 1] = 0x00;

        const bool ok = BN_lebin2bn(bytes, k_RecoveryBlockSize, message.get()) &&
                        BN_mod_exp(cipher.get(), message.get(), exponent.get(), modulus.get(), ctx.get()) &&
                        BN_bn2lebinpad(cipher.get(), bytes, k_RecoveryBlockSize) == k_RecoveryBlockSize;
        if (!ok)
            return false;
        enciphered.append(reinterpret_cast<const char *>(bytes), k_RecoveryBlockSize); // a copy: the block is wiped
    }
    recoveryText = enciphered.toBase64();
    return true;
}

} // namespace korvane
