/*
 * Reads an orientation from the same bytes as JPEG and as TIFF; an answer outside 1 to 8 aborts.
 */
#include "platform/image/OrientationReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int a = korvane::ReadJpegOrientation(data, size);
    const int b = korvane::ReadTiffOrientation(data, size);
    if (a < 1 || a > 8 || b < 1 || b > 8)
        std::abort();
    return 0;
}
