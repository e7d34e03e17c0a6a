#pragma once

#include "safes/ByteStream.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace korvane {

// AES in ECB mode with the safes' stream framing: every full 16-byte block is
// enciphered on its own, then one final block carries the remaining 0 to 15
// bytes, zero-filled, with their count in its last byte. The key comes from the
// passphrase digest. Safe bodies of the AES method and enciphered thumbnails
// are made here; the layout must stay exactly as it is.
//
// Created for one piece of work: set the key size, generate the key, then
// encrypt or decrypt. Not shared between threads.
class TLbRijndael
{
public:
    enum TKeySize { ks128, ks192, ks256 };

    TLbRijndael();
    ~TLbRijndael();
    TLbRijndael(const TLbRijndael &) = delete;
    TLbRijndael &operator=(const TLbRijndael &) = delete;

    void SetKeySize(TKeySize size);
    TKeySize KeySize() const { return m_keySize; }
    int KeyLength() const;

    // key := the passphrase digest of the passphrase's bytes, as long as the key.
    void GenerateKey(const QByteArray &passphrase);

    // The framing from the source's current position to its end. False, with
    // "Invalid file format" in `error`, for a stream too short to decipher or
    // whose final block is impossible; the sink then holds the blocks done so
    // far. A failing sink or cipher is reported the same way with its cause.
    bool EncryptStream(TByteSource &in, TByteSink &out, QString *error = nullptr);
    bool DecryptStream(TByteSource &in, TByteSink &out, QString *error = nullptr);

    // The size the framing gives a plain stream of `plainSize` bytes.
    static int64_t EncryptedSize(int64_t plainSize) { return (plainSize / 16 + 1) * 16; }

private:
    bool Run(bool encrypt, TByteSource &in, TByteSink &out, QString *error);

    TKeySize m_keySize = ks256;
    uint8_t m_key[32]{};
};

} // namespace korvane
