// Decodes arbitrary bytes as an EXIF user comment (character-set prefix and
// text); the first byte picks the block's byte order.
#include "shared/ExifUserComment.h"

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray raw(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    DecodeExifUserComment(raw, (data[0] & 1) != 0);
    return 0;
}
