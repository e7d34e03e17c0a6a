#pragma once

#include "platform/image/DecodedImage.h"

#include <cstddef>
#include <cstdint>

namespace korvane {

// PNG through libpng's simplified reader, which catches libpng's errors
// itself (its longjmp stays inside the library call).
class TPngDecoder
{
public:
    static bool Decode(const uint8_t *data, size_t size, TDecodedImage &out);
};

} // namespace korvane
