#pragma once

#include "platform/image/DecodedImage.h"

#include <QSize>

#include <cstddef>
#include <cstdint>

namespace korvane {

// JPEG 2000 (a JP2 file or a bare codestream) through OpenJPEG in strict mode,
// so that a cut-off codestream fails instead of decoding half a picture. For
// thumbnails it decodes only the resolution levels the box needs.
class TJpeg2000Decoder
{
public:
    static bool Decode(const uint8_t *data, size_t size, const QSize &box, TDecodedImage &out);
};

} // namespace korvane
