#pragma once

#include "platform/image/DecodedImage.h"

#include <QSize>

#include <cstddef>
#include <cstdint>

namespace korvane {

// BMP and GIF (its first frame) through Qt's own readers, with their
// allocation limit set and a check that the pixel data is really there: Qt
// hands back a half-filled picture for a cut-off BMP.
class TQtImageDecoder
{
public:
    static bool DecodeBmp(const uint8_t *data, size_t size, TDecodedImage &out);
    static bool DecodeGif(const uint8_t *data, size_t size, TDecodedImage &out);
};

} // namespace korvane
