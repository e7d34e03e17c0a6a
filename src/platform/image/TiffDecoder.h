#pragma once

#include "platform/image/DecodedImage.h"

#include <cstddef>
#include <cstdint>

namespace korvane {

// TIFF through libtiff's RGBA reader, from memory, with libtiff's messages
// kept off the terminal and its allocations capped. The picture comes back as
// stored; the file's orientation tag is reported.
class TTiffDecoder
{
public:
    static bool Decode(const uint8_t *data, size_t size, TDecodedImage &out);
};

} // namespace korvane
