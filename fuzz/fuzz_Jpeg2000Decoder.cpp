/*
 * Decodes the same arbitrary bytes as JPEG 2000 twice, with an empty size and 8 by 8.
 */
#include "platform/image/Jpeg2000Decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    korvane::TDecodedImage out;
    korvane::TJpeg2000Decoder::Decode(data, size, QSize(), out);
    korvane::TJpeg2000Decoder::Decode(data, size, QSize(8, 8), out);
    return 0;
}
