/*
 * Enciphers and deciphers streams with AES in ECB mode and a closing block of its own. A caller
 * sets the key size, derives the key with GenerateKey, then runs EncryptStream or DecryptStream;
 * both go through Run, which handles the whole blocks in chunks and the closing block separately.
 * The object keeps only the key size and the key, and each run sets up a fresh cipher context.
 */
#include "safes/LbRijndael.h"

#include "safes/PassphraseDigest.h"
#include "safes/SecretBytes.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace korvane {

namespace {

// Many blocks go to the cipher in one call; ECB has no chaining, so a chunk is
// the same as its blocks one by one.
constexpr int64_t k_Chunk = 1 << 20;

const QString k_InvalidFormat = QStringLiteral("Invalid file format");

struct TCtxFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using TCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, TCtxFree>;

bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

TLbRijndael::TLbRijndael() = default;

TLbRijndael::~TLbRijndael()
{
    WipeSecret(m_key, sizeof m_key);
}

void TLbRijndael::SetKeySize(TKeySize size)
{
    m_keySize = size;
}

int TLbRijndael::KeyLength() const
{
    switch (m_keySize) {
    case ks128:
        return 16;
    case ks192:
        return 24;
    case ks256:
        break;
    }
    return 32;
}

// Only KeyLength() bytes of m_key are filled, so the size has to be set first; a larger size
// chosen afterwards would run with bytes this call never derived.
void TLbRijndael::GenerateKey(const QByteArray &passphrase)
{
    PassphraseDigest(m_key, KeyLength(), reinterpret_cast<const uint8_t *>(passphrase.constData()),
                     static_cast<size_t>(passphrase.size()));
}

bool TLbRijndael::EncryptStream(TByteSource &in, TByteSink &out, QString *error)
{
    return Run(true, in, out, error);
}

bool TLbRijndael::DecryptStream(TByteSource &in, TByteSink &out, QString *error)
{
    return Run(false, in, out, error);
}

bool TLbRijndael::Run(bool encrypt, TByteSource &in, TByteSink &out, QString *error)
{
    const EVP_CIPHER *cipher = m_keySize == ks128   ? EVP_aes_128_ecb()
                               : m_keySize == ks192 ? EVP_aes_192_ecb()
                                                    : EVP_aes_256_ecb();
    TCtxPtr ctx(EVP_CIPHER_CTX_new());
    // Padding is off because the framing supplies its own final block. With it on, deciphering
    // would hold back the latest block, and the length check in cipherBlocks would fail.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, m_key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return Fail(error, QStringLiteral("AES is not available"));

    auto cipherBlocks = [&](const uint8_t *from, uint8_t *to, int64_t length) {
        int written = 0;
        return EVP_CipherUpdate(ctx.get(), to, &written, from, static_cast<int>(length)) == 1 && written == length;
    };

    // 20 plain bytes give one whole block and a final block with 4 bytes and the count 4, 32 bytes
    // in all. Deciphering those 32 takes 16 in the loop and 4 from the final block. 32 plain bytes
    // still get a final block, with the count 0.
    const int64_t total = in.Remaining();
    const int64_t blocks = total / 16;
    // Deciphering stops one block early: the last block holds the byte count.
    int64_t fullBytes = encrypt ? blocks * 16 : (blocks - 1) * 16;
    if (!encrypt && blocks == 0)
        fullBytes = 0;

    // The buffer is between 16 bytes and 1 MiB and a multiple of 16, so each chunk ends on a block
    // boundary.
    std::vector<uint8_t> plain(static_cast<size_t>(std::min(std::max<int64_t>(fullBytes, 16), k_Chunk)));
    std::vector<uint8_t> coded(plain.size());
    while (fullBytes > 0) {
        const int64_t n = std::min<int64_t>(fullBytes, static_cast<int64_t>(plain.size()));
        if (ReadFully(in, reinterpret_cast<char *>(plain.data()), n) != n)
            return Fail(error, k_InvalidFormat);
        if (!cipherBlocks(plain.data(), coded.data(), n))
            return Fail(error, QStringLiteral("AES failed"));
        if (!out.Write(reinterpret_cast<const char *>(coded.data()), n))
            return Fail(error, QStringLiteral("write failed"));
        fullBytes -= n;
    }

    uint8_t last[16] = {};
    uint8_t result[16] = {};
    bool ok = true;
    if (encrypt) {
        const int64_t rest = total % 16;
        if (ReadFully(in, reinterpret_cast<char *>(last), rest) != rest)
            ok = Fail(error, k_InvalidFormat);
        else {
            // The rest is at most 15 bytes, so this byte is still free for the count.
            last[15] = static_cast<uint8_t>(rest);
            if (!cipherBlocks(last, result, 16))
                ok = Fail(error, QStringLiteral("AES failed"));
            else if (!out.Write(reinterpret_cast<const char *>(result), 16))
                ok = Fail(error, QStringLiteral("write failed"));
        }
    } else {
        // A wrong key mostly ends here as well: 240 of the 256 values of the count byte are
        // refused, while the other 16 let wrong bytes through.
        const bool read = ReadFully(in, reinterpret_cast<char *>(last), 16) == 16;
        const bool decrypted = read && cipherBlocks(last, result, 16);
        // A short tail and a tail count beyond a block are both a damaged file.
        if (!read || (decrypted && result[15] > 15))
            ok = Fail(error, k_InvalidFormat);
        else if (!decrypted)
            ok = Fail(error, QStringLiteral("AES failed"));
        else if (!out.Write(reinterpret_cast<const char *>(result), result[15]))
            ok = Fail(error, QStringLiteral("write failed"));
    }
    WipeSecret(plain.data(), plain.size());
    WipeSecret(result, sizeof result);
    WipeSecret(last, sizeof last);
    return ok;
}

} // namespace korvane
