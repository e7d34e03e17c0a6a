#pragma once

#include "safes/ByteStream.h"

#include <QByteArray>

#include <cstdint>

namespace korvane {

// The light method of the safes: every byte XORed with the password's bytes.
// The key position starts afresh in every block of 16384 bytes, and byte j of
// a block takes key byte (j + 1) mod the key length; stored safe files depend
// on both. The same operation enciphers and deciphers.
class TLBXOR
{
public:
    static constexpr int k_BlockSize = 16384;

    int BlockSize() const { return m_blockSize; }

    // False for a non-empty buffer and an empty key (nothing to XOR with).
    static bool XorBlock(char *buffer, int64_t count, const QByteArray &key);

    // From the source's current position to its end, block by block.
    bool XorStream(TByteSource &in, TByteSink &out, const QByteArray &key) const;

private:
    int m_blockSize = k_BlockSize;
};

} // namespace korvane
