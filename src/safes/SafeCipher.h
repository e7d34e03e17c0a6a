#pragma once

#include "safes/ByteStream.h"
#include "safes/SafeMethod.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace korvane {

// The stream transformation of a safe method: the plain bytes of a file or a
// thumbnail to the stored bytes and back. Made by Create() only, which holds
// the password's key material for as long as the cipher lives and wipes it
// with the cipher. Created for one piece of work; not shared between threads.
class TSafeCipher
{
public:
    virtual ~TSafeCipher() = default;

    // From the source's current position to its end. False with the cause in
    // `error`; the sink then holds what was done so far.
    virtual bool Encrypt(TByteSource &in, TByteSink &out, QString *error = nullptr) = 0;
    virtual bool Decrypt(TByteSource &in, TByteSink &out, QString *error = nullptr) = 0;
    // The stored size of `plainSize` plain bytes.
    virtual int64_t EncryptedSize(int64_t plainSize) const = 0;

    // The cipher of a method with the key from `password`. None for the ZIP
    // method: its body is an archive, built by the archive library around the
    // plain file rather than streamed through a cipher.
    static std::unique_ptr<TSafeCipher> Create(TSafeMethod method, const QString &password);
};

} // namespace korvane
