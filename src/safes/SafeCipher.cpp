/*
 * Supplies the stream cipher for each safe method that works on a stream. Create picks the class
 * and hands it the password's bytes; callers then see just the TSafeCipher interface. Plain
 * copying and XOR run the same code in both directions and keep the size, while AES passes the
 * work and the size calculation to TLbRijndael.
 */
#include "safes/SafeCipher.h"

#include "safes/LbRijndael.h"
#include "safes/LbXor.h"
#include "safes/SecretBytes.h"

#include <vector>

namespace korvane {

namespace {

constexpr int64_t k_CopyChunk = 1 << 20;

// Returns false in every case, so a caller can set the cause and leave in one statement; a null
// `error` drops the text.
bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Method 0: the bytes as they are.
class TPlainCipher : public TSafeCipher
{
public:
    bool Encrypt(TByteSource &in, TByteSink &out, QString *error) override { return Copy(in, out, error); }
    bool Decrypt(TByteSource &in, TByteSink &out, QString *error) override { return Copy(in, out, error); }
    int64_t EncryptedSize(int64_t plainSize) const override { return plainSize; }

private:
    static bool Copy(TByteSource &in, TByteSink &out, QString *error)
    {
        // At least one byte, so the buffer is never empty, and at most 1 MiB. A source of
        // 3,000,000 bytes goes through as 1,048,576 twice and then 902,848.
        std::vector<char> buffer(static_cast<size_t>(std::min(std::max<int64_t>(in.Remaining(), 1), k_CopyChunk)));
        while (in.Remaining() > 0) {
            const int64_t n = ReadFully(in, buffer.data(), static_cast<int64_t>(buffer.size()));
            // The source still promises bytes here, so getting none is a failure; carrying on
            // would loop forever.
            if (n <= 0)
                return Fail(error, QStringLiteral("read failed"));
            if (!out.Write(buffer.data(), n))
                return Fail(error, QStringLiteral("write failed"));
        }
        return true;
    }
};

// Method 1: XOR with the password's bytes; the same both ways.
class TXorCipher : public TSafeCipher
{
public:
    explicit TXorCipher(TSecretBytes key) : m_key(std::move(key)) {}
    bool Encrypt(TByteSource &in, TByteSink &out, QString *error) override
    {
        return Run(in, out, error, QStringLiteral("an empty password cannot encrypt"));
    }
    bool Decrypt(TByteSource &in, TByteSink &out, QString *error) override
    {
        return Run(in, out, error, QStringLiteral("an empty password cannot decrypt"));
    }
    int64_t EncryptedSize(int64_t plainSize) const override { return plainSize; }

private:
    bool Run(TByteSource &in, TByteSink &out, QString *error, const QString &noKey)
    {
        // Without key bytes there is nothing to XOR with, and data must not pass through unchanged
        // as if enciphered. An empty source is let through.
        if (m_key.IsEmpty() && in.Remaining() > 0)
            return Fail(error, noKey);
        if (!TLBXOR().XorStream(in, out, m_key.Bytes()))
            return Fail(error, QStringLiteral("the stream cannot be read or written"));
        return true;
    }

    TSecretBytes m_key;
};

// Method 2: AES-256 in the safes' block framing.
class TAesCipher : public TSafeCipher
{
public:
    // The passphrase is used just here to make the key; the object keeps the cipher, not the
    // passphrase.
    explicit TAesCipher(const TSecretBytes &passphrase)
    {
        m_cipher.SetKeySize(TLbRijndael::ks256);
        m_cipher.GenerateKey(passphrase.Bytes());
    }
    bool Encrypt(TByteSource &in, TByteSink &out, QString *error) override
    {
        return m_cipher.EncryptStream(in, out, error);
    }
    bool Decrypt(TByteSource &in, TByteSink &out, QString *error) override
    {
        return m_cipher.DecryptStream(in, out, error);
    }
    int64_t EncryptedSize(int64_t plainSize) const override { return TLbRijndael::EncryptedSize(plainSize); }

private:
    TLbRijndael m_cipher; // wipes its key itself
};

} // namespace

std::unique_ptr<TSafeCipher> TSafeCipher::Create(TSafeMethod method, const QString &password)
{
    switch (method) {
    case TSafeMethod::Rename:
        return std::make_unique<TPlainCipher>();
    case TSafeMethod::Xor:
        return std::make_unique<TXorCipher>(TSecretBytes::FromPassword(password));
    case TSafeMethod::Aes256:
        return std::make_unique<TAesCipher>(TSecretBytes::FromPassword(password));
    // Yields a null pointer, which callers must test for before use.
    case TSafeMethod::PasswordZip:
        break;
    }
    return nullptr;
}

} // namespace korvane
