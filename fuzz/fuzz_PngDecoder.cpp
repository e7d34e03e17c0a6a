/*
 * Runs the PNG decoder once over arbitrary bytes and ignores its result.
 */
#include "platform/image/PngDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    korvane::TDecodedImage out;
    korvane::TPngDecoder::Decode(data, size, out);
    return 0;
}
