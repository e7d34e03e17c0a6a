#pragma once

#include "platform/image/DecodedImage.h"

#include <cstddef>
#include <cstdint>

namespace korvane {

// The merged picture of a layered document (the image that the file keeps
// beside its layers for readers that do not composite): 8 bits per channel,
// greyscale, RGB or CMYK, stored raw or run-length packed. Every length and
// offset is checked against the buffer; anything else is refused.
class TPsdDecoder
{
public:
    static bool Decode(const uint8_t *data, size_t size, TDecodedImage &out);
};

} // namespace korvane
