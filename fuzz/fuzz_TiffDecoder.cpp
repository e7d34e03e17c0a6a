/*
 * Runs the TIFF decoder once over arbitrary bytes and ignores its result.
 */
#include "platform/image/TiffDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    korvane::TDecodedImage out;
    korvane::TTiffDecoder::Decode(data, size, out);
    return 0;
}
