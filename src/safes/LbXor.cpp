/*
 * XORs a buffer or a whole stream with a key; XorStream cuts its source into blocks and hands each
 * to XorBlock, which starts the key afresh.
 */
#include "safes/LbXor.h"

#include <vector>

namespace korvane {

bool TLBXOR::XorBlock(char *buffer, int64_t count, const QByteArray &key)
{
    if (count <= 0)
        return true;
    const int64_t length = key.size();
    if (length == 0)
        return false;
    int64_t k = length > 1 ? 1 : 0;
    for (int64_t j = 0; j < count; ++j) {
        buffer[j] = static_cast<char>(buffer[j] ^ key[static_cast<qsizetype>(k)]);
        if (++k == length)
            k = 0;
    }
    return true;
}

bool TLBXOR::XorStream(TByteSource &in, TByteSink &out, const QByteArray &key) const
{
    std::vector<char> block(static_cast<size_t>(m_blockSize));
    while (in.Remaining() > 0) {
        // The block has to be filled before it is XORed, since a short one would restart the key
        // early. With a 3-byte key, byte 16384 takes key byte 1, where a key running on would give
        // 2.
        const int64_t n = ReadFully(in, block.data(), m_blockSize);
        if (n <= 0)
            return false;
        if (!XorBlock(block.data(), n, key) || !out.Write(block.data(), n))
            return false;
    }
    return true;
}

} // namespace korvane
